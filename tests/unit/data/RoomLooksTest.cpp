// The looks file beside a room's record: what the game writes reads back; a file from a later
// version reads; damaged or foreign bytes are refused with a reason and never read as something.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/RoomLooks.h"

namespace {

// Builds the 12-byte header by hand, so the encoder is not checked against itself: four letters,
// version, entry size, two zero bytes, then the count with its lowest byte first. A count of 3
// ends in 3, 0, 0, 0.
std::vector<uint8_t> Header(uint32_t count, uint8_t version = 1, uint8_t entrySize = 20) {
    std::vector<uint8_t> b = {'W', 'S', 'R', 'L', version, entrySize, 0, 0};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(count >> (8 * i)));
    return b;
}
// Appends the lowest byte first whatever the machine's own byte order: 300 becomes 44, 1, 0, 0.
void Put(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Five words of four bytes give the 20 bytes of an entry. Floats go in as their bit pattern, not
// converted to integers, and the lowest bit of the flags means mirrored.
void Entry(std::vector<uint8_t>& b, int type, int key, float scale, float rotation, uint32_t flags) {
    Put(b, static_cast<uint32_t>(type));
    Put(b, static_cast<uint32_t>(key));
    Put(b, std::bit_cast<uint32_t>(scale));
    Put(b, std::bit_cast<uint32_t>(rotation));
    Put(b, flags);
}

TEST(RoomLooksTest, WhatIsWrittenReadsBackAndTheLayoutIsFixed) {
    RoomLooks looks;
    // These scales and rotations are exact in binary, so comparing whole structures and bytes
    // needs no tolerance.
    looks.items = {{RoomMoveType::Decorate, 30004, 1.75f, -30.5f, true},
                   {RoomMoveType::Body, 7, 1.0f, 0.0f, false},
                   {RoomMoveType::Chat, 40002, 0.5f, 180.0f, false}};
    const auto bytes = RoomLooksFile::Encode(looks);
    ASSERT_EQ(bytes.size(), 12u + 3 * 20u);
    std::vector<uint8_t> expected = Header(3);
    // The types are given as plain numbers on purpose. They are part of the file format, so
    // renumbering the enum would break rooms already saved, and this comparison would show it.
    Entry(expected, 3, 30004, 1.75f, -30.5f, 1);
    Entry(expected, 1, 7, 1.0f, 0.0f, 0);
    Entry(expected, 4, 40002, 0.5f, 180.0f, 0);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(RoomLooksFile::Decode(bytes), looks);
    EXPECT_TRUE(looks.AnyChanged());
    // Scale 1, rotation 0 and not mirrored count as unchanged, whatever the object's type and key.
    EXPECT_FALSE((RoomLooks{{{RoomMoveType::Word, 5, 1.0f, 0.0f, false}}}).AnyChanged());
    EXPECT_EQ(RoomLooksFile::FileName(3), "RoomSave_3.looks");
}

TEST(RoomLooksTest, ValuesOutOfRangeAreBroughtIntoIt) {
    std::vector<uint8_t> b = Header(4);
    // Clamping cannot repair a NaN, because ordered comparisons with it are false. It becomes the
    // neutral scale 1, and an infinite rotation becomes 0.
    Entry(b, 3, 1, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0);
    Entry(b, 3, 2, 40.0f, 540.0f, 0);
    Entry(b, 3, 3, 0.01f, -190.0f, 0);
    Entry(b, 3, 4, -2.0f, 360.0f, 0xFFFFFFFEu);  // unknown flags, not mirrored
    const auto looks = RoomLooksFile::Decode(b);
    ASSERT_TRUE(looks);
    const struct {
        // Scales are clamped to 0.4 and 2.5 while rotations wrap by full turns: 540 - 360 = 180,
        // -190 + 360 = 170 and 360 - 360 = 0.
        float scale, rotation;
    } want[] = {{1.0f, 0.0f}, {2.5f, 180.0f}, {0.4f, 170.0f}, {0.4f, 0.0f}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(looks->items[i].scale, want[i].scale);
        EXPECT_NEAR(looks->items[i].rotation, want[i].rotation, 1e-4);
        EXPECT_FALSE(looks->items[i].flipped);
    }
}

TEST(RoomLooksTest, ALaterVersionReadsAndBrokenFilesAreRefusedWithAReason) {
    // Version 2 with four more bytes an entry: this build reads its first twenty.
    std::vector<uint8_t> later = Header(1, 2, 24);
    Entry(later, 4, 40004, 1.5f, 12.0f, 1);
    // Fills the entry up to the 24 bytes its header announces. The file is then 12 + 24 = 36 bytes
    // long, and the length has to match exactly.
    Put(later, 0xDEADBEEF);
    const auto read = RoomLooksFile::Decode(later);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->items, (std::vector<RoomObjectLook>{{RoomMoveType::Chat, 40004, 1.5f, 12.0f, true}}));

    // A valid file of 32 bytes. The copies made from it each differ in one respect, so a refusal
    // can be put down to that change alone.
    std::vector<uint8_t> one = Header(1);
    Entry(one, 3, 1, 1, 0, 0);
    auto truncated = one;
    truncated.pop_back();
    auto longer = one;
    longer.push_back(0);
    auto foreign = one;
    foreign[0] = 0;
    auto version0 = one;
    version0[4] = 0;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Part of the expected message, which also fixes which check speaks first. A header with
        // 8-byte entries and no entry data is too short as well, yet the entry size must be named;
        // a huge count must likewise meet the limit before the length check.
        const char* reason;
    } cases[] = {
        {"empty", {}, "header"},
        {"header cut", std::vector<uint8_t>(one.begin(), one.begin() + 11), "header"},
        {"not ours", foreign, "WSRL"},
        {"version 0", version0, "version 0"},
        {"short entries", Header(1, 1, 8), "fewer than"},
        {"count past the end", truncated, "bytes where"},
        {"bytes past the end", longer, "bytes where"},
        {"a count no room holds", Header(0xFFFFFFFFu), "more than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(RoomLooksFile::Decode(c.bytes, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

}  // namespace
