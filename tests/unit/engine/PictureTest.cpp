// Pictures the player keeps: PNG encoding with libpng (RGB and RGBA, read back by SDL_image), and
// one node drawn alone on a transparent background, trimmed, at a scale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HeadlessScene.h"
#include "engine/PngEncoder.h"
#include "engine/Texture.h"
#include "support/TempFolder.h"

namespace {

using engine::Color;
using engine::ImageRGBA;
using enginetest::HeadlessScene;

ImageRGBA Gradient(int w, int h) {
    ImageRGBA img{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {x * 255 / w, y * 255 / h, (x + y) % 256, (x * 7 + y) % 256})
                img.rgba.push_back(static_cast<uint8_t>(v));
    return img;
}

ImageRGBA RoundTrip(const std::vector<uint8_t>& bytes) {
    const auto file = testsupport::TempFilePath("ws-png.png");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ImageRGBA back = ImageRGBA::LoadPng(file.string());
    std::filesystem::remove(file);
    return back;
}

TEST(PngEncoderTest, RgbAndRgbaDecodeToTheSamePixels) {
    const ImageRGBA img = Gradient(67, 41);  // odd sizes: no row is a multiple of anything
    for (auto channels : {engine::PngChannels::RGB, engine::PngChannels::RGBA}) {
        const engine::PngResult png = engine::EncodePng(img, channels);
        ASSERT_TRUE(png) << png.error;
        ASSERT_GT(png.bytes.size(), 33u);
        EXPECT_EQ(png.bytes[25], channels == engine::PngChannels::RGB ? 2 : 6)
            << "the colour type in the header";
        const ImageRGBA back = RoundTrip(png.bytes);
        ASSERT_EQ(back.width, 67);
        ASSERT_EQ(back.height, 41);
        for (size_t i = 0; i < img.rgba.size(); ++i) {
            const uint8_t want = channels == engine::PngChannels::RGB && i % 4 == 3 ? 255 : img.rgba[i];
            ASSERT_EQ(back.rgba[i], want) << "byte " << i;
        }
    }
}

TEST(PngEncoderTest, AnEmptyOrMismatchedPictureIsRefusedWithAReason) {
    ImageRGBA bad{4, 4, std::vector<uint8_t>(10)};
    for (const ImageRGBA& img : {ImageRGBA{}, bad}) {
        const engine::PngResult png = engine::EncodePng(img, engine::PngChannels::RGBA);
        EXPECT_FALSE(png);
        EXPECT_TRUE(png.bytes.empty());
        EXPECT_FALSE(png.error.empty());
    }
}

class NodePictureTest : public HeadlessScene {
protected:
    // A 20 x 20 texture: transparent, with an opaque red square in the middle and a half-covered
    // green ring pixel row above it.
    static std::shared_ptr<engine::Sprite> Art() {
        ImageRGBA img{20, 20, std::vector<uint8_t>(20 * 20 * 4, 0)};
        auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
            uint8_t* p = &img.rgba[(y * 20 + x) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        };
        for (int y = 6; y < 14; ++y)
            for (int x = 6; x < 14; ++x) set(x, y, 255, 0, 0, 255);
        for (int x = 6; x < 14; ++x) set(x, 5, 0, 200, 0, 128);
        return engine::Sprite::Whole(engine::Texture::FromImage(img));
    }
};

TEST_F(NodePictureTest, OnlyTheNodeIsDrawnTrimmedOnTransparencyWithItsOwnColours) {
    // A backdrop and a sibling that must not appear; the node is at (40, 60), 20 x 20.
    Panel(canvas_, "Backdrop", 0, 0, kWidth, kHeight, Color{0, 0, 1, 1});
    engine::Node* who = Box(canvas_, "Who", 40, 60, 20, 20);
    who->AddComponent<engine::Image>()->SetSprite(Art());
    Panel(canvas_, "Other", 100, 100, 30, 30, Color{1, 1, 0, 1});
    Frames(1);
    const ImageRGBA screen = engine_->Capture();
    const ImageRGBA pic = engine_->RenderNodeToImage(*who, 1.f);
    // Trimmed to rows 5..13 and columns 6..13 of the art.
    ASSERT_EQ(pic.width, 8);
    ASSERT_EQ(pic.height, 9);
    // The half-covered row keeps its green at half alpha, not darkened by the empty background.
    const uint8_t* edge = pic.At(3, 0);
    EXPECT_NEAR(edge[1], 200, 2);
    EXPECT_NEAR(edge[3], 128, 2);
    // Opaque pixels are the screen's pixels at the node's place.
    for (int y = 1; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const uint8_t* p = pic.At(x, y);
            const uint8_t* s = screen.At(40 + 6 + x, 60 + 5 + y);
            ASSERT_EQ(p[3], 255);
            EXPECT_EQ(p[0], s[0]);
            EXPECT_EQ(p[1], s[1]);
            EXPECT_EQ(p[2], s[2]);
        }

    // Twice the size: twice the pixels (a filtered edge may add one on each side), the red square
    // opaque in the middle.
    const ImageRGBA big = engine_->RenderNodeToImage(*who, 2.f);
    EXPECT_GE(big.width, 16);
    EXPECT_LE(big.width, 18);
    EXPECT_GE(big.height, 18);
    EXPECT_LE(big.height, 20);
    const uint8_t* middle = big.At(big.width / 2, big.height / 2 + 1);
    EXPECT_EQ(middle[0], 255);
    EXPECT_EQ(middle[3], 255);
    EXPECT_LT(big.At(0, 0)[3], 64) << "the filtered corner fades out";

    // A node that draws nothing gives no picture.
    engine::Node* empty = Box(canvas_, "Empty", 0, 0, 10, 10);
    EXPECT_TRUE(engine_->RenderNodeToImage(*empty, 1.f).Empty());
}

}  // namespace
