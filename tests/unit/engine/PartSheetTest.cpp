#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

    void SetUp() override {
        HeadlessScene::SetUp();
        root_ = testsupport::FreshTempFolder("ws-parts");
        fs::create_directories(root_ / "Atlas/Parts_parts");
        previousRoot_ = engine::Resources::Root();
        engine::Resources::SetRoot(root_.string());
        const int pageW = 100, pageH = 30;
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
