#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "engine/AtlasIndex.h"
#include "engine/PartSheet.h"
#include "engine/PixelMemory.h"
#include "engine/PixelPage.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/SpriteAtlas.h"
#include "support/TempFolder.h"

namespace {

using engine::PartSheet;
namespace fs = std::filesystem;

constexpr const char* kAtlas = "Atlas/Parts";
constexpr int kPad = 2;

// A resources folder with one atlas built with parts: "a" (12 x 20), "b" (30 x 8) and "c" (9 x 9)
// side by side on a page 100 pixels wide, each framed by a copy of its edge as the pipeline
// writes it; "c" has no part file and "d" a damaged one.
class PartSheetTest : public enginetest::HeadlessScene {
protected:
    struct Piece {
        const char* name;
        int x, w, h;
        uint8_t r, g, b;
    };
    static constexpr Piece kPieces[] = {{"a", 0, 12, 20, 250, 10, 10},
                                        {"b", 20, 30, 8, 10, 240, 20},
                                        {"c", 60, 9, 9, 20, 20, 230},
                                        {"d", 80, 5, 5, 200, 200, 0}};

    struct Tinted {
        const char* name;
        int x, w, h, ox, oy;
    };
    static constexpr Tinted kTinted[] = {{"f", 90, 20, 18, 2, 6}, {"o", 120, 16, 20, 10, 1}};

