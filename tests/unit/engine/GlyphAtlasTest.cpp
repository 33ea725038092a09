#include "engine/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::GlyphAtlas;

// A bitmap as large as a page, so each one fills a page of its own.
constexpr int kSide = GlyphAtlas::kPageSize - 2;

TEST(GlyphAtlasTest, PagesInUseAreNeverEmptiedAndTheOldestIsReused) {
    GlyphAtlas atlas;
    const std::vector<uint8_t> ink(static_cast<size_t>(kSide) * kSide, 200);
    std::vector<GlyphAtlas::Slot> slots(GlyphAtlas::kMaxPages + 1);
    atlas.BeginUse(1);
    for (auto& slot : slots) ASSERT_TRUE(atlas.Add(0, kSide, kSide, ink.data(), kSide, slot));
    // Every page is drawn from in this frame: one more page rather than a glyph lost.
    EXPECT_EQ(atlas.PageCount(), GlyphAtlas::kMaxPages + 1);
    for (const auto& slot : slots) EXPECT_TRUE(atlas.Holds(slot));

    atlas.BeginUse(2);
    atlas.Touch(slots[0].page);
    GlyphAtlas::Slot next;
    ASSERT_TRUE(atlas.Add(0, kSide, kSide, ink.data(), kSide, next));
    EXPECT_EQ(atlas.PageCount(), GlyphAtlas::kMaxPages + 1) << "a page of an earlier frame is reused";
    EXPECT_TRUE(atlas.Holds(slots[0])) << "drawn from in this frame";
    EXPECT_EQ(next.page, slots[1].page);
    EXPECT_FALSE(atlas.Holds(slots[1]));
    EXPECT_EQ(atlas.PagePixels(next.page).At(next.x, next.y)[3], 200);

    // A render on its own in the middle of the frame keeps the frame's pages too.
    atlas.BeginUse(0);
    GlyphAtlas::Slot aside;
    ASSERT_TRUE(atlas.Add(0, kSide, kSide, ink.data(), kSide, aside));
    EXPECT_NE(aside.page, slots[0].page);
    EXPECT_NE(aside.page, next.page);
    EXPECT_TRUE(atlas.Holds(next));

    // Bitmaps larger than a page are refused, small ones share a shelf.
    GlyphAtlas::Slot tooLarge, a, b;
    EXPECT_FALSE(atlas.Add(0, GlyphAtlas::kPageSize, 10, ink.data(), GlyphAtlas::kPageSize, tooLarge));
    GlyphAtlas small;
    ASSERT_TRUE(small.Add(1, 20, 30, ink.data(), 20, a));
    ASSERT_TRUE(small.Add(1, 20, 28, ink.data(), 20, b));
    EXPECT_EQ(a.page, b.page);
    EXPECT_EQ(a.y, b.y);
    EXPECT_GE(b.x, a.x + 20);
}

}  // namespace
