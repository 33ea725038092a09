#include "engine/PixelMemory.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {
namespace {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kHugePage = size_t{2} << 20;
#endif
constexpr size_t kLargeBlock = size_t{4} << 20;

void* AllocateLarge(size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, size) != 0) return nullptr;
    madvise(p, size & ~(kHugePage - 1), MADV_HUGEPAGE);  // advice only: failure changes nothing
    return p;
#else
    return std::malloc(size);
#endif
}

// Blocks workers readied, each for a request of `bytes`: a request up to kPageSlack more takes it.
constexpr size_t kPageSlack = 4096;  // SDL's aligned allocations ask for a little more than the pixels
constexpr size_t kMostPrepared = 4;  // the pages of one screen
struct Slot {
    size_t bytes = 0;
    void* block = nullptr;
    bool working = true;
    std::thread worker;  // joined by whoever drops the slot from the list
};
struct Prepared {
    std::mutex lock;
    std::condition_variable done;
    std::vector<std::shared_ptr<Slot>> slots;  // oldest first
};
// Never destroyed: SDL may allocate and free until the very end of the process.
Prepared& Ready() {
    static Prepared* prepared = new Prepared;
    return *prepared;
}

void* TakePrepared(size_t size) {
    Prepared& r = Ready();
    std::unique_lock<std::mutex> hold(r.lock);
    for (size_t i = 0; i < r.slots.size(); ++i) {
        const std::shared_ptr<Slot> slot = r.slots[i];
        if (size < slot->bytes || size > slot->bytes + kPageSlack || (!slot->working && !slot->block))
            continue;
        // Asked for before the worker is through: the pages it faulted in so far are still a saving.
        r.done.wait(hold, [&] { return !slot->working; });
        if (void* block = std::exchange(slot->block, nullptr)) return block;
        i = 0;  // taken by another thread meanwhile, and the list may have changed: look again
    }
    return nullptr;
}

void* Allocate(size_t size) {
    if (size >= kLargeBlock) {
        if (void* p = TakePrepared(size)) return p;
        return AllocateLarge(size);
    }
    return std::malloc(size);
}

void* AllocateZeroed(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const size_t bytes = count * size;
    if (bytes < kLargeBlock) return std::calloc(count, size);
    void* p = Allocate(bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}

void* Reallocate(void* p, size_t size) {
    return std::realloc(p, size);
}
void Free(void* p) {
    std::free(p);
}
}  // namespace

void UseHugePagesForLargeBlocks() {
    if (const char* v = std::getenv("WARDROBE_HUGE_PAGES"); v && std::string(v) == "off") return;
    SDL_malloc_func m = nullptr;
    SDL_calloc_func c = nullptr;
    SDL_realloc_func r = nullptr;
    SDL_free_func f = nullptr;
    SDL_GetMemoryFunctions(&m, &c, &r, &f);
    if (m == Allocate) return;
    SDL_SetMemoryFunctions(Allocate, AllocateZeroed, Reallocate, Free);
}

void PrepareLargeBlock(size_t bytes) {
    SDL_malloc_func m = nullptr;
    SDL_calloc_func c = nullptr;
    SDL_realloc_func r = nullptr;
    SDL_free_func f = nullptr;
    SDL_GetMemoryFunctions(&m, &c, &r, &f);
    if (m != Allocate || bytes < kLargeBlock) return;
    if (const char* v = std::getenv("WARDROBE_PREPARED_BLOCKS"); v && std::string(v) == "off") return;
    Prepared& ready = Ready();
    std::vector<std::shared_ptr<Slot>> gone;  // joined and freed outside the lock
    {
        std::lock_guard<std::mutex> hold(ready.lock);
        // Taken slots go; with too many waiting, the oldest finished one goes with its block.
        std::erase_if(ready.slots, [&](const auto& s) {
            const bool taken = !s->working && !s->block;
            if (taken) gone.push_back(s);
            return taken;
        });
        if (ready.slots.size() >= kMostPrepared) {
            auto oldest = std::find_if(ready.slots.begin(), ready.slots.end(),
                                       [](const auto& s) { return !s->working; });
            if (oldest == ready.slots.end()) return;  // all still being readied: this one is not
            gone.push_back(*oldest);
            ready.slots.erase(oldest);
        }
        auto slot = std::make_shared<Slot>();
        slot->bytes = bytes;
        ready.slots.push_back(slot);
        slot->worker = std::thread([&ready, raw = slot.get(), bytes] {
            const size_t capacity = bytes + kPageSlack;
            auto* p = static_cast<unsigned char*>(AllocateLarge(capacity));
            // One write a page faults the block in; the kernel hands it out zeroed.
            if (p)
                for (size_t at = 0; at < capacity; at += 4096) p[at] = 0;
            {
                std::lock_guard<std::mutex> done(ready.lock);
                raw->block = p;
                raw->working = false;
            }
            ready.done.notify_all();
        });
    }
    for (auto& s : gone) {
        if (s->worker.joinable()) s->worker.join();
        std::lock_guard<std::mutex> hold(ready.lock);
        std::free(std::exchange(s->block, nullptr));
    }
}

size_t LargeBlocksWaiting() {
    Prepared& ready = Ready();
    std::unique_lock<std::mutex> hold(ready.lock);
    ready.done.wait(hold, [&] {
        return std::none_of(ready.slots.begin(), ready.slots.end(), [](const auto& s) { return s->working; });
    });
    return static_cast<size_t>(std::count_if(ready.slots.begin(), ready.slots.end(),
                                             [](const auto& s) { return s->block != nullptr; }));
}

}  // namespace engine
