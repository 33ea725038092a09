/*
 * Finds the visible part of a picture and copies pixels between pictures of different sizes. The
 * rect from OpaqueBounds can go to Crop, and Expand with the old canvas size and the rect's corner
 * puts the cut piece back. The copying functions clip against the picture edges, so a rect or
 * position may hang over them.
 */
#include "artpipe/Image.h"

#include <algorithm>
#include <cstring>

namespace artpipe {

Rect OpaqueBounds(const Image& image) {
    int minX = image.width, minY = image.height, maxX = -1, maxY = -1;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.Pixel(0, y);
        int first = -1, last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (row[x * 4 + 3] != 0) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    // maxX is still -1 only when no row had a visible pixel.
    if (maxX < 0) return Rect{0, 0, 1, 1};
    return Rect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

Image Crop(const Image& image, Rect rect) {
    Image out(rect.w, rect.h);
    for (int y = 0; y < rect.h; ++y) {
        const int sy = rect.y + y;
        // Parts of the rect outside the source stay transparent, because Image starts zero-filled.
        if (sy < 0 || sy >= image.height) continue;
        for (int x = 0; x < rect.w; ++x) {
            const int sx = rect.x + x;
            if (sx < 0 || sx >= image.width) continue;
            std::memcpy(out.Pixel(x, y), image.Pixel(sx, sy), 4);
        }
    }
    return out;
}

Image Expand(const Image& picture, int width, int height, int x, int y) {
    Image out(width, height);
    for (int row = 0; row < picture.height; ++row) {
        const int dy = y + row;
        if (dy < 0 || dy >= height) continue;
        for (int col = 0; col < picture.width; ++col) {
            const int dx = x + col;
            if (dx < 0 || dx >= width) continue;
            std::memcpy(out.Pixel(dx, dy), picture.Pixel(col, row), 4);
        }
    }
    return out;
}

void BlitExtruded(Image& dst, const Image& src, int x, int y, int extrude) {
    if (src.width <= 0 || src.height <= 0) return;
    for (int dy = y - extrude; dy < y + src.height + extrude; ++dy) {
        if (dy < 0 || dy >= dst.height) continue;
        // Clamping repeats the edge pixels. With a 4-wide source at x = 10 and extrude 2, dx runs
        // from 8 to 15 and reads source columns 0, 0, 0, 1, 2, 3, 3, 3.
        const int sy = std::clamp(dy - y, 0, src.height - 1);
        for (int dx = x - extrude; dx < x + src.width + extrude; ++dx) {
            if (dx < 0 || dx >= dst.width) continue;
            const int sx = std::clamp(dx - x, 0, src.width - 1);
            std::memcpy(dst.Pixel(dx, dy), src.Pixel(sx, sy), 4);
        }
    }
}

}  // namespace artpipe
