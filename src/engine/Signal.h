#pragma once
// A list of callbacks fired together (a button's click, a slider's value change). Each listener
// runs at the callback boundary: one that throws is logged and the others still run.
//
// Listeners have a lifetime. A listener added with an owner (a behaviour, a node) is dropped as
// soon as that owner is gone, so a widget destroyed without removing itself is never called
// again. Connect hands back a Connection; a ScopedConnection removes its listener when it goes out
// of scope, and both are safe to use after the signal itself is gone.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/GuardedCall.h"
#include "engine/Object.h"

namespace engine {

namespace detail {
// What a connection needs of its signal, without knowing the signal's arguments.
struct ListenerList {
    virtual ~ListenerList() = default;
    virtual void Remove(int id) = 0;
    virtual bool Contains(int id) const = 0;
};
}  // namespace detail

class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::ListenerList> list, int id) : list_(std::move(list)), id_(id) {}
    void Disconnect() {
        if (auto l = list_.lock()) l->Remove(id_);
        list_.reset();
    }
    bool Connected() const {
        auto l = list_.lock();
        return l && l->Contains(id_);
    }
    int Id() const { return id_; }

private:
    std::weak_ptr<detail::ListenerList> list_;
    int id_ = 0;
};

// Removes its listener when destroyed or reassigned.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : connection_(std::move(c)) {}  // NOLINT: adopts a connection
    ScopedConnection(ScopedConnection&& o) noexcept : connection_(std::exchange(o.connection_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            connection_.Disconnect();
            connection_ = std::exchange(o.connection_, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { connection_.Disconnect(); }
    void Disconnect() { connection_.Disconnect(); }
    bool Connected() const { return connection_.Connected(); }
    // Lets the listener live on without this guard.
    Connection Release() { return std::exchange(connection_, {}); }

private:
    Connection connection_;
};

template <typename... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    Signal() = default;
    // A copy has the same listeners but is a signal of its own: connections made on one do not
    // reach the other.
    Signal(const Signal& o) : list_(std::make_shared<List>(*o.list_)) {}
    Signal& operator=(const Signal& o) {
        if (this != &o) list_ = std::make_shared<List>(*o.list_);
        return *this;
    }

    // Returns an id for RemoveListener.
    int AddListener(Listener l) { return Add(std::move(l), nullptr); }
    // Bound to `owner`: never called once the owner is gone, and dropped then.
    int AddListener(const Object* owner, Listener l) { return Add(std::move(l), owner); }
    [[nodiscard]] Connection Connect(Listener l) { return Connection(list_, Add(std::move(l), nullptr)); }
    [[nodiscard]] Connection Connect(const Object* owner, Listener l) {
        return Connection(list_, Add(std::move(l), owner));
    }
    void RemoveListener(int id) { list_->Remove(id); }
    void RemoveAllListeners() { list_->entries.clear(); }
    // Listeners whose owner (if any) is still alive.
    size_t Count() const {
        size_t n = 0;
        for (const auto& e : list_->entries)
            if (e.Alive()) ++n;
        return n;
    }
    void Invoke(Args... args) const {
        // Listeners may add or remove listeners: every listener present when the call began is
        // called, except one whose owner is gone by its turn.
        auto copy = list_->entries;
        bool pruned = false;
        for (auto& e : copy) {
            if (!e.Alive()) {
                pruned = true;
                continue;
            }
            GuardedCall([] { return std::string("event listener"); }, [&] { e.call(args...); });
        }
        if (pruned) std::erase_if(list_->entries, [](const Entry& e) { return !e.Alive(); });
    }

private:
    struct Entry {
        int id;
        Listener call;
        bool owned = false;
        Weak<Object> owner;
        bool Alive() const { return !owned || owner.Get() != nullptr; }
    };
    struct List final : detail::ListenerList {
        std::vector<Entry> entries;
        int nextId = 1;
        void Remove(int id) override {
            std::erase_if(entries, [&](const Entry& e) { return e.id == id; });
        }
        bool Contains(int id) const override {
            for (const auto& e : entries)
                if (e.id == id) return true;
            return false;
        }
    };

    int Add(Listener l, const Object* owner) {
        Entry e{list_->nextId++, std::move(l), owner != nullptr, Weak<Object>(const_cast<Object*>(owner))};
        list_->entries.push_back(std::move(e));
        return list_->entries.back().id;
    }

    std::shared_ptr<List> list_ = std::make_shared<List>();
};

// Wraps `call` so that it does nothing once `owner` is gone: for delayed calls, posted calls and
// tween callbacks that must not outlive what they act on.
template <typename F>
auto BindTo(const Object* owner, F call) {
    return [owner = Weak<Object>(const_cast<Object*>(owner)), call = std::move(call)](auto&&... args) {
        if (owner.Get()) call(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace engine
