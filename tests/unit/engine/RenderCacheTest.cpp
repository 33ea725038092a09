#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "HeadlessScene.h"
#include "engine/RenderCache.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace {

using engine::Color;
using engine::ImageRGBA;
using engine::Node;
using engine::RenderCache;
using enginetest::HeadlessScene;

// SDL's software renderer blends unscaled copies (the picture) with shifts by 8 bits and scaled
// ones (most layers) with divisions by 255, so a picture of soft-edged layers lands up to 4/255
// off the layers drawn one by one, at their edges. Anything more is a fault of the picture.
constexpr int kRounding = 4;

// A picture with soft edges: alpha falls off from the middle, in a colour that changes across it.
std::shared_ptr<engine::Sprite> SoftBlob(int size, Color c) {
    ImageRGBA img{size, size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
            const float a = std::clamp(1.f - 2.2f * std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            const float shade = static_cast<float>(x) / size;
            for (float v : {c.r * shade + (1 - shade) * 0.3f, c.g, c.b * (1 - shade), a})
                img.rgba.push_back(static_cast<uint8_t>(std::lround(v * 255)));
        }
    return engine::Sprite::Whole(engine::Texture::FromImage(img));
}

int MaxDifference(const ImageRGBA& a, const ImageRGBA& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return worst;
}

class RenderCacheTest : public HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        Panel(canvas_, "Backdrop", 0, 0, kWidth, kHeight, {0.2f, 0.5f, 0.7f, 1});
        character_ = Box(canvas_, "Character", 20.25f, 40.5f, 150, 250);
        cache_ = character_->AddComponent<RenderCache>();
        // Layers that overlap with soft edges, tints and a faded one, as a character's do.
        body_ = Panel(character_, "Body", 10, 10, 120, 200);
        body_->SetSprite(SoftBlob(64, {0.9f, 0.7f, 0.6f, 1}));
        auto* coat = Panel(character_, "Coat", 30.5f, 60, 90, 120, {1, 1, 1, 0.7f});
        coat->SetSprite(SoftBlob(32, {0.2f, 0.3f, 0.9f, 1}));
        auto* hair = Panel(character_, "Hair", 0, 0, 100, 80, {0.6f, 0.4f, 0.3f, 1});
        hair->SetSprite(SoftBlob(48, {1, 1, 1, 1}));
        Panel(character_, "Plain", 60, 150, 40, 30, {0.1f, 0.8f, 0.2f, 0.5f});
    }

    // The same frame drawn with the cache switched off.
    ImageRGBA Direct() {
        cache_->SetEnabled(false);
        ImageRGBA shot = engine_->Capture();
        cache_->SetEnabled(true);
        return shot;
    }
    // Seen once and drawn directly, then drawn into the picture and from it.
    ImageRGBA Cached() {
        engine_->Capture();
        return engine_->Capture();
    }

    Node* character_ = nullptr;
    RenderCache* cache_ = nullptr;
    engine::Image* body_ = nullptr;
};

TEST_F(RenderCacheTest, PictureShowsWhatTheLayersShowWithinRounding) {
    const ImageRGBA direct = Direct();
    const ImageRGBA cached = Cached();
    EXPECT_TRUE(cache_->DrewFromPicture());
    EXPECT_LE(MaxDifference(direct, cached), kRounding);
    EXPECT_EQ(cache_->Rebuilds(), 1);
    EXPECT_LE(MaxDifference(engine_->Capture(), cached), 0);
    EXPECT_EQ(cache_->Rebuilds(), 1);
    EXPECT_EQ(engine_->Render().FrameStats().drawCalls, 2);  // the backdrop and the picture
}

TEST_F(RenderCacheTest, MovingByWholePixelsKeepsThePicture) {
    Cached();
    const int rebuilds = cache_->Rebuilds();
    character_->SetAnchoredPosition(character_->anchoredPosition() + engine::Vec2{7, -3});
    const ImageRGBA moved = engine_->Capture();
    EXPECT_TRUE(cache_->DrewFromPicture());
    EXPECT_EQ(cache_->Rebuilds(), rebuilds);
    EXPECT_LE(MaxDifference(moved, Direct()), kRounding);
}

