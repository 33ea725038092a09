#pragma once
// A count of changes to what the screen shows. Setters of nodes, graphics, texts, groups and
// canvases bump it when a value really changes; the engine redraws only when it moved since the
// last drawn frame, and sleeps between events while it stands still. Bumped only on the thread
// that runs frames; relaxed atomics keep a stray bump from another thread defined.
#include <atomic>
#include <cstdint>

namespace engine {

class SceneChanges {
public:
    static void Mark() { count_.fetch_add(1, std::memory_order_relaxed); }
    static uint64_t Count() { return count_.load(std::memory_order_relaxed); }

    // Assigns and marks a change when the value differs.
    template <typename T, typename V>
    static void Assign(T& field, V&& value) {
        if (field == value) return;
        field = static_cast<V&&>(value);
        Mark();
    }

private:
    static inline std::atomic<uint64_t> count_{0};
};

}  // namespace engine
