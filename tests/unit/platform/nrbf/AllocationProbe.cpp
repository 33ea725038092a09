/*
 * Measures the largest request passed to operator new while a probe is alive. The probe object
 * holds no data: its constructor and destructor switch the two file-level atomics that the
 * replaced operators read, so probes share one record and must not overlap.
 */
#include "unit/platform/nrbf/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> tracking{false};
std::atomic<size_t> largest{0};
}  // namespace

namespace nrbftest {
AllocationProbe::AllocationProbe() {
    largest = 0;
    tracking = true;
}
AllocationProbe::~AllocationProbe() {
    tracking = false;
}
size_t AllocationProbe::Largest() const {
    return largest.load();
}
}  // namespace nrbftest

void* operator new(size_t size) {
    if (tracking.load(std::memory_order_relaxed)) {
        size_t seen = largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once this size is stored or another
        // thread has recorded one at least as large.
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, which would look like exhaustion here, so zero becomes one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
