#pragma once
// Calls handed to the game's main thread from any thread (Java callbacks arrive on the network's
// and the UI's threads). Drained once per frame on the main thread, in arrival order. A call may
// carry its owner: if the owner is gone by the time the call would run, it reaches nobody.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::java {

class MainThreadQueue {
public:
    // The queue the Java bridge delivers through.
    static MainThreadQueue& Java();

    void Push(std::function<void()> call);
    // Runs `call` only if `owner` still exists when its turn comes.
    void Push(std::function<void()> call, std::weak_ptr<void> owner);
    // Runs every call queued before this drain began; calls they queue wait for the next drain.
    // Returns how many ran (calls whose owner had gone are not counted).
    size_t Drain();
    size_t Pending() const;
    void Clear();

private:
    struct Item {
        std::function<void()> call;
        std::weak_ptr<void> owner;
        bool owned = false;
    };
    mutable std::mutex mutex_;
    std::deque<Item> items_;
};

}  // namespace platform::java
