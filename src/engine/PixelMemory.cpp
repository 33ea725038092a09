#include "engine/PixelMemory.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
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
#include <time.h>
#endif

namespace engine {
namespace {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kHugePage = size_t{2} << 20;
#endif
constexpr size_t kLargeBlock = size_t{4} << 20;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A huge page usually comes zeroed in a few tens of microseconds, far less than the 512 faults of
// ordinary pages it replaces (about 0.4 ms for 2 MB). But when the kernel has none free it may
// have to compact memory for one, and a virtual machine whose host took back the guest's free
// memory has to fault the host's pages in behind it: then one costs several milliseconds, many
// times the ordinary pages. So each huge page of a block is faulted in as it is handed out, and
// the first slow one turns them off for the rest of the block and, for a while, for the blocks
// after it.
constexpr double kSlowHugePage = 0.0004;  // seconds: what ordinary pages would have cost
constexpr double kSlowForAWhile = 2.0;    // seconds before huge pages are tried again
std::atomic<double> hugePagesSlowUntil{0};

void FaultInHugePages(unsigned char* p, size_t bytes) {
    for (size_t at = 0; at < bytes; at += kHugePage) {
        const double t0 = MonotonicSeconds();
        p[at] = 0;  // the kernel hands it out zeroed
        const double t1 = MonotonicSeconds();
        if (t1 - t0 > kSlowHugePage) {
            hugePagesSlowUntil = t1 + kSlowForAWhile;
            if (at + kHugePage < bytes) madvise(p + at + kHugePage, bytes - at - kHugePage, MADV_NOHUGEPAGE);
            return;
        }
    }
}
#endif

void* AllocateLarge(size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, size) != 0) return nullptr;
    const size_t huge = size & ~(kHugePage - 1);
    if (MonotonicSeconds() < hugePagesSlowUntil) return p;
    // Advice only: where it fails nothing changes. A block from the allocator's free lists rather
    // than fresh from the kernel is faulted in already, and the loop costs nothing there.
    if (madvise(p, huge, MADV_HUGEPAGE) == 0) FaultInHugePages(static_cast<unsigned char*>(p), huge);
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
