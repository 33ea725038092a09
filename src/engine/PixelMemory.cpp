#include "engine/PixelMemory.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {
namespace {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kHugePage = size_t{2} << 20;
#endif
constexpr size_t kLargeBlock = size_t{4} << 20;

void* Allocate(size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= kLargeBlock) {
        void* p = nullptr;
        if (posix_memalign(&p, kHugePage, size) != 0) return nullptr;
        madvise(p, size & ~(kHugePage - 1), MADV_HUGEPAGE);  // advice only: failure changes nothing
        return p;
    }
#endif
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

}  // namespace engine