    void SetUp() override {
        HeadlessScene::SetUp();
        root_ = testsupport::FreshTempFolder("ws-parts");
        fs::create_directories(root_ / "Atlas/Parts_parts");
        previousRoot_ = engine::Resources::Root();
        engine::Resources::SetRoot(root_.string());
        const int pageW = 160, pageH = 30;
        std::vector<uint8_t> page(static_cast<size_t>(pageW) * pageH * 4, 0);
        engine::AtlasIndex index;
        index.pages = {"Parts_0.pxz"};
        for (const Piece& p : kPieces) {
            const int pw = p.w + 2 * kPad, ph = p.h + 2 * kPad;
            std::vector<uint8_t> part;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    // A gradient, so a picture sampled from the wrong place shows.
                    const uint8_t shade = static_cast<uint8_t>(std::clamp(x - kPad, 0, p.w - 1) * 200 / p.w);
                    const uint8_t px[4] = {p.r, p.g, static_cast<uint8_t>(p.b ^ shade), 255};
                    part.insert(part.end(), px, px + 4);
                    std::copy(px, px + 4, &page[(static_cast<size_t>(y) * pageW + p.x + x) * 4]);
                }
            if (std::string(p.name) != "c") {
                std::string bytes = engine::PixelPage::EncodeRGBA(part.data(), pw, ph);
                if (std::string(p.name) == "d") bytes.resize(bytes.size() / 2);
                Write(engine::AtlasIndex::PartFile(kAtlas, p.name), bytes);
            }
            engine::AtlasSpriteInfo info;
            info.name = p.name;
            info.x = p.x + kPad;
            info.y = kPad;
            info.w = p.w;
            info.h = p.h;
            info.ow = p.w + 6;
            info.oh = p.h + 4;
            info.ox = 3;
            info.oy = 1;
            index.sprites.emplace(p.name, info);
        }
        // A recolourable item's two pictures on one 30 x 26 canvas, in boxes of their own: "f", its
        // fill in greys with soft edges, and "o", what is drawn over it, half see-through and clear
        // in places.
        for (const Tinted& t : kTinted) {
            const int pw = t.w + 2 * kPad, ph = t.h + 2 * kPad;
            std::vector<uint8_t> part;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    const int ix = std::clamp(x - kPad, 0, t.w - 1), iy = std::clamp(y - kPad, 0, t.h - 1);
                    const bool fill = std::string(t.name) == "f";
                    const uint8_t px[4] = {
                        static_cast<uint8_t>(fill ? 255 - ix * 6 : 40),
                        static_cast<uint8_t>(fill ? 255 - ix * 6 : 200),
                        static_cast<uint8_t>(fill ? 255 - ix * 6 : 90),
                        static_cast<uint8_t>(fill ? 255 - iy * 9 : ((ix + iy) % 3 == 0 ? 0 : 60 + ix * 12))};
                    part.insert(part.end(), px, px + 4);
                    std::copy(px, px + 4, &page[(static_cast<size_t>(y) * pageW + t.x + x) * 4]);
                }
            Write(engine::AtlasIndex::PartFile(kAtlas, t.name),
                  engine::PixelPage::EncodeRGBA(part.data(), pw, ph));
            engine::AtlasSpriteInfo info;
            info.name = t.name;
            info.x = t.x + kPad;
            info.y = kPad;
            info.w = t.w;
            info.h = t.h;
            info.ow = 30;
            info.oh = 26;
            info.ox = t.ox;
            info.oy = t.oy;
            index.sprites.emplace(t.name, info);
        }
        Write("Atlas/Parts_0.pxz", engine::PixelPage::EncodeRGBA(page.data(), pageW, pageH));
        Write(std::string(kAtlas) + ".atlas.json", index.ToJson());
    }
    void TearDown() override {
        HeadlessScene::TearDown();
        engine::Resources::SetRoot(previousRoot_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Write(const std::string& rel, const std::string& bytes) {
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }

    // The sprite drawn at its native size in the top left corner, read back.
    engine::ImageRGBA Drawn(const std::shared_ptr<engine::Sprite>& sprite) {
        auto* image = Panel(canvas_, "Shown", 10, 10, 1, 1);
        image->SetSprite(sprite);
        image->SetNativeSize();
        engine::ImageRGBA shot = engine_->Capture();
        engine::Node::DestroyImmediate(image->node());
        return shot;
    }

    fs::path root_;
    std::string previousRoot_;
};

TEST_F(PartSheetTest, PartsShareOnePageAndDrawAsTheAtlasDoes) {
    const auto atlas = engine::SpriteAtlas::Get(kAtlas);
    ASSERT_NE(atlas, nullptr);
    PartSheet::Prefetch(kAtlas, {"b", "x-not-in-the-atlas"});
    auto a = PartSheet::Get(kAtlas, "a");
    auto b = PartSheet::Get(kAtlas, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->texture, b->texture);
    EXPECT_EQ(PartSheet::PageCount(), 1u);
    EXPECT_EQ(PartSheet::Get(kAtlas, "a"), a) << "a held sprite is handed out again";
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const auto part = PartSheet::Get(kAtlas, name);
        const auto own = atlas->GetSprite(name);
        EXPECT_EQ(part->originalSize.x, own->originalSize.x);
        EXPECT_EQ(part->trimOffset.y, own->trimOffset.y);
        EXPECT_EQ(part->region.width, own->region.width);
        const engine::ImageRGBA fromPart = Drawn(part), fromAtlas = Drawn(own);
        EXPECT_EQ(fromPart.rgba, fromAtlas.rgba);
    }
    EXPECT_TRUE(log_.Errors().empty());
    a.reset();
    b.reset();
    EXPECT_EQ(PartSheet::PageCount(), 0u) << "a page nothing holds is released";
}

