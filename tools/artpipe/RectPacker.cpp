/*
 * Places rectangles on pages without overlap. A MaxRectsBin keeps the list of free rects of one
 * page, and each Insert picks one, cuts the new rect out of all it touches and drops the redundant
 * ones. PackRects sorts the sizes, tries to fit everything in one small bin, and otherwise spreads
 * them over full-size bins. Bins are filled from a fixed order with fixed tie rules, so the result
 * depends only on the input.
 */
#include "artpipe/RectPacker.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <string>

namespace artpipe {

MaxRectsBin::MaxRectsBin(int width, int height) : width_(width), height_(height) {
    free_.push_back(Rect{0, 0, width, height});
}

// Scores each free rect by what would be left over beside the new one, smaller leftover first. A
// 40x30 rect in a 100x50 space leaves 60 and 20, so it scores 20, then 60. The new rect takes the
// top-left corner of the winner.
std::optional<Rect> MaxRectsBin::Insert(int width, int height) {
    int bestShort = INT_MAX, bestLong = INT_MAX;
    std::optional<Rect> best;
    for (const Rect& f : free_) {
        if (f.w < width || f.h < height) continue;
        const int leftW = f.w - width, leftH = f.h - height;
        const int shortSide = std::min(leftW, leftH), longSide = std::max(leftW, leftH);
        // Ties go to the spot nearest the top-left, which keeps pages compact before cutting.
        if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong) ||
            (shortSide == bestShort && longSide == bestLong && best &&
             (f.y < best->y || (f.y == best->y && f.x < best->x)))) {
            bestShort = shortSide;
            bestLong = longSide;
            best = Rect{f.x, f.y, width, height};
        }
    }
    if (!best) return std::nullopt;

    std::vector<Rect> next;
    next.reserve(free_.size() + 4);
    // Free rects may overlap one another, so the new rect can cut into several of them, not just
    // the one it was placed in.
    for (const Rect& f : free_) {
        const bool overlaps =
            best->x < f.x + f.w && best->x + best->w > f.x && best->y < f.y + f.h && best->y + best->h > f.y;
        if (overlaps)
            Split(f, *best, next);
        else
            next.push_back(f);
    }
    free_ = std::move(next);
    Prune();
    // The used size is measured from the page origin to the furthest right and bottom edges, so
    // gaps inside it count as used.
    usedW_ = std::max(usedW_, best->x + best->w);
    usedH_ = std::max(usedH_, best->y + best->h);
    return best;
}

// Pushes up to four leftovers, each as large as possible, so they may overlap. Taking 40x30 from
// the corner of a 100x100 space gives 60x100 on the right and 100x70 below, which share the lower
// right part. A strip of zero width or height is not pushed.
void MaxRectsBin::Split(const Rect& f, const Rect& u, std::vector<Rect>& out) const {
    if (u.x > f.x) out.push_back(Rect{f.x, f.y, u.x - f.x, f.h});
    if (u.x + u.w < f.x + f.w) out.push_back(Rect{u.x + u.w, f.y, f.x + f.w - (u.x + u.w), f.h});
    if (u.y > f.y) out.push_back(Rect{f.x, f.y, f.w, u.y - f.y});
    if (u.y + u.h < f.y + f.h) out.push_back(Rect{f.x, u.y + u.h, f.w, f.y + f.h - (u.y + u.h)});
}

// Removes free rects that lie inside another one. They offer no extra room, and without this the
// list would keep growing with every Insert.
void MaxRectsBin::Prune() {
    auto contains = [](const Rect& a, const Rect& b) {
        return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
    };
    std::vector<bool> dead(free_.size(), false);
    for (size_t i = 0; i < free_.size(); ++i) {
        if (dead[i]) continue;
        for (size_t j = 0; j < free_.size(); ++j) {
            // Skipping dead rects keeps one of two identical ones: the first is marked dead by the
            // second, which then no longer sees it as a container.
            if (i == j || dead[j]) continue;
            if (contains(free_[j], free_[i])) {
                dead[i] = true;
                break;
            }
        }
    }
    size_t keep = 0;
    for (size_t i = 0; i < free_.size(); ++i)
        if (!dead[i]) free_[keep++] = free_[i];
    free_.resize(keep);
}

