#pragma once
// Pages made at run time out of what is drawn together. An atlas built with parts keeps each of
// its sprites also as a small page file of its own; the sprites asked for here are decoded from
// those and packed onto shared pages, so a character wearing twenty items from all over the
// catalogue draws from one or two pages instead of most of the atlas's pages, and only the pixels
// it wears are decoded. A page goes when no sprite on it is held any more; a page that outlives its
// renderer (a new one for another screen size) decodes its parts again for the new one.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture.h"

namespace engine {

class PartSheet {
public:
    // Pages are this wide and up to this tall; a page is made as tall as the parts prefetched
    // for it need (at least kMinHeight).
    static constexpr int kSide = 2048;
    static constexpr int kMinHeight = 1024;

    // Sprite `name` of the atlas at `atlasPath`, on a page of parts; nullptr when there is no
    // renderer, the atlas has no parts or no such sprite, or the part cannot be read (logged), so
    // the caller takes the atlas's own sprite instead. Asking again while the sprite is held gives
    // the same sprite.
    static std::shared_ptr<Sprite> Get(const std::string& atlasPath, const std::string& name);
    // A picture made of two parts: `fill` (white and greys) multiplied by `tint`, and `over` drawn
    // over it untinted, as one sprite on a page of parts, so what would draw as two layers draws
    // as one. Made only from a prefetch (PrefetchTinted) or while the same sprite is still held:
    // nullptr otherwise (or when either part cannot be had), and the caller draws the two layers.
    struct Tinted {
        std::string fill, over;
        Color tint;
    };
    static std::shared_ptr<Sprite> GetTinted(const std::string& atlasPath, const Tinted& parts);

    // Starts decoding these parts (and making these tinted pictures) on worker threads, so that
    // Get and GetTinted find them ready: a screen calls it with what it will show while its
    // loading screen is up.
    static void Prefetch(const std::string& atlasPath, const std::vector<std::string>& names,
                         const std::vector<Tinted>& tinted = {});
    // Pages of parts alive (for tests and benchmarks).
    static size_t PageCount();
};

}  // namespace engine
