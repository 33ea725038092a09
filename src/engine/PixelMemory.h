#pragma once
// SDL's allocations go through here once the engine starts. Blocks of a few megabytes (screen
// surfaces, atlas page textures) are placed on 2 MB boundaries and offered to the kernel for
// transparent huge pages: filling a fresh 16 MB page texture then takes eight page faults instead
// of four thousand, which on the software renderer was most of the cost of showing a new screen.
// Everything stays ordinary malloc memory, freed with free(), so blocks SDL allocated before the
// switch are still freed correctly. Where huge pages are not available nothing changes.
namespace engine {

// Installs the allocator; safe to call more than once and at any time.
void UseHugePagesForLargeBlocks();

}  // namespace engine
