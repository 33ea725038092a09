/*
 * Builds small scenes in a headless engine, captures a frame and compares chosen pixels with the
 * colours they must show. Panels and captured pixels both count from the top left with y down,
 * while anchors and the renderer's own coordinates have y up. Tests about batching and hidden
 * draws also read the frame statistics, which describe the frame just captured, so the capture has
 * to come first. Tests that try several scenes put each under a node of its own and destroy it
 * before the next. The rest check the renderer against SDL directly, PNG files and the rule for
 * half-size sampling.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "HeadlessScene.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Renderer.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "support/TempFolder.h"

namespace {

using engine::Color;
using engine::ImageRGBA;
using engine::Node;
using enginetest::HeadlessScene;
using Rgb = std::array<int, 3>;

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};
constexpr Rgb kBlack{0, 0, 0};

class RenderTest : public HeadlessScene {
protected:
    // Alpha is dropped, so the comparisons made through this helper are about colour alone.
    static Rgb At(const ImageRGBA& img, int x, int y) {
        const uint8_t* p = img.At(x, y);
        return {p[0], p[1], p[2]};
    }
    // All pixels are alike, so the sprite shows one flat colour at whatever size it is stretched
    // to. The cast cuts fractions off, which loses nothing for channels of 0 or 1. The opaque flag
    // is not set here; tests that need it set it on a copy.
    static std::shared_ptr<engine::Sprite> Solid(Color c, int size = 2) {
        ImageRGBA img{size, size, {}};
        for (int i = 0; i < size * size; ++i)
            for (float v : {c.r, c.g, c.b, c.a}) img.rgba.push_back(static_cast<uint8_t>(v * 255));
        return engine::Sprite::Whole(engine::Texture::FromImage(img));
    }
    // A child of the canvas covering it, to hold one case's nodes.
    Node* Stretched(std::string name) {
        Node* n = canvas_->CreateChild(std::move(name));
        // With the anchors on opposite corners the size delta is added to the parent's size, so
        // zero makes the node exactly as large as the canvas and its children can use screen
        // positions.
        n->SetAnchors({0, 0}, {1, 1});
        n->SetSizeDelta({0, 0});
        return n;
    }
};

struct PixelCase {
    int x, y;
    Rgb rgb;
};

// The image argument is expanded inside the loop: passing engine_->Capture() draws a frame for
// each pixel case, while a stored shot is read again. The macro needs the fixture's At in scope.
// The tolerance of 2 absorbs rounding, such as half of 255 landing on 127 or 128.
#define EXPECT_PIXELS(image, cases)                                                                        \
    for (const PixelCase& p_ : cases) {                                                                    \
        const Rgb got_ = At(image, p_.x, p_.y);                                                            \
        for (int i_ = 0; i_ < 3; ++i_)                                                                     \
            EXPECT_NEAR(got_[i_], p_.rgb[i_], 2) << "pixel " << p_.x << ", " << p_.y << " channel " << i_; \
    }

TEST_F(RenderTest, ImageCoversItsRectangleInScreenPixels) {
    Panel(canvas_, "Red", 20, 30, 50, 40, kRed);
    Panel(canvas_, "White", 100, 0, 100, 100);
    Panel(canvas_, "HalfRed", 100, 0, 100, 100, {1, 0, 0, 0.5f});
    const ImageRGBA shot = engine_->Capture();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    // The red panel starts at 20, 30 and is 50 by 40, so its last pixel is 69, 69 and both 70s lie
    // outside. At 150, 50 half red over white keeps red at 255 and brings the other channels to
    // 255 × 0.5, about 128.
    const PixelCase cases[] = {
        {20, 30, {255, 0, 0}}, {69, 69, {255, 0, 0}}, {19, 30, kBlack},           {70, 30, kBlack},
        {20, 29, kBlack},      {20, 70, kBlack},      {150, 50, {255, 128, 128}},
    };
    EXPECT_PIXELS(shot, cases);
}

// A sprite-less image is a plain rectangle, unless it only ever shows pictures (a character's
// layer whose item has no picture): that one draws nothing until it gets a sprite.
TEST_F(RenderTest, APictureOnlyImageWithoutASpriteDrawsNothing) {
    Panel(canvas_, "Plain", 0, 0, 50, 50);
    engine::Image* layer = Panel(canvas_, "Layer", 100, 0, 50, 50);
    layer->SetPictureOnly(true);
    ImageRGBA shot = engine_->Capture();
    const PixelCase empty[] = {{10, 10, {255, 255, 255}}, {110, 10, kBlack}, {149, 49, kBlack}};
    EXPECT_PIXELS(shot, empty);
    // The picture-only setting stays on; having a sprite is what makes the layer draw.
    layer->SetSprite(Solid(kGreen));
    shot = engine_->Capture();
    const PixelCase shown[] = {{110, 10, {0, 255, 0}}, {149, 49, {0, 255, 0}}};
    EXPECT_PIXELS(shot, shown);
}

TEST_F(RenderTest, TrimmedSpriteKeepsItsPlaceInTheAuthoredCanvas) {
    // A 2 × 2 region cut from the top right of a 4 × 4 picture.
    auto sprite = Solid(kGreen);
    // The offset counts from the left and the top of the authored picture. At 40 by 40 one
    // authored pixel is 10 screen pixels wide, so the region shows at x 20 to 39 and y 0 to 19,
    // and the trimmed rest stays empty.
    sprite->originalSize = {4, 4};
    sprite->trimOffset = {2, 0};
    auto* image = Panel(canvas_, "Trimmed", 0, 0, 10, 10);
    image->SetSprite(sprite);
    // The native size is that of the authored 4 × 4 picture, not of the 2 × 2 region kept from it.
    image->SetNativeSize();
    EXPECT_EQ(image->node()->Size(), (engine::Vec2{4, 4}));
    image->node()->SetSize({40, 40});
    const PixelCase cases[] = {{30, 10, {0, 255, 0}}, {10, 10, kBlack}, {30, 30, kBlack}, {10, 30, kBlack}};
    EXPECT_PIXELS(engine_->Capture(), cases);
}

struct BatchCase {
    const char* textures;  // one letter per image in drawing order; '-' draws without a texture
    int drawCalls;
};

TEST_F(RenderTest, DrawsAreBatchedByTexture) {
    // Made once for all cases, so that the same letter means the same texture object; a second
    // call of Solid would make another texture and break the batch.
    const auto a = Solid(kRed), b = Solid(kBlue);
    // Neighbours with the same texture share a draw call, and a change of texture starts a new
    // one. AAAAABAAAA takes 3 calls, because joining the two runs of A would change the drawing
    // order. Images without a texture batch among themselves but not with textured ones, so A-A
    // takes 3 as well.
    const BatchCase cases[] = {{"AAAAAAAAAA", 1}, {"AAAAABAAAA", 3}, {"AABB", 2}, {"----", 1}, {"A-A", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textures);
        Node* scene = canvas_->CreateChild("Scene");
        int count = 0;
        // The counter places the images side by side, 10 pixels apart, and ends as the number of
        // quads expected.
        for (const char* t = c.textures; *t; ++t, ++count) {
            auto* image = Panel(scene, "I", static_cast<float>(count * 10), 0, 10, 10);
            if (*t != '-') image->SetSprite(*t == 'A' ? a : b);
        }
        engine_->Capture();
        EXPECT_EQ(engine_->Render().FrameStats().quads, count);
        EXPECT_EQ(engine_->Render().FrameStats().drawCalls, c.drawCalls);
        // The statistics cover the whole frame, so images left over from this case would be
        // counted in the next.
        Node::DestroyImmediate(scene);
    }
}

// Opaque pictures and plain colours skip blending in the software renderer; the pixels must be the
// same as blending them would give, scaled or not, tinted or not.
TEST_F(RenderTest, OpaqueQuadsDrawTheSamePixelsAsBlendedOnes) {
    ImageRGBA img{4, 4, {}};
    // Green is 15 × i and differs for each of the 16 pixels, so a shifted or mirrored copy would
    // not pass unnoticed. Alpha is 255 throughout, which is what makes the opaque flag true for
    // this picture.
    for (int i = 0; i < 16; ++i)
        img.rgba.insert(img.rgba.end(), {uint8_t(40 * (i % 4)), uint8_t(15 * i), 200, 255});
    auto blended = engine::Sprite::Whole(engine::Texture::FromImage(img));
    // A copy of the same sprite that differs in the flag alone, so a difference between the two
    // shots can come from nothing but the path it selects.
    auto opaque = std::make_shared<engine::Sprite>(*blended);
    opaque->opaque = true;
    auto scene = [&](const std::shared_ptr<engine::Sprite>& sprite) {
        Node* root = Stretched("Scene");
        Panel(root, "Under", 0, 0, 200, 400, kGreen);
        Panel(root, "Plain", 10, 10, 60, 30, {0.2f, 0.4f, 0.6f, 1});
        Panel(root, "Unscaled", 20, 60, 4, 4)->SetSprite(sprite);
        Panel(root, "Scaled", 20, 80, 64, 48)->SetSprite(sprite);
        auto* tinted = Panel(root, "Tinted", 100, 80, 4, 4, {1, 0.5f, 0.5f, 1});
        tinted->SetSprite(sprite);
        // The fade makes the quad translucent although its sprite is marked opaque, so the green
        // underneath must still show through.
        auto* faded = Panel(root, "Faded", 100, 200, 4, 4, {1, 1, 1, 0.5f});
        faded->SetSprite(sprite);
        const ImageRGBA shot = engine_->Capture();
        Node::DestroyImmediate(root);
        return shot;
    };
    const ImageRGBA a = scene(blended), b = scene(opaque);
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    EXPECT_TRUE(a.rgba == b.rgba);
    // Two equally empty shots would also match, so this makes sure the picture was drawn: its
    // first pixel is 0, 0, 200.
    EXPECT_EQ(At(b, 20, 60), (Rgb{0, 0, 200}));
}

// A backdrop that covers the whole screen opaquely hides everything drawn before it, so those draws
// are skipped; anything less than that draws everything.
TEST_F(RenderTest, AnOpaqueFullScreenBackdropHidesWhatIsUnderIt) {
    auto solid = Solid(kBlue);
    auto opaqueSolid = std::make_shared<engine::Sprite>(*solid);
    opaqueSolid->opaque = true;
    struct Case {
        const char* what;
        std::shared_ptr<engine::Sprite> sprite;
        float x, w, alpha;
        bool hides;
        Rgb atTopLeft;  // where the red square lies under the backdrop
    };
    // Hiding needs all three: a plain colour or a sprite marked opaque, full alpha, and the whole
    // screen covered. The unmarked picture gives the same pixels but saves no draw. The faded one
    // mixes half blue into red, giving 128, 0, 128. The last starts at x 1 and leaves column 0
    // red.
    const Case cases[] = {
        {"opaque picture", opaqueSolid, 0, 200, 1, true, {0, 0, 255}},
        {"plain colour", nullptr, 0, 200, 1, true, {0, 0, 255}},
        {"larger than the screen", opaqueSolid, -20, 260, 1, true, {0, 0, 255}},
        {"picture not known to be opaque", solid, 0, 200, 1, false, {0, 0, 255}},
        {"faded", opaqueSolid, 0, 200, 0.5f, false, {128, 0, 128}},
        {"a pixel short", opaqueSolid, 1, 199, 1, false, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* root = Stretched("Scene");
        Panel(root, "Under", 0, 0, 50, 50, kRed);
        // A sprite is tinted white to keep its own blue; without a sprite the panel's colour has
        // to supply the blue.
        auto* cover = Panel(root, "Cover", c.x, 0, c.w, 400, c.sprite ? Color::White() : kBlue);
        cover->SetSprite(c.sprite);
        cover->SetAlpha(c.alpha);
        Panel(root, "Over", 100, 100, 20, 20, kGreen);
        const ImageRGBA shot = engine_->Capture();
        // The cover and the square over it make 2 quads; the red square adds the third when it is
        // not skipped.
        EXPECT_EQ(engine_->Render().FrameStats().quads, c.hides ? 2 : 3);
        EXPECT_EQ(At(shot, 110, 110), (Rgb{0, 255, 0}));
        // Column 0 is the one the cover starting at x 1 leaves free, and row 25 lies within the
        // red square.
        const PixelCase corner[] = {{0, 25, c.atTopLeft}};
        EXPECT_PIXELS(shot, corner);
        Node::DestroyImmediate(root);
    }
}

TEST_F(RenderTest, RectMasksClipTheirSubtree) {
    Node* outer = Box(canvas_, "Outer", 50, 50, 100, 100);
    outer->AddComponent<engine::RectMask>();
    Panel(outer, "Green", -50, -50, 200, 200, kGreen);
    Node* inner = Box(outer, "Inner", 50, 50, 100, 100);  // reaches past the outer mask
    inner->AddComponent<engine::RectMask>();
    Panel(inner, "Blue", -100, -100, 400, 400, kBlue);
    // The outer mask spans 50 to 149 on screen and the inner one 100 to 199, so blue may show
    // where they overlap, from 100 to 149. The pixel at 160, 160 is inside the inner mask but
    // outside the outer one and stays black: nested masks intersect.
    const PixelCase cases[] = {
        {50, 50, {0, 255, 0}},  {149, 60, {0, 255, 0}}, {49, 100, kBlack},       {150, 100, kBlack},
        {100, 49, kBlack},      {60, 150, kBlack},      {120, 120, {0, 0, 255}}, {149, 149, {0, 0, 255}},
        {99, 120, {0, 255, 0}}, {160, 160, kBlack},
    };
    EXPECT_PIXELS(engine_->Capture(), cases);
}

TEST_F(RenderTest, CanvasGroupAlphaFadesItsSubtree) {
    Node* outer = Box(canvas_, "Outer", 0, 0, 200, 100);
    outer->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    Panel(outer, "Half", 0, 0, 50, 50);
    Node* inner = Box(outer, "Inner", 50, 0, 150, 100);
    inner->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    Panel(inner, "Quarter", 0, 0, 50, 50);
    Node* own = Box(outer, "Own", 100, 0, 100, 100);
    auto* ownGroup = own->AddComponent<engine::CanvasGroup>();
    ownGroup->SetAlpha(0.25f);
    // Without this the panel would get 0.5 × 0.25 = 0.125 and show about 32 instead of 64.
    ownGroup->SetIgnoreParentGroups(true);
    Panel(own, "OwnQuarter", 0, 0, 50, 50);
    Panel(canvas_, "Opaque", 0, 200, 50, 50);
    // Nested groups multiply: 0.5 gives 128, and 0.5 × 0.5 = 0.25 gives 64. The last panel is
    // outside the groups and keeps its full white.
    const PixelCase cases[] = {{25, 25, {128, 128, 128}},
                               {75, 25, {64, 64, 64}},
                               {125, 25, {64, 64, 64}},
                               {25, 225, {255, 255, 255}}};
    EXPECT_PIXELS(engine_->Capture(), cases);
}

TEST_F(RenderTest, CanvasesDrawBySortOrder) {
    Panel(canvas_, "Red", 0, 0, 200, 400, kRed);
    Node* other = engine_->SceneRoot().CreateChild("Other");
    auto* otherCanvas = other->AddComponent<engine::Canvas>();
    // Both canvases fill the same area with one colour, so any pixel tells which was drawn last.
    // Order -1 puts the green one beneath, order 1 on top.
    otherCanvas->SetSortingOrder(-1);
    Panel(other, "Green", 0, 0, 200, 400, kGreen);
    EXPECT_EQ(At(engine_->Capture(), 100, 100), (Rgb{255, 0, 0}));
    otherCanvas->SetSortingOrder(1);
    EXPECT_EQ(At(engine_->Capture(), 100, 100), (Rgb{0, 255, 0}));
}

// A picture of one part of the scene (the room) leaves out what is drawn over it elsewhere (a
// toast on a later canvas, a window): those pixels show the part itself.
TEST_F(RenderTest, RenderToImageOfOneSubtreeLeavesOutWhatIsOverIt) {
    Node* room = Stretched("Room");
    Panel(room, "Floor", 0, 0, 100, 100, kRed);
    Node* tips = engine_->SceneRoot().CreateChild("Tips");
    auto* canvas = tips->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(10);
    Panel(tips, "Toast", 10, 10, 30, 30, kBlue);
    Panel(canvas_, "Window", 50, 50, 30, 30, kGreen);
    const ImageRGBA whole = engine_->RenderToImage(kWidth, kHeight, {0, 0, 0, 1});
    const PixelCase withAll[] = {{20, 20, {0, 0, 255}}, {60, 60, {0, 255, 0}}, {90, 5, {255, 0, 0}}};
    EXPECT_PIXELS(whole, withAll);
    const ImageRGBA alone = engine_->RenderToImage(kWidth, kHeight, {0, 0, 0, 1}, *room);
    // The pixels of the toast and the window now show the floor they covered. The one at 150, 50
    // lies beyond the floor and shows the background colour passed in.
    const PixelCase roomOnly[] = {
        {20, 20, {255, 0, 0}}, {60, 60, {255, 0, 0}}, {90, 5, {255, 0, 0}}, {150, 50, kBlack}};
    EXPECT_PIXELS(alone, roomOnly);
}

TEST_F(RenderTest, RenderToImageAtAnotherSize) {
    Panel(canvas_, "Back", 0, 0, 0, 0, kRed)->node()->SetStretch();
    Node* corner = canvas_->CreateChild("Corner");
    // Anchors and pivot at 1, 1 hold the square to the top right corner. In an image 100 wide it
    // covers x 90 to 99 and y 0 to 9, still 10 pixels large: the canvas is laid out for the
    // image's size, not drawn at screen size and shrunk.
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({10, 10});
    corner->AddComponent<engine::Image>()->SetColor(kBlue);

    const ImageRGBA small = engine_->RenderToImage(100, 50);
    ASSERT_EQ(small.width, 100);
    ASSERT_EQ(small.height, 50);
    const PixelCase smallCases[] = {
        {95, 5, {0, 0, 255}}, {85, 5, {255, 0, 0}}, {0, 49, {255, 0, 0}}, {95, 15, {255, 0, 0}}};
    EXPECT_PIXELS(small, smallCases);

    // Afterwards the screen is drawn as before.
    EXPECT_EQ(canvas_->Size(), (engine::Vec2{kWidth, kHeight}));
    const ImageRGBA shot = engine_->Capture();
    ASSERT_EQ(shot.width, kWidth);
    // On the 200 pixel wide screen the square is back at x 190 to 199, and x 95, blue in the small
    // image, is red.
    const PixelCase screenCases[] = {{195, 5, {0, 0, 255}}, {95, 5, {255, 0, 0}}};
    EXPECT_PIXELS(shot, screenCases);
}

// Whether any pixel of the band of rows [y0, y1) is lit.
bool Inked(const ImageRGBA& img, int y0, int y1) {
    // Looks at the red channel alone, which light text raises and the green sprite does not. Row
    // y1 is left out, and the caller must keep the band inside the image.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.At(x, y)[0] > 128) return true;
    return false;
}

TEST_F(RenderTest, TexturesSurviveAScreenResize) {
    auto* image = Panel(canvas_, "Sprite", 0, 0, 50, 50);
    image->SetSprite(Solid(kGreen));
    auto* label = Box(canvas_, "Label", 0, 60, 120, 50)->AddComponent<engine::Text>();
    label->SetFontSize(40);
    label->SetText("HH");
    ImageRGBA shot = engine_->Capture();
    EXPECT_EQ(At(shot, 25, 25), (Rgb{0, 255, 0}));
    EXPECT_TRUE(Inked(shot, 60, 110));
    // The headless renderer is made anew at the new size; textures upload again.
    for (int round = 0; round < 2; ++round) {
        // The height differs between the rounds, 240 and then 241, so that each round is a real
        // change of size. The label's text changes too, so new text has to be drawn at the new
        // size as well.
        engine_->SetScreenSize(120, 240 + round);
        label->SetText(round ? "HHH" : "H");
        shot = engine_->Capture();
        EXPECT_EQ(At(shot, 25, 25), (Rgb{0, 255, 0}));
        EXPECT_TRUE(Inked(shot, 60, 110));
    }
    EXPECT_TRUE(log_.Errors().empty());
}

// The software renderer keeps a scaled, blended copy stretched instead of letting SDL stretch it
// through a surface of its own on every draw: what shows must be what SDL draws from the same
// vertices, frame after frame, after the texture's pixels change, and where the copy is clipped
// or mirrored (SDL draws those itself).
TEST_F(RenderTest, ScaledBlendedCopiesDrawWhatSdlDraws) {
    // The comparison concerns the software renderer's own copying, so the test stops if another
    // renderer is in use.
    engine::Renderer* r = engine::Renderer::Current();
    ASSERT_TRUE(r && r->IsSoftware());
    // Each seventh pixel is fully transparent and the others run through many alpha values, so
    // blending is tried at many strengths. Sums above 255 wrap in the cast: 20 + 3 × 79 = 257
    // becomes 1. The shade changes red and blue, which lets the test tell the first picture from
    // the one that replaces it.
    const auto picture = [](int shade) {
        ImageRGBA img{80, 70, {}};
        for (int i = 0; i < 80 * 70; ++i)
            img.rgba.insert(img.rgba.end(), {uint8_t(shade + 3 * (i % 80)), uint8_t(i / 80 * 3),
                                             uint8_t(250 - shade), uint8_t(i % 7 == 0 ? 0 : (i * 37) % 256)});
        return img;
    };
    auto texture = engine::Texture::FromImage(picture(20));
    const Color backdrop{0.3f, 0.5f, 0.2f, 1};
    struct Case {
        const char* what;
        float x0, y0, x1, y1;  // on screen, y down
        engine::Vec2 uv0, uv1;
        Color tint;
        bool clip;
    };
    const Case cases[] = {
        {"enlarged", 5, 5, 105, 95, {0, 0}, {1, 1}, {1, 1, 1, 1}, false},
        {"shrunk, tinted and faded", 110, 5, 180, 65, {0, 0}, {1, 1}, {1, 0.5f, 0.8f, 0.6f}, false},
        {"part of the texture",
         110,
         100,
         180,
         164,
         {2 / 80.f, 3 / 70.f},
         {77 / 80.f, 69 / 70.f},
         {1, 1, 1, 1},
         false},
        {"clipped", 5, 110, 100, 200, {0, 0}, {1, 1}, {1, 1, 1, 1}, true},
        {"off the edge", 150, 200, 230, 270, {0, 0}, {1, 1}, {1, 1, 1, 1}, false},
        {"mirrored", 10, 220, 100, 300, {1, 0}, {0, 1}, {1, 1, 1, 1}, false},
    };
    const float h = static_cast<float>(r->Height());
    // The case called off the edge reaches from x 150 to 230 and needs the screen to end at 200.
    ASSERT_EQ(r->Width(), 200);
    const auto ours = [&] {
        r->Begin(backdrop);
        for (const Case& c : cases) {
            // The renderer's y runs upwards, so the rectangle starts at its lower edge: h - 170 up
            // to h - 130 is rows 130 to 169 counted from the top, the same area as the SDL clip
            // below.
            r->SetClip(c.clip ? std::optional<engine::Rect>(engine::Rect{20, h - 170, 40, 40})
                              : std::nullopt);
            // Lower left, upper left, upper right, lower right, with the table's downward y turned
            // round by subtracting it from the height.
            const engine::Vec2 corners[4] = {
                {c.x0, h - c.y1}, {c.x0, h - c.y0}, {c.x1, h - c.y0}, {c.x1, h - c.y1}};
            r->DrawQuad(texture.get(), corners, c.uv0, c.uv1, c.tint);
        }
        return r->ReadPixels();
    };
    const auto sdls = [&] {
        r->Begin(backdrop);
        SDL_Renderer* native = r->Native();
        for (const Case& c : cases) {
            if (c.clip) {
                const SDL_Rect clip{20, 130, 40, 40};
                SDL_RenderSetClipRect(native, &clip);
            } else {
                SDL_RenderSetClipRect(native, nullptr);
            }
            // Rounds to the nearest byte, so 0.5 becomes 128. The comparison is exact, so a tint
            // one step off would already fail it.
            const auto c8 = [](float v) { return static_cast<Uint8>(v * 255.f + 0.5f); };
            const SDL_Color col{c8(c.tint.r), c8(c.tint.g), c8(c.tint.b), c8(c.tint.a)};
            const SDL_Vertex v[4] = {{{c.x0, c.y0}, col, {c.uv0.x, c.uv0.y}},
                                     {{c.x1, c.y0}, col, {c.uv1.x, c.uv0.y}},
                                     {{c.x1, c.y1}, col, {c.uv1.x, c.uv1.y}},
                                     {{c.x0, c.y1}, col, {c.uv0.x, c.uv1.y}}};
            // Two triangles that share the diagonal from the upper left to the lower right corner.
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(native, texture->Native(), v, 4, indices, 6);
        }
        SDL_RenderSetClipRect(native, nullptr);
        return r->ReadPixels();
    };
    // Goes through each case's rectangle first, with a margin of one pixel to catch spilling, so
    // that a failure names the case and the pixel. The comparison of whole images at the end
    // covers everything between them.
    const auto check = [&](const ImageRGBA& got, const ImageRGBA& expected, const char* when) {
        ASSERT_EQ(got.rgba.size(), expected.rgba.size());
        for (const Case& c : cases)
            for (int y = static_cast<int>(c.y0) - 1; y <= static_cast<int>(c.y1); ++y)
                for (int x = static_cast<int>(c.x0) - 1; x <= static_cast<int>(c.x1); ++x) {
                    if (x < 0 || y < 0 || x >= got.width || y >= got.height) continue;
                    ASSERT_EQ(0, std::memcmp(got.At(x, y), expected.At(x, y), 4))
                        << c.what << ", " << when << ", pixel " << x << ", " << y;
                }
        EXPECT_TRUE(got.rgba == expected.rgba) << when;
    };
    const ImageRGBA before = sdls();
    // Drawn twice with nothing changed, since a kept copy can serve from the second frame on and
    // must give the same bytes as the first drawing.
    check(ours(), before, "first frame");
    check(ours(), before, "next frame");
    // Same texture object, new pixels: copies stretched from the old ones must not be shown any
    // more.
    texture->Update(picture(90));
    const ImageRGBA changed = ours();  // the frame right after the copies were kept
    check(changed, sdls(), "after the pixels changed");
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(RenderTest, PngRoundTrip) {
    // Alphas such as 40, 80 and 128 sit beside their colours and must come back byte for byte, so
    // saving and loading may not multiply colour by alpha.
    ImageRGBA img{3, 2, {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,  //
                         10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 255}};
    const std::filesystem::path path = testsupport::TempFilePath("ws-png.png");
    ASSERT_TRUE(img.SavePng(path.string()));
    const ImageRGBA back = ImageRGBA::LoadPng(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, img.rgba);

    const auto bytes = img.EncodePng();
    // A PNG file opens with a signature of 8 bytes, so a real one is longer; the check also
    // protects the reading of the first four below.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "\x89PNG");

    // Failures are reported by value, an empty image from loading and false from saving, and leave
    // an error in the log.
    EXPECT_TRUE(ImageRGBA::LoadPng("/nonexistent/none.png").Empty());
    EXPECT_FALSE(ImageRGBA{}.SavePng(path.string()));
    EXPECT_FALSE(log_.Errors().empty());
}

TEST(HalfSizeSamplingTest, OnlyExactHalvesBetweenTheTexelsThatPairUpSampleTheSame) {
    struct Case {
        const char* what;
        engine::Vec2 screenAt, texelAt, pixelsPerTexel;
        bool same;
    };
    // Two texels share each pixel at half size. The result is the same when the screen position is
    // whole, the texel even and the scale 0.5 or -0.5, on both axes. From texel 2 at pixel -90,
    // texels 2 and 3 fall into one pixel; starting from texel 1 would pair 1 with 2 instead.
    const Case cases[] = {
        // A page's background from texel 2, at half size from a whole pixel off screen.
        {"background at whole pixels", {-90, 0}, {2, 2}, {0.5f, 0.5f}, true},
        {"mirrored", {630, 960}, {2, 2}, {-0.5f, -0.5f}, true},
        {"an odd texel at a pixel's edge", {0, 0}, {1, 2}, {0.5f, 0.5f}, false},
        {"half a pixel off", {10.5f, 0}, {2, 2}, {0.5f, 0.5f}, false},
        {"a little more than half", {0, 0}, {2, 2}, {0.6f, 0.5f}, false},
        {"less than half", {0, 0}, {2, 2}, {0.25f, 0.25f}, false},
        {"whole size", {0, 0}, {2, 2}, {1, 1}, false},
        {"off in y only", {0, 0.5f}, {2, 2}, {0.5f, 0.5f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::HalfSizeSamplesTheSame(c.screenAt, c.texelAt, c.pixelsPerTexel), c.same) << c.what;
}

}  // namespace
