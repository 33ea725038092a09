#include "engine/PixelMemory.h"

#include <SDL.h>

#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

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

// The block a worker readied for a request of `bytes`: requests up to kPageSlack more take it.
struct Prepared {
    std::mutex lock;
    std::condition_variable done;
    void* block = nullptr;
    size_t bytes = 0;
    bool working = false;  // a worker is readying a block of `bytes`
    std::thread worker;
    ~Prepared() {
        if (worker.joinable()) worker.join();
        std::free(block);
    }
};
Prepared& Ready() {
    static Prepared prepared;
    return prepared;
}
constexpr size_t kPageSlack = 4096;  // SDL's aligned allocations ask for a little more than the pixels

void* TakePrepared(size_t size) {
    Prepared& r = Ready();
    std::unique_lock<std::mutex> hold(r.lock);
    if (size < r.bytes || size > r.bytes + kPageSlack) return nullptr;
    // Asked for before the worker is through: the pages it faulted in so far are still a saving.
    r.done.wait(hold, [&r] { return !r.working; });
    return std::exchange(r.block, nullptr);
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

void* Reallocate(void* p, size_t size) { return std::realloc(p, size); }
void Free(void* p) { std::free(p); }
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
    if (ready.worker.joinable()) ready.worker.join();
    {
        std::lock_guard<std::mutex> hold(ready.lock);
        std::free(std::exchange(ready.block, nullptr));
        ready.bytes = bytes;
        ready.working = true;
    }
    ready.worker = std::thread([&ready, bytes] {
        const size_t capacity = bytes + kPageSlack;
        auto* p = static_cast<unsigned char*>(AllocateLarge(capacity));
        // One write a page faults the block in; the kernel hands it out zeroed.
        if (p)
            for (size_t at = 0; at < capacity; at += 4096) p[at] = 0;
        {
            std::lock_guard<std::mutex> hold(ready.lock);
            ready.block = p;
            ready.working = false;
        }
        ready.done.notify_all();
    });
}

bool LargeBlockWaiting() {
    Prepared& ready = Ready();
    if (ready.worker.joinable()) ready.worker.join();
    std::lock_guard<std::mutex> hold(ready.lock);
    return ready.block != nullptr;
}

}  // namespace engine
