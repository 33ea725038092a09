/*
 * Packs coverage bitmaps into square pages kept in memory and brings a page's texture up to date
 * when it is asked for. Add looks for room on a page of the same band, empties or appends a page
 * when there is none, and widens that page's dirty box; PageTexture later uploads the box and
 * clears it. Slots stay with the caller, who must check Holds before using an old one, because
 * emptying a page only raises its generation. BeginUse comes before the Add and Touch calls of a
 * frame or render, since they stamp pages with the current use.
 */
#include "engine/GlyphAtlas.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/Log.h"
#include "engine/Renderer.h"

namespace engine {

namespace {
constexpr int kPadding = 1;  // empty texels around each bitmap, so filtering never reaches a neighbour
}

// The bounds are inclusive: 24 falls in band 0, 25 in band 1, and anything above 96 in band 3.
int GlyphAtlas::BandOf(int pixelSize) {
    return pixelSize <= 24 ? 0 : pixelSize <= 48 ? 1 : pixelSize <= 96 ? 2 : 3;
}

void GlyphAtlas::BeginUse(uint64_t frame) {
    if (frame == 0) {
        inFrame_ = false;
        ++use_;
    } else {
        inFrame_ = true;
        frame_ = frame;
    }
}

void GlyphAtlas::Touch(int page) {
    if (page < 0 || page >= PageCount()) return;
    if (inFrame_)
        pages_[page].lastFrame = frame_;
    else
        pages_[page].lastUse = use_;
}

bool GlyphAtlas::Holds(const Slot& slot) const {
    return slot.page >= 0 && slot.page < PageCount() && pages_[slot.page].generation == slot.generation;
}

void GlyphAtlas::Empty(Page& page, int band) {
    page.band = band;
    page.pixels.width = page.pixels.height = kPageSize;
    page.pixels.rgba.assign(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
    // Empty texels are white too, so filtering at a glyph's edge blends only alpha and does not
    // darken the colour.
    for (size_t i = 0; i < page.pixels.rgba.size(); i += 4)
        page.pixels.rgba[i] = page.pixels.rgba[i + 1] = page.pixels.rgba[i + 2] = 255;
    page.shelves.clear();
    page.bottom = 0;
    ++page.generation;
    // The whole page is marked for upload, or a reused texture would still show old glyphs between
    // the new ones.
    page.dirtyX0 = page.dirtyY0 = 0;
    page.dirtyX1 = page.dirtyY1 = kPageSize;
}

bool GlyphAtlas::Place(Page& page, int width, int height, int& x, int& y) {
    // A shelf up to a third taller than the bitmap takes it; otherwise a new shelf opens.
    for (Shelf& shelf : page.shelves)
        if (shelf.height >= height && shelf.height * 3 <= height * 4 + 3 && shelf.x + width <= kPageSize) {
            x = shelf.x, y = shelf.y;
            shelf.x += width;
            return true;
        }
    if (page.bottom + height > kPageSize || width > kPageSize) return false;
    page.shelves.push_back({page.bottom, height, width});
    x = 0, y = page.bottom;
    page.bottom += height;
    return true;
}

bool GlyphAtlas::Add(int band, int width, int height, const uint8_t* alpha, int pitch, Slot& out) {
    // A 20 x 30 bitmap claims 22 x 32 texels, so the longest side that fits a page is 1022.
    const int w = width + 2 * kPadding, h = height + 2 * kPadding;
    if (width <= 0 || height <= 0 || w > kPageSize || h > kPageSize) return false;
    int x = 0, y = 0, chosen = -1;
    for (int i = 0; i < PageCount() && chosen < 0; ++i)
        if (pages_[i].band == band && Place(pages_[i], w, h, x, y)) chosen = i;
    if (chosen < 0) {
        int reuse = -1;
        if (PageCount() >= kMaxPages) {
            uint64_t oldest = UINT64_MAX;
            for (int i = 0; i < PageCount(); ++i) {
                const Page& p = pages_[i];
                // The frame being drawn keeps its pages even while a stand-alone render runs in it.
                const bool inUse = (frame_ != 0 && p.lastFrame == frame_) || p.lastUse == use_;
                const uint64_t age = std::max(p.lastFrame, p.lastUse);
                if (!inUse && age < oldest) oldest = age, reuse = i;
            }
        }
        if (reuse < 0) {
            // Every page is drawn from in this frame: one more page rather than a glyph that is
            // missing or a page emptied under text already queued.
            reuse = PageCount();
            // Growing the vector may move the pages, so the reference used for copying is taken
            // after this; slots hold an index instead.
            pages_.emplace_back();
        }
        Empty(pages_[reuse], band);
        if (!Place(pages_[reuse], w, h, x, y)) return false;
        chosen = reuse;
    }
    Page& page = pages_[chosen];
    x += kPadding, y += kPadding;
    for (int row = 0; row < height; ++row) {
        uint8_t* dst = page.pixels.rgba.data() + (static_cast<size_t>(y + row) * kPageSize + x) * 4;
        const uint8_t* src = alpha + static_cast<size_t>(row) * pitch;
        // Only alpha is written, as Empty already made the colour white.
        for (int col = 0; col < width; ++col) dst[col * 4 + 3] = src[col];
    }
    if (page.dirtyX1 <= page.dirtyX0) {
        page.dirtyX0 = x, page.dirtyY0 = y, page.dirtyX1 = x + width, page.dirtyY1 = y + height;
    } else {
        page.dirtyX0 = std::min(page.dirtyX0, x), page.dirtyY0 = std::min(page.dirtyY0, y);
        page.dirtyX1 = std::max(page.dirtyX1, x + width), page.dirtyY1 = std::max(page.dirtyY1, y + height);
    }
    out = {chosen, x, y, page.generation};
    Touch(chosen);
    return true;
}

Texture* GlyphAtlas::PageTexture(int index) {
    if (index < 0 || index >= PageCount()) return nullptr;
    Page& page = pages_[index];
    const Renderer* renderer = Renderer::Current();
    const uint64_t generation = renderer ? renderer->Generation() : 0;
    if (!page.texture || page.rendererGeneration != generation) {
        // A renderer made anew lost its textures: the whole page goes up again.
        if (page.texture)
            page.texture->Update(page.pixels);
        else
            page.texture = Texture::FromImage(page.pixels);
        page.rendererGeneration = generation;
        // Equal x bounds mean nothing is dirty; the next Add then sets all four bounds afresh, so
        // the old y values do not matter.
        page.dirtyX1 = page.dirtyX0 = 0;
        return page.texture.get();
    }
    if (page.dirtyX1 > page.dirtyX0) {
        SDL_Texture* native = page.texture->Native();
        Uint32 format = 0;
        if (native && SDL_QueryTexture(native, &format, nullptr, nullptr, nullptr) == 0) {
            // Only the rows and columns that changed go up; the texture keeps the renderer's format.
            const SDL_Rect rect{page.dirtyX0, page.dirtyY0, page.dirtyX1 - page.dirtyX0,
                                page.dirtyY1 - page.dirtyY0};
            // The source keeps the stride of a full page row, while the converted copy is packed
            // to the rectangle's width.
            const uint8_t* src =
                page.pixels.rgba.data() + (static_cast<size_t>(rect.y) * kPageSize + rect.x) * 4;
            std::vector<uint8_t> converted(static_cast<size_t>(rect.w) * rect.h * 4);
            if (SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGBA32, src, kPageSize * 4, format,
                                  converted.data(), rect.w * 4) != 0 ||
                SDL_UpdateTexture(native, &rect, converted.data(), rect.w * 4) != 0)
                page.texture->Update(page.pixels);
        }
        page.dirtyX1 = page.dirtyX0 = 0;
    }
    return page.texture.get();
}

void GlyphAtlas::Clear() {
    // Slots handed out earlier must be dropped along with the pages: new pages count their
    // generations from the start again, so an old slot could match one.
    pages_.clear();
}

}  // namespace engine
