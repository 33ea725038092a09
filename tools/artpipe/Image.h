#pragma once
// A plain straight-alpha RGBA picture and the few pixel operations the art pipeline needs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace artpipe {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct Image {
    int width = 0, height = 0;
    // Row-major, 4 bytes per pixel (R, G, B, A), alpha not premultiplied.
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    uint8_t* Pixel(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* Pixel(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    bool operator==(const Image&) const = default;
};

// Smallest rect holding every pixel with non-zero alpha. A fully transparent picture still gets
// a 1x1 rect at the origin so every sprite has something to draw.
Rect OpaqueBounds(const Image& image);
Image Crop(const Image& image, Rect rect);
// Places `picture` on a transparent canvas of the given size with its top-left at (x, y).
Image Expand(const Image& picture, int width, int height, int x, int y);
// Copies `src` into `dst` at (x, y) and repeats its outermost rows and columns `extrude` pixels
// outwards, so bilinear sampling at the edge of the sprite never reads a neighbour.
void BlitExtruded(Image& dst, const Image& src, int x, int y, int extrude);

}  // namespace artpipe
