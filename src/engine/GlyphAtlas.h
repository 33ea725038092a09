#pragma once
// Shared pages that hold rasterised glyphs, white with coverage in alpha. A page belongs to one size
// band, so the shelves it is packed in hold glyphs of about one height. When every page is full the
// one used longest ago is emptied, never one drawn from in the frame (or the text) being built.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Texture.h"

namespace engine {

class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;
    // Past this many pages the least recently used one is reused.
    static constexpr int kMaxPages = 6;

    struct Slot {
        int page = -1;
        int x = 0, y = 0;         // top left of the bitmap in the page
        uint32_t generation = 0;  // the page's generation when it was placed
    };

    static int BandOf(int pixelSize);

    // Places a width x height coverage bitmap (one byte a pixel, `pitch` bytes a row). False when
    // the bitmap is larger than a page.
    bool Add(int band, int width, int height, const uint8_t* alpha, int pitch, Slot& out);
    // Whether the bitmap placed in `slot` is still there (its page was not emptied since).
    bool Holds(const Slot& slot) const;
    // Marks a page as drawn from in this use, so it is not emptied before the use ends.
    void Touch(int page);
    // A new use starts: a frame (`frame` is the renderer's frame number) or a stand-alone render
    // (frame 0), after which pages of earlier uses may be emptied.
    void BeginUse(uint64_t frame);

    // The page's texture with every placed bitmap uploaded.
    Texture* PageTexture(int page);
    const ImageRGBA& PagePixels(int page) const { return pages_[page].pixels; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    void Clear();

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        int band = 0;
        ImageRGBA pixels;
        std::vector<Shelf> shelves;
        int bottom = 0;  // first row below the last shelf
        uint32_t generation = 1;
        uint64_t lastFrame = 0, lastUse = 0;  // the frame and the stand-alone render it was last drawn in
        std::shared_ptr<Texture> texture;
        uint64_t rendererGeneration = 0;
        int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;  // empty when x1 <= x0
    };
    bool Place(Page& page, int width, int height, int& x, int& y);
    void Empty(Page& page, int band);

    std::vector<Page> pages_;
    uint64_t frame_ = 0, use_ = 1;  // pages start at 0 for both: used by neither
    bool inFrame_ = false;          // which of the two the current use is
};

}  // namespace engine
