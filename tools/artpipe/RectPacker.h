#pragma once
// MaxRects bin packing (best short side fit) over pages of a bounded size.
#include <optional>
#include <stdexcept>
#include <vector>

#include "artpipe/Image.h"

namespace artpipe {

class MaxRectsBin {
public:
    MaxRectsBin(int width, int height);
    // Places a width x height rect, or returns nothing when it no longer fits.
    std::optional<Rect> Insert(int width, int height);
    // Width and height of the area the placed rects actually cover.
    int UsedWidth() const { return usedW_; }
    int UsedHeight() const { return usedH_; }

private:
    void Split(const Rect& free, const Rect& used, std::vector<Rect>& out) const;
    void Prune();

    int width_, height_;
    int usedW_ = 0, usedH_ = 0;
    std::vector<Rect> free_;
};

struct PackedPage {
    int width = 0, height = 0;
};

struct PackResult {
    // For each input size, in input order: its page and its place on that page.
    std::vector<int> page;
    std::vector<Rect> place;
    std::vector<PackedPage> pages;
};

// Packs the sizes onto as few pages of at most maxSide x maxSide as it finds, each page cut to
// the area it uses. Sizes are placed tallest first; ties keep input order, so the same input
// always packs the same way. Throws std::invalid_argument for a size that exceeds a page.
PackResult PackRects(const std::vector<std::pair<int, int>>& sizes, int maxSide);

}  // namespace artpipe
