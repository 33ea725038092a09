/*
 * Takes callables pushed from other threads and runs them on whichever thread calls Drain. A mutex
 * guards the list, but the callables themselves run with it unlocked.
 */
#include "platform/java/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace platform::java {

MainThreadQueue& MainThreadQueue::Java() {
    // Never destroyed: Java threads may still report while the process exits.
    static MainThreadQueue* queue = new MainThreadQueue();
    return *queue;
}

void MainThreadQueue::Push(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    items_.push_back(Item{std::move(call), {}, false});
}

void MainThreadQueue::Push(std::function<void()> call, std::weak_ptr<void> owner) {
    std::lock_guard lock(mutex_);
    items_.push_back(Item{std::move(call), std::move(owner), true});
}

size_t MainThreadQueue::Drain() {
    std::deque<Item> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out keeps the lock short and lets a callback call Push itself; with
        // the mutex still held, that would deadlock.
        batch.swap(items_);
    }
    size_t ran = 0;
    for (Item& item : batch) {
        std::shared_ptr<void> keep;
        if (item.owned) {
            // The locked pointer stays in keep until the call returns, so the owner cannot be
            // destroyed halfway through its own callback.
            keep = item.owner.lock();
            if (!keep) continue;
        }
        // One failing handler must not swallow the callbacks queued behind it.
        try {
            item.call();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("java: a callback failed on the main thread: ") + e.what());
        }
        // Reached after a caught exception too, so a failed call counts as run.
        ++ran;
    }
    return ran;
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

}  // namespace platform::java
