/*
 * Checks PNG decoding limits and failure messages, and scaling a picture down to fit a box, all on
 * small pictures built in memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Texture.h"

namespace {
// Repeats one four-byte pixel w * h times.
engine::ImageRGBA Filled(int w, int h, std::vector<uint8_t> rgba) {
    engine::ImageRGBA img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), rgba.begin(), rgba.end());
    return img;
}
}  // namespace

TEST(PngDecodeTest, APictureLargerThanAllowedIsRefusedAndGarbageSaysWhy) {
    const auto png = Filled(100, 80, {10, 20, 30, 255}).EncodePng();
    std::string why;
    // The limit counts pixels and is inclusive: 100 x 80 is 8000, so 7999 refuses the picture and
    // 8000 lets it through.
    EXPECT_FALSE(engine::ImageRGBA::DecodePng(png.data(), png.size(), &why, 7999));
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
    const auto ok = engine::ImageRGBA::DecodePng(png.data(), png.size(), &why, 8000);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width, 100);
    EXPECT_EQ(ok->height, 80);
    EXPECT_EQ(ok->At(99, 79)[2], 30);

    const std::string garbage = "\x89PNG\r\n\x1a\n not really";
    // Cleared so that text left from an earlier refusal cannot satisfy the check.
    why.clear();
    EXPECT_FALSE(engine::ImageRGBA::DecodePng(garbage.data(), garbage.size(), &why));
    EXPECT_FALSE(why.empty());
    // Cut short: a real header, no pixels.
    why.clear();
    // The signature and header chunk take 33 bytes, so 40 ends inside the next chunk.
    EXPECT_FALSE(engine::ImageRGBA::DecodePng(png.data(), 40, &why));
    EXPECT_FALSE(why.empty());
}

TEST(PngDecodeTest, AScaledCopyKeepsTheShapeAndTransparentPixelsDoNotDarkenIt) {
    // A 4 x 2 picture: the left half opaque red, the right half transparent black.
    engine::ImageRGBA img = Filled(4, 2, {0, 0, 0, 0});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = &img.rgba[(y * 4 + x) * 4];
            p[0] = 200;
            p[3] = 255;
        }
    const auto half = img.ScaledToFit(2, 2);  // fits by width: 2 x 1
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.At(0, 0)[0], 200);
    EXPECT_EQ(half.At(0, 0)[3], 255);
    EXPECT_EQ(half.At(1, 0)[3], 0);
    // Half of the source is opaque, so alpha is 127.5, rounded to 128. Colour is weighted by alpha
    // and stays 200; a plain mean would give 100.
    const auto one = img.ScaledToFit(1, 1);
    ASSERT_EQ(one.width, 1);
    EXPECT_EQ(one.At(0, 0)[0], 200) << "red, not red mixed with the transparent black";
    EXPECT_EQ(one.At(0, 0)[3], 128);
    EXPECT_EQ(img.ScaledToFit(10, 10).rgba, img.rgba) << "a picture that fits is kept as it is";
}
