// Resources read the way they are read inside an Android package: through SDL streams, here made
// from memory, under a root that exists on no file system.
#include <gtest/gtest.h>

#include "data/TableManager.h"
#include "engine/AtlasIndex.h"
#include "engine/PixelPage.h"
#include "engine/Resources.h"
#include "engine/SpriteAtlas.h"
#include "engine/Template.h"
#include "engine/Texture.h"
#include "unit/engine/HeadlessScene.h"

namespace {

constexpr const char* kRoot = "/nowhere/packed-res";

// Puts a memory source in front of the resource loader on top of a headless scene. Tests fill
// files_ through Add, and the loaders find the entries under kRoot.
class ResourcesFromMemoryTest : public enginetest::HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        // The old root is remembered before it is replaced, for TearDown to put back.
        oldRoot_ = engine::Resources::Root();
        engine::Resources::SetRoot(kRoot);
        // The caches outlive a test; anything loaded earlier from disk would answer in place of
        // the memory source.
        engine::Template::ClearCache();
        engine::SpriteAtlas::ClearCache();
        files_ = std::make_shared<engine::Resources::MemorySource>();
        // The source is shared, not handed over, so files added afterwards are found too.
        engine::Resources::SetSource(files_);
    }
    void TearDown() override {
        // Source and root go back before the caches are cleared, so no later load can still reach
        // the memory files.
        engine::Resources::SetSource(nullptr);
        engine::Resources::SetRoot(oldRoot_);
        engine::Template::ClearCache();
        engine::SpriteAtlas::ClearCache();
        HeadlessScene::TearDown();
    }
    void Add(const std::string& relative, std::string bytes) {
        // The source is keyed by full path, so the root is put in front just as the loader does.
        files_->Add(std::string(kRoot) + "/" + relative, std::move(bytes));
    }
    // A 2 × 1 page, red then blue, and its index naming each pixel as a sprite.
    void AddAtlas() {
        // Four bytes per pixel, so eight for the page.
        const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
        Add("Atlas/Mem/pics_0.wspx", engine::PixelPage::EncodeRGBA(rgba, 2, 1));
        engine::AtlasIndex index;
        index.pages = {"pics_0.wspx"};
        index.sprites["red"] = {"red", 0, 0, 0, 1, 1, 1, 1, 0, 0};
        // Differs from red in its position: one pixel to the right on the same page.
        index.sprites["blue"] = {"blue", 0, 1, 0, 1, 1, 1, 1, 0, 0};
        Add("Atlas/Mem/pics.atlas.json", index.ToJson());
    }

    std::string oldRoot_;
    std::shared_ptr<engine::Resources::MemorySource> files_;
};

TEST_F(ResourcesFromMemoryTest, ATableATemplateAndAnAtlasPageLoadFromMemoryStreams) {
    // The comma after the last record would break a strict JSON parser; the table reader takes the
    // records line by line.
    Add("Table/colors.json", "[\n{\"ID\":3,\"stringID\":\"rose\"},\n{\"ID\":8,\"stringID\":\"sky\"},\n]");
    // The anchors split the panel at 0.5 and size 0 adds nothing, so each image fills exactly one
    // half.
    Add("Panel/Swatch.json", R"({"name": "Swatch", "rect": {"stretch": true},
        "children": [{"name": "Left", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "size": [0, 0]},
                      "components": [{"type": "Image", "sprite": "Atlas/Mem/pics#red"}]},
                     {"name": "Right", "rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "size": [0, 0]},
                      "components": [{"type": "Image", "sprite": "Atlas/Mem/pics#blue"}]}]})");
    AddAtlas();

    std::map<int, JsonBase> table;
    TableManager::Instance().LoadTable("Table/colors", table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(8).stringID, "sky");

    auto tpl = engine::Template::Load("Panel/Swatch");
    ASSERT_TRUE(tpl);
    tpl->Instantiate(canvas_);
    // One frame has to run before the capture for the new nodes to be laid out and drawn.
    Frames(1);
    const engine::ImageRGBA shot = engine_->Capture();
    ASSERT_FALSE(shot.Empty());
    // Sampled in the middle of each half, well away from the seam where filtering could blend red
    // and blue.
    const uint8_t* left = shot.At(kWidth / 4, kHeight / 2);
    const uint8_t* right = shot.At(kWidth * 3 / 4, kHeight / 2);
    EXPECT_EQ((std::array<int, 3>{left[0], left[1], left[2]}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{right[0], right[1], right[2]}), (std::array<int, 3>{0, 0, 255}));
    // The message is evaluated only if the check fails, and then front() has an element to return.
    EXPECT_TRUE(log_.Errors().empty()) << log_.Errors().front();
}

TEST_F(ResourcesFromMemoryTest, WhatTheSourceLacksIsMissingNotReadFromDisk) {
    // The same names exist in the built resources folder; with a memory source in front they
    // must not leak through from there.
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    EXPECT_FALSE(engine::Resources::Find("Table/global"));
    EXPECT_FALSE(engine::Resources::LoadText("Panel/StartPanel"));
    // A missing table raises, whereas the other loaders in this test return nothing.
    EXPECT_THROW(table_detail::LoadTableText("Table/global"), TableError);
    EXPECT_FALSE(engine::SpriteAtlas::Load("Atlas/Static/launch"));

    // An atlas whose page is missing loads as nothing, with the page named.
    engine::Resources::SetRoot(kRoot);
    AddAtlas();
    // A fresh source takes the place of the filled one, so the index exists but the page it names
    // does not.
    files_ = std::make_shared<engine::Resources::MemorySource>();
    engine::AtlasIndex index;
    index.pages = {"gone_0.wspx"};
    files_->Add(std::string(kRoot) + "/Atlas/Mem/pics.atlas.json", index.ToJson());
    engine::Resources::SetSource(files_);
    EXPECT_FALSE(engine::SpriteAtlas::Load("Atlas/Mem/pics"));
    bool named = false;
    // Looks through all errors, since others may be logged besides the one naming the page.
    for (const auto& e : log_.Errors()) named = named || e.find("gone_0.wspx") != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