TEST_F(RenderCacheTest, AChangeDrawsDirectlyThenANewPicture) {
    Cached();
    // Each kind of change a layer can have: its tint, its picture, its place inside the character.
    const std::function<void()> changes[] = {
        [&] {
            body_->SetColor({0.5f, 1, 0.5f, 0.8f});
        },
        [&] {
            body_->SetSprite(SoftBlob(40, {0.1f, 0.9f, 0.9f, 1}));
        },
        [&] {
            body_->node()->SetAnchoredPosition(body_->node()->anchoredPosition() + engine::Vec2{3, 0});
        },
        [&] {
            character_->SetAnchoredPosition(character_->anchoredPosition() + engine::Vec2{0.5f, 0});
        },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        const ImageRGBA changed = engine_->Capture();
        EXPECT_FALSE(cache_->DrewFromPicture());
        const ImageRGBA direct = Direct();
        EXPECT_LE(MaxDifference(changed, direct), 0);
        const ImageRGBA again = Cached();
        EXPECT_TRUE(cache_->DrewFromPicture());
        EXPECT_LE(MaxDifference(again, direct), kRounding);
    }
}

// A screen built behind the loading screen: under a backdrop that covers the screen nothing of the
// character is drawn, but it gets its picture, and the first frame it shows draws from it.
TEST_F(RenderCacheTest, ACoveredCharacterGetsItsPictureAndShowsFromItAtOnce) {
    const ImageRGBA direct = Direct();
    auto* cover = Panel(canvas_, "Cover", 0, 0, kWidth, kHeight, {0.9f, 0.8f, 0.8f, 1});
    const int before = cache_->Rebuilds();
    engine_->Capture();
    engine_->Capture();
    EXPECT_EQ(cache_->Rebuilds(), before + 1) << "held still under the cover, it was drawn into its picture";
    EXPECT_FALSE(cache_->DrewFromPicture());
    engine_->Capture();
    EXPECT_EQ(cache_->Rebuilds(), before + 1) << "a picture made is not made again while covered";

    cover->node()->SetActive(false);
    const ImageRGBA shown = engine_->Capture();
    EXPECT_TRUE(cache_->DrewFromPicture());
    EXPECT_EQ(cache_->Rebuilds(), before + 1);
    EXPECT_LE(MaxDifference(shown, direct), kRounding);

    // Changed while covered, it shows the change the frame it is uncovered.
    cover->node()->SetActive(true);
    engine_->Capture();
    body_->SetColor({0.5f, 1, 0.5f, 0.8f});
    engine_->Capture();
    cover->node()->SetActive(false);
    const ImageRGBA changed = engine_->Capture();
    EXPECT_FALSE(cache_->DrewFromPicture());
    EXPECT_LE(MaxDifference(changed, Direct()), 0);
}

TEST_F(RenderCacheTest, PixelsReplacedUnderTheSameTextureShow) {
    ImageRGBA red{2, 2, std::vector<uint8_t>(16, 255)};
    auto texture = engine::Texture::FromImage(red);
    body_->SetSprite(engine::Sprite::Whole(texture));
    Cached();
    ImageRGBA green = red;
    for (int i = 0; i < 4; ++i) green.rgba[i * 4] = 0;
    texture->Update(green);
    const ImageRGBA shot = engine_->Capture();
    EXPECT_FALSE(cache_->DrewFromPicture());
    EXPECT_LE(MaxDifference(shot, Direct()), 0);
}

TEST_F(RenderCacheTest, OffScreenRendersAndMasksInsideDrawTheLayers) {
    Cached();
    const ImageRGBA image = engine_->RenderToImage(kWidth, kHeight, {0, 0, 0, 1});
    EXPECT_FALSE(cache_->DrewFromPicture());
    EXPECT_LE(MaxDifference(image, Direct()), 0);
    body_->node()->AddComponent<engine::RectMask>();
    Panel(body_->node(), "Inside", 0, 0, 300, 300, {1, 0, 0, 0.5f});
    Cached();
    EXPECT_FALSE(cache_->DrewFromPicture());
}

}  // namespace
