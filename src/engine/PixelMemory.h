#pragma once
// SDL's allocations go through here once the engine starts. Blocks of a few megabytes (screen
// surfaces, atlas page textures) are placed on 2 MB boundaries and offered to the kernel for
// transparent huge pages: filling a fresh 16 MB page texture then takes eight page faults instead
// of four thousand, which on the software renderer was most of the cost of showing a new screen.
// Everything stays ordinary malloc memory, freed with free(), so blocks SDL allocated before the
// switch are still freed correctly. Where huge pages are not available nothing changes.
//
// WARDROBE_HUGE_PAGES=off in the environment leaves SDL's allocator alone, to measure both ways:
// pinned to two cores, the start screen's first frame came 49-58 ms after exec with huge pages
// and 70-75 ms without (bench/startup_compare.sh, same machine, alternating runs), so it stays.
// A huge page can also be slow to come by (memory to compact, or a virtual machine's host that
// took the guest's free memory back: then one costs several milliseconds, many times the ordinary
// pages it replaces); each is faulted in as its block is handed out, and the first slow one turns
// them off for that block and, for two seconds, for the blocks after it (PixelMemory.cpp).
#include <cstddef>

namespace engine {

// Installs the allocator (unless WARDROBE_HUGE_PAGES is "off"); safe to call more than once and at
// any time.
void UseHugePagesForLargeBlocks();

// Readies a block of `bytes` (up to a page more) on a worker thread: allocated and every page of it
// faulted in, so the next large allocation of that size SDL asks for (the pixels of a software
// texture about to be made) is handed it and the main thread skips the page faults, which cost
// more than writing the pixels. Up to four blocks wait (a screen's pages); a further request frees
// the oldest finished one. Does nothing without the allocator or with WARDROBE_PREPARED_BLOCKS=off
// in the environment (to measure both ways). Used for pages of parts, made while their parts
// decode; the start screen's atlas pages gained nothing from it on two cores (the faults only
// moved to a core the launch frames were using anyway), so they do without.
void PrepareLargeBlock(size_t bytes);
// Prepared blocks waiting to be taken, once their workers are through (for tests).
size_t LargeBlocksWaiting();

}  // namespace engine