// The headless renderer is the software one: prefetching with no page up readies the new page's
// pixels on a worker, and making the page takes them. A block of another size is left alone.
TEST_F(PartSheetTest, APrefetchReadiesThePagesMemoryAndThePageTakesIt) {
    ASSERT_EQ(PartSheet::PageCount(), 0u);
    PartSheet::Prefetch(kAtlas, {"a", "b"});
    ASSERT_EQ(engine::LargeBlocksWaiting(), 1u);
    auto a = PartSheet::Get(kAtlas, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(engine::LargeBlocksWaiting(), 0u) << "the page was made in the readied memory";
    EXPECT_EQ(Drawn(a).rgba, Drawn(engine::SpriteAtlas::Get(kAtlas)->GetSprite("a")).rgba);

    // Blocks of two sizes: each request takes the one of its size, a request of neither takes none.
    const size_t small = size_t{6} << 20, large = size_t{9} << 20;
    engine::PrepareLargeBlock(small);
    engine::PrepareLargeBlock(large);
    ASSERT_EQ(engine::LargeBlocksWaiting(), 2u);
    void* other = SDL_malloc(small * 3);
    EXPECT_EQ(engine::LargeBlocksWaiting(), 2u) << "a request of another size is not given a block";
    void* big = SDL_malloc(large + 100);
    void* fits = SDL_malloc(small + 100);
    EXPECT_EQ(engine::LargeBlocksWaiting(), 0u);
    ASSERT_TRUE(other && big && fits);
    static_cast<char*>(fits)[small + 99] = 1;  // the whole request is usable
    static_cast<char*>(big)[large + 99] = 1;
    EXPECT_NE(big, fits);
    for (void* p : {other, big, fits}) SDL_free(p);
}

TEST_F(PartSheetTest, APageOutlivesItsRenderer) {
    const auto a = PartSheet::Get(kAtlas, "a");
    ASSERT_NE(a, nullptr);
    const engine::ImageRGBA before = Drawn(a);
    const uint64_t generation = engine_->Render().Generation();
    engine_->SetScreenSize(kWidth, kHeight + 10);  // a new renderer: the page is made and filled again
    engine_->SetScreenSize(kWidth, kHeight);
    ASSERT_NE(engine_->Render().Generation(), generation);
    EXPECT_EQ(Drawn(a).rgba, before.rgba);
    EXPECT_EQ(PartSheet::Get(kAtlas, "a"), a);
}

// A recolourable item made up in its colour as one picture draws as its two layers do: the fill
// tinted, the overlay over it. It is made only ahead, from a prefetch: a colour picked on screen
// shows as the two layers, and the page does not fill up with pictures of every colour tried.
TEST_F(PartSheetTest, ATintedPictureDrawsAsItsTwoLayersAndIsMadeOnlyAhead) {
    const auto pink = engine::Color::FromRGBA8(0xFF, 0x8F, 0xB8);
    const PartSheet::Tinted parts{"f", "o", pink};
    EXPECT_EQ(PartSheet::GetTinted(kAtlas, parts), nullptr) << "not made on the spot";
    PartSheet::Prefetch(kAtlas, {}, {parts, {"f", "no-such-part", pink}});
    const auto one = PartSheet::GetTinted(kAtlas, parts);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(PartSheet::GetTinted(kAtlas, parts), one) << "held, it is handed out again";
    EXPECT_EQ(PartSheet::GetTinted(kAtlas, {"f", "o", engine::Color::FromRGBA8(0x20, 0x40, 0x60)}), nullptr);
    EXPECT_EQ(PartSheet::GetTinted(kAtlas, {"f", "no-such-part", pink}), nullptr);

    // The two layers as the composer draws them, at the same place.
    auto* fill = Panel(canvas_, "Fill", 10, 10, 1, 1, pink);
    fill->SetSprite(PartSheet::Get(kAtlas, "f"));
    fill->SetNativeSize();
    auto* over = Panel(canvas_, "Over", 10, 10, 1, 1);
    over->SetSprite(PartSheet::Get(kAtlas, "o"));
    over->SetNativeSize();
    const engine::ImageRGBA layers = engine_->Capture();
    engine::Node::DestroyImmediate(fill->node());
    engine::Node::DestroyImmediate(over->node());
    const engine::ImageRGBA picture = Drawn(one);
    ASSERT_EQ(picture.rgba.size(), layers.rgba.size());
    int worst = 0;
    for (size_t i = 0; i < picture.rgba.size(); ++i)
        worst = std::max(worst, std::abs(picture.rgba[i] - layers.rgba[i]));
    EXPECT_LE(worst, 2) << "the same pixels, within the blending's rounding";
    EXPECT_NE(picture.rgba, Drawn(PartSheet::Get(kAtlas, "f")).rgba) << "it is not the fill alone";
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(PartSheetTest, MissingOrDamagedPartsLeaveTheAtlasToDrawIt) {
    EXPECT_EQ(PartSheet::Get(kAtlas, "c"), nullptr);  // no part file: quietly the atlas's
    EXPECT_TRUE(log_.Errors().empty());
    EXPECT_EQ(PartSheet::Get(kAtlas, "no-such-sprite"), nullptr);
    EXPECT_EQ(PartSheet::Get("Atlas/Nothing", "a"), nullptr);
    EXPECT_EQ(PartSheet::Get(kAtlas, "d"), nullptr);
    ASSERT_EQ(log_.Errors().size(), 1u);
    EXPECT_NE(log_.Errors()[0].find("Parts_parts/d.pxz"), std::string::npos) << log_.Errors()[0];
}

}  // namespace
