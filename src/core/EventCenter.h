/*
 * Keeps a type-erased list of delegates per event and calls them in the order they were added.
 * Adding stores a rebuilt list, removing takes out one match, and broadcasting prunes dead objects
 * and then calls the list it holds. Each of the three compares the stored signature with its own
 * before casting the list back to its concrete type, and the casts are valid only because of that
 * check.
 */
#pragma once
// The static event bus. All listeners of one event share one signature; adding, removing or
// broadcasting with another signature is an error with a fixed message.
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "core/Delegate.h"
#include "core/EventType.h"
#include "engine/Format.h"
#include "engine/Log.h"

class EventCenterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EventCenter {
public:
    template <typename... Args>
    static void AddListener(EventType eventType, const Delegate<Args...>& listener);
    template <typename... Args>
    static void RemoveListener(EventType eventType, const Delegate<Args...>& listener);
    // Args is deduced from the arguments as passed, with no conversion to what the listeners take.
    // With Delegate<bool> listeners, Broadcast(type, 1) deduces int, finds another signature and
    // throws.
    template <typename... Args>
    static void Broadcast(EventType eventType, Args... args);

    // Convenience for listeners that are methods of an object.
    template <typename C, typename... Args>
    static void AddListener(EventType eventType, C* target, void (C::*method)(Args...)) {
        AddListener(eventType, Delegate<Args...>(target, method));
    }
    template <typename C, typename... Args>
    static void RemoveListener(EventType eventType, C* target, void (C::*method)(Args...)) {
        // Builds a fresh delegate, so removal relies on Delegate's == matching it with the one
        // stored when the same target and method were added.
        RemoveListener(eventType, Delegate<Args...>(target, method));
    }

    // Number of listeners of an event, or -1 when the event has no entry at all.
    static int ListenerCount(EventType eventType);

private:
    // What the table can ask of a list without knowing its argument types. Signature decides
    // whether a cast to List<Args...> is allowed; SignatureName only feeds the error messages.
    struct ListBase {
        virtual ~ListBase() = default;
        virtual std::type_index Signature() const = 0;
        virtual std::string SignatureName() const = 0;
        virtual size_t Size() const = 0;
    };
    template <typename... Args>
    struct List final : ListBase {
        std::vector<Delegate<Args...>> items;
        std::type_index Signature() const override { return typeid(Delegate<Args...>); }
        std::string SignatureName() const override { return Delegate<Args...>::SignatureName(); }
        size_t Size() const override { return items.size(); }
    };
    // Lists are immutable once stored: a change stores a new list, so a broadcast in progress keeps
    // calling the listeners that were present when it started.
    using Table = std::map<EventType, std::shared_ptr<const ListBase>>;
    static Table& m_EventTable();
};

template <typename... Args>
void EventCenter::AddListener(EventType eventType, const Delegate<Args...>& listener) {
    auto& table = m_EventTable();
    auto it = table.find(eventType);
    if (it == table.end()) it = table.emplace(eventType, std::make_shared<List<Args...>>()).first;
    const ListBase& current = *it->second;
    // A new entry starts as an empty list and has no signature to defend, so the size is tested
    // first. From the first listener on, the signature is fixed until the entry is erased.
    if (current.Size() != 0 && current.Signature() != typeid(Delegate<Args...>)) {
        throw EventCenterError(engine::FormatPatternList(
            "尝试为事件{0}添加不同类型的委托，当前事件所对应委托是{1}，要添加的委托类型为{2}",
            {EventTypeName(eventType), current.SignatureName(), Delegate<Args...>::SignatureName()}));
    }
    auto next = std::make_shared<List<Args...>>();
    if (current.Size() != 0) next->items = static_cast<const List<Args...>&>(current).items;
    // Duplicates are not looked for: a listener added twice is called twice per broadcast and
    // needs two removals.
    next->items.push_back(listener);
    it->second = std::move(next);
}

template <typename... Args>
void EventCenter::RemoveListener(EventType eventType, const Delegate<Args...>& listener) {
    auto& table = m_EventTable();
    auto it = table.find(eventType);
    if (it == table.end()) {
        engine::Log::Info(
            engine::FormatPatternList("移除监听错误：没有事件码{0}", {EventTypeName(eventType)}));
        return;
    }
    const ListBase& current = *it->second;
    if (current.Size() == 0) {
        engine::Log::Info(
            engine::FormatPatternList("移除监听错误：事件{0}没有对应的委托", {EventTypeName(eventType)}));
        table.erase(it);
        return;
    }
    if (current.Signature() != typeid(Delegate<Args...>)) {
        throw EventCenterError(engine::FormatPatternList(
            "移除监听错误：尝试为事件{0}移除不同类型的委托，当前委托类型为{1}，要移除的委托类型为{2}",
            {EventTypeName(eventType), current.SignatureName(), Delegate<Args...>::SignatureName()}));
    }
    auto next = std::make_shared<List<Args...>>();
    next->items = static_cast<const List<Args...>&>(current).items;
    // Searches from the end, so the latest of several equal listeners goes: removing A from A, B,
    // A leaves A, B. If nothing matches, an equal copy is stored and no error is raised.
    for (auto pos = next->items.rbegin(); pos != next->items.rend(); ++pos) {
        if (*pos == listener) {
            // A reverse iterator's base() lies one past the element it refers to, so it is
            // advanced once first. For the last of three items, base() is index 3 and the advanced
            // one gives index 2.
            next->items.erase(std::next(pos).base());
            break;
        }
    }
    // Erasing the entry with its last listener lets a later add choose another signature, and
    // makes a broadcast return quietly instead of throwing on an empty list.
    if (next->items.empty())
        table.erase(it);
    else
        it->second = std::move(next);
}

template <typename... Args>
void EventCenter::Broadcast(EventType eventType, Args... args) {
    auto& table = m_EventTable();
    auto it = table.find(eventType);
    if (it == table.end()) return;
    // This second owner keeps the list alive while listeners run, even if one of them replaces or
    // erases the table entry.
    std::shared_ptr<const ListBase> snapshot = it->second;
    if (snapshot->Size() == 0 || snapshot->Signature() != typeid(Delegate<Args...>))
        throw EventCenterError(engine::FormatPatternList("广播事件错误：事件{0}对应的委托有不同类型",
                                                         {EventTypeName(eventType)}));
    const auto& items = static_cast<const List<Args...>&>(*snapshot).items;
    // Listeners whose object is gone are dropped before the call, so they neither run nor count.
    if (std::any_of(items.begin(), items.end(), [](const auto& d) { return !d.Alive(); })) {
        auto next = std::make_shared<List<Args...>>();
        for (const auto& d : items)
            if (d.Alive()) next->items.push_back(d);
        // The table is updated before any listener runs, while `it` is still valid; a listener may
        // itself erase this entry.
        if (next->items.empty())
            table.erase(it);
        else
            it->second = next;
        // Replacing the snapshot can free the old list, so `items` must not be used from here on.
        // That is why the code below casts the snapshot again.
        snapshot = std::move(next);
        if (static_cast<const List<Args...>&>(*snapshot).items.empty()) return;
    }
    // The arguments are passed on as they are, not moved, so that a listener taking them by value
    // cannot leave emptied ones for the next.
    for (const auto& listener : static_cast<const List<Args...>&>(*snapshot).items) listener(args...);
}
