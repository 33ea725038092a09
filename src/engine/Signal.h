#pragma once
// A list of callbacks fired together (a button's click, a slider's value change). Each listener
// runs at the callback boundary: one that throws is logged and the others still run.
#include <functional>
#include <string>
#include <vector>

#include "engine/Guard.h"

namespace engine {

template <typename... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;
    int AddListener(Listener l) {
        listeners_.push_back({nextId_, std::move(l)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [&](const auto& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t Count() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        auto copy = listeners_;  // listeners may add or remove listeners
        for (auto& e : copy) GuardedCall([] { return std::string("event listener"); }, [&] { e.call(args...); });
    }

private:
    struct Entry {
        int id;
        Listener call;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