namespace {

// Tries to put every item of `order` on one bin of w x h.
bool PackOne(const std::vector<std::pair<int, int>>& sizes, const std::vector<size_t>& order, int w, int h,
             std::vector<Rect>& place, PackedPage& page) {
    // Each attempt starts with an empty bin. A failed one leaves partial entries in `place`, but a
    // later attempt with the same order overwrites them if it succeeds.
    MaxRectsBin bin(w, h);
    for (size_t i : order) {
        auto r = bin.Insert(sizes[i].first, sizes[i].second);
        if (!r) return false;
        place[i] = *r;
    }
    page = PackedPage{bin.UsedWidth(), bin.UsedHeight()};
    return true;
}

// Smallest power-of-two bin (by area, then squarest) that takes every item, or false.
bool PackTight(const std::vector<std::pair<int, int>>& sizes, const std::vector<size_t>& order, int maxSide,
               std::vector<Rect>& place, PackedPage& page) {
    // The summed area, widest width and tallest height are lower bounds that rule out hopeless
    // bins before the costly packing. A lone 100x60 item skips every bin narrower than 128 or
    // lower than 64.
    long long area = 0;
    int maxW = 1, maxH = 1;
    for (size_t i : order) {
        area += static_cast<long long>(sizes[i].first) * sizes[i].second;
        maxW = std::max(maxW, sizes[i].first);
        maxH = std::max(maxH, sizes[i].second);
    }
    std::vector<std::pair<int, int>> bins;
    for (int w = 16; w <= maxSide; w *= 2)
        for (int h = 16; h <= maxSide; h *= 2)
            if (w >= maxW && h >= maxH && static_cast<long long>(w) * h >= area) bins.emplace_back(w, h);
    // Non-zero when maxSide is not a power of two. For 3000 the loops stop at 2048, so the full
    // page has to be added by hand.
    if (maxSide & (maxSide - 1)) bins.emplace_back(maxSide, maxSide);
    std::sort(bins.begin(), bins.end(), [](auto a, auto b) {
        const long long aa = static_cast<long long>(a.first) * a.second;
        const long long ba = static_cast<long long>(b.first) * b.second;
        // 64x64 and 128x32 have equal area, and the square one is tried first. Between 128x64 and
        // 64x128 the wider wins, so no two different bins compare equal.
        if (aa != ba) return aa < ba;
        const int ad = std::abs(a.first - a.second), bd = std::abs(b.first - b.second);
        if (ad != bd) return ad < bd;
        return a.first > b.first;
    });
    for (auto [w, h] : bins)
        if (PackOne(sizes, order, w, h, place, page)) return true;
    return false;
}

}  // namespace

PackResult PackRects(const std::vector<std::pair<int, int>>& sizes, int maxSide) {
    PackResult result;
    result.page.assign(sizes.size(), 0);
    result.place.assign(sizes.size(), Rect{});
    // Rejecting oversized items here guarantees that each remaining one fits an empty full-size
    // bin, which the several-page path depends on.
    for (size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
            throw std::invalid_argument("rect " + std::to_string(w) + "x" + std::to_string(h) +
                                        " does not fit a page of " + std::to_string(maxSide));
    }
    if (sizes.empty()) return result;

    // Sorts indices rather than sizes, so that results can be written back in input order.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].second != sizes[b].second) return sizes[a].second > sizes[b].second;
        return sizes[a].first > sizes[b].first;
    });

    PackedPage single;
    if (PackTight(sizes, order, maxSide, result.place, single)) {
        result.pages.push_back(single);
        return result;
    }

    // Several pages: fill full-size bins in order, then pack the last (usually partly empty)
    // page again as tight as it goes.
    std::vector<MaxRectsBin> bins;
    std::vector<std::vector<size_t>> members;
    for (size_t i : order) {
        bool placed = false;
        // Earlier pages are tried first, so small items late in the order fill gaps left by the
        // tall ones.
        for (size_t b = 0; b < bins.size() && !placed; ++b) {
            if (auto r = bins[b].Insert(sizes[i].first, sizes[i].second)) {
                result.page[i] = static_cast<int>(b);
                result.place[i] = *r;
                members[b].push_back(i);
                placed = true;
            }
        }
        if (!placed) {
            bins.emplace_back(maxSide, maxSide);
            members.emplace_back();
            auto r = bins.back().Insert(sizes[i].first, sizes[i].second);
            result.page[i] = static_cast<int>(bins.size() - 1);
            // Dereferenced without a check because the bin is new and the size was validated
            // above.
            result.place[i] = *r;
            members.back().push_back(i);
        }
    }
    for (const MaxRectsBin& b : bins) result.pages.push_back(PackedPage{b.UsedWidth(), b.UsedHeight()});
    // The retry works on a copy, so a failed attempt cannot damage the layout already found. Only
    // the last page's members are copied back, as the page number of each item stays the same.
    std::vector<Rect> lastPlace = result.place;
    PackedPage lastPage;
    if (PackTight(sizes, members.back(), maxSide, lastPlace, lastPage)) {
        for (size_t i : members.back()) result.place[i] = lastPlace[i];
        result.pages.back() = lastPage;
    }
    return result;
}

}  // namespace artpipe
