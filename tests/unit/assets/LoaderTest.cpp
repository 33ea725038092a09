/*
 * Drives three asset loaders through one shared table of requests and checks where each request is
 * looked up, what comes back and what happens on a miss. The fixture points the resource root at a
 * fresh temporary folder, installs test category folders and clears the shared atlas cache; a test
 * then writes small PNG, atlas or template files there and asks a loader for them. Several tests
 * concern state that outlives a call: the atlas loader's own AtlasDict, the shared SpriteAtlas
 * cache and the live texture count. The last test leaves the fixture and runs the loaders on the
 * shipped art.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "assets/AtlasLoader.h"
#include "assets/EditorLoader.h"
#include "assets/ResourcesLoader.h"
#include "data/CommonData.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SpriteAtlas.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Category folders as the path tables give them; the loaders must use these, not their own idea.
void SetFolders() {
    // The reset drops entries left by an earlier test. The keys are the category numbers used in
    // the Ops rows: 2, 4 and 16 are FrontHair, Eye and Package, while room keys 2 and 3 are Bg and
    // Decorate.
    CommonData::ResetInstance();
    auto& d = CommonData::Instance();
    d.DressPath[2].path = "hairF";
    d.DressPath[4].path = "eyes";
    d.DressPath[16].path = "bags";
    d.RoomPath[2].path = "walls";
    d.RoomPath[3].path = "deco";
}

// One request with the answer expected from each loader. Since call takes an ILoader&, the same
// row runs against all three, and a test reads only the columns of the loader it covers.
struct Op {
    const char* what;
    std::function<SpritePtr(ILoader&)> call;
    const char* atlas;   // atlas loader: the atlas addressed
    const char* sprite;  // and the sprite name asked of it
    const char* file;    // one-image loader: the resource path (without .png)
    const char* editor;  // authoring-tree loader: the file path
};

// Built on the first call and kept, so the reference stays valid in range loops. Worn images share
// one atlas whatever their category, while thumbnails have one per category folder. Suffixes
// belong to the sprite name: a hand line for 16003 is asked for as "16003line".
const std::vector<Op>& Ops() {
    static const std::vector<Op> ops = {
        {"dress thumb", [](ILoader& l) { return l.LoadDressThumbSprite(BigEquipType::Eye, 4001); },
         "Atlas/Sources/Dress/thumb/eyes", "4001", "UI/Sources/Dress/eyes/thumb/4001",
         "Assets/Frillo/GameAssets/DynamiceUI/Sources/Dress/eyes/thumb/4001.png"},
        {"worn image", [](ILoader& l) { return l.LoadImgSprite(BigEquipType::FrontHair, 2001); },
         "Atlas/Sources/Dress/img/DressImg", "2001", "UI/Sources/Dress/hairF/img/2001",
         "Assets/Frillo/GameAssets/DynamiceUI/Sources/Dress/hairF/img/2001.png"},
        {"hand line", [](ILoader& l) { return l.LoadhandImgSprite(BigEquipType::Package, 16003); },
         "Atlas/Sources/Dress/img/DressImg", "16003line", "UI/Sources/Dress/bags/img/16003line",
         "Assets/Frillo/GameAssets/DynamiceUI/Sources/Dress/bags/img/16003line.png"},
        {"hair light", [](ILoader& l) { return l.LoadHairLightSprite(BigEquipType::FrontHair, 123); },
         "Atlas/Sources/Dress/img/DressImg", "123light", "UI/Sources/Dress/hairF/img/123light",
         "Assets/Frillo/GameAssets/DynamiceUI/Sources/Dress/hairF/img/123light.png"},
        {"dress common", [](ILoader& l) { return l.LoadDressCommonSprite("btn_save"); },
         "Atlas/Static/dresscommon", "btn_save", "UI/Static/dresscommon/btn_save",
         "Assets/Frillo/GameAssets/DynamiceUI/Static/dresscommon/btn_save.png"},
        {"room common", [](ILoader& l) { return l.LoadRoomCommonSprite("tab_bg"); },
         "Atlas/Static/roomcommon", "tab_bg", "UI/Static/roomcommon/tab_bg",
         "Assets/Frillo/GameAssets/DynamiceUI/Static/roomcommon/tab_bg.png"},
        {"room thumb", [](ILoader& l) { return l.LoadRoomThumbSprite(RoomMoveType::Decorate, 30002); },
         "Atlas/Sources/Background/thumb/deco", "30002", "UI/Sources/Background/deco/thumb/30002",
         "Assets/Frillo/GameAssets/DynamiceUI/Sources/Background/deco/thumb/30002.png"},
        {"room image", [](ILoader& l) { return l.LoadRoomImgSprite(RoomMoveType::Bg, 20001); },
         "Atlas/Sources/Background/img/roomimg", "20001", "UI/Sources/Background/walls/img/20001",
         "Assets/Frillo/GameAssets/DynamiceUI/Sources/Background/walls/img/20001.png"},
        {"book", [](ILoader& l) { return l.LoadBookSprite(7); }, "Atlas/Sources/Suit/book", "7",
         "UI/Sources/Suit/book/7", "Assets/Frillo/GameAssets/DynamiceUI/Sources/Suit/book/7.png"},
    };
    return ops;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::FreshTempFolder("loaders");
        engine::Resources::SetRoot(root.string());
        // This cache is static, so without clearing it an atlas or a recorded miss from an earlier
        // test could answer instead of the new folder.
        engine::SpriteAtlas::ClearCache();
        SetFolders();
    }
    void TearDown() override {
        fs::remove_all(root);
        CommonData::ResetInstance();
        // A test may install a sink that captures its own locals by reference; it has to go before
        // anything logs again.
        engine::Log::SetSink({});
    }
    // Writes a PNG with every byte 200; rel includes the extension. A failed ASSERT here records
    // the failure but returns only from this helper, so the calling test goes on.
    void Png(const std::string& rel, int w = 4, int h = 3) {
        fs::create_directories((root / rel).parent_path());
        engine::ImageRGBA img{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 200)};
        ASSERT_TRUE(img.SavePng((root / rel).string()));
    }
    // An atlas holding exactly the sprite names given.
    void Atlas(const std::string& path, const std::vector<std::string>& names) {
        // path carries no suffix: "Atlas/Sources/Suit/book" yields book_0.png and book.atlas.json
        // side by side, and the JSON names the page by file name alone.
        Png(path + "_0.png", 8, 8);
        std::string json = "{\"pages\":[\"" + fs::path(path).filename().string() + "_0.png\"],\"sprites\":{";
        // The comma goes before every entry but the first, so an empty list still gives valid
        // JSON. Names are inserted unescaped and must hold no quotes or backslashes. All sprites
        // share one rectangle, so only the name tells them apart.
        for (size_t i = 0; i < names.size(); ++i)
            json += (i ? "," : "") + std::string("\"") + names[i] +
                    "\":{\"page\":0,\"x\":0,\"y\":0,\"w\":4,\"h\":4,\"ow\":6,\"oh\":6,\"ox\":1,\"oy\":1}";
        json += "}}";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a loader reads it.
        std::ofstream(root / (path + ".atlas.json")) << json;
    }
    fs::path root;
};

TEST_F(LoaderTest, AtlasLoaderAddressesTheAtlasAndSpriteOfEachOperation) {
    for (const Op& op : Ops()) {
        Atlas(op.atlas, {op.sprite});
        // Three rows use the DressImg atlas, each time rewritten with a single sprite. A loader
        // kept across rows would answer from its AtlasDict and lack the next name.
        AtlasLoader loader;
        SpritePtr s = op.call(loader);
        ASSERT_TRUE(s) << op.what;
        EXPECT_EQ(s->name, op.sprite) << op.what;
        EXPECT_EQ(loader.AtlasDict.count(op.atlas), 1u) << op.what;
        fs::remove_all(root / "Atlas");
    }
}

TEST_F(LoaderTest, AtlasLoaderIgnoresTheCategoryForWornImagesAndCachesAtlases) {
    Atlas("Atlas/Sources/Dress/img/DressImg", {"2001", "2001light", "17001_2"});
    AtlasLoader loader;
    SpritePtr a = loader.LoadImgSprite(BigEquipType::FrontHair, 2001);
    SpritePtr b = loader.LoadImgSprite(BigEquipType::Body, 2001);
    EXPECT_EQ(a, b);
    EXPECT_EQ(loader.LoadFrameImgSprite(BigEquipType::Wing, "17001_2")->name, "17001_2");
    // A missing sprite in a loaded atlas gives null; a missing atlas throws instead, as a later
    // test shows.
    EXPECT_EQ(loader.LoadImgSprite(BigEquipType::Body, 999), nullptr)
        << "a sprite the atlas lacks is nothing";
    EXPECT_EQ(loader.AtlasDict.size(), 1u);

    // After unloading, the next request reads an atlas that nothing holds again (here: a changed
    // one).
    Atlas("Atlas/Sources/Dress/img/DressImg", {"2001", "555"});
    EXPECT_EQ(loader.LoadImgSprite(BigEquipType::Body, 555), nullptr) << "still the cached atlas";
    // Both sprites must be released first, because a sprite still held keeps its atlas in use and
    // the changed file would not be read.
    a.reset();
    b.reset();
    loader.UnloadUnUsedAtlas();
    EXPECT_TRUE(loader.AtlasDict.empty());
    EXPECT_NE(loader.LoadImgSprite(BigEquipType::Body, 555), nullptr);
}

TEST_F(LoaderTest, UnloadingKeepsAnAtlasInUseAndNeverLoadsASecondCopy) {
    Atlas("Atlas/Static/dresscommon", {"btn_save", "btn_back"});
    // The count covers the whole process, so the checks below compare with this starting value
    // rather than with zero.
    const size_t texturesBefore = engine::Texture::LiveCount();
    AtlasLoader loader;
    SpritePtr onScreen = loader.LoadDressCommonSprite("btn_save");
    ASSERT_TRUE(onScreen);
    // Templates name sprites as "atlas#sprite"; they and the loader share one atlas.
    auto fromTemplate = engine::SpriteAtlas::FindSprite("Atlas/Static/dresscommon#btn_back");
    ASSERT_TRUE(fromTemplate);
    EXPECT_EQ(fromTemplate->texture, onScreen->texture);
    // Released so that onScreen alone keeps the atlas in use during the unload.
    fromTemplate.reset();

    loader.UnloadUnUsedAtlas();  // what every panel destroy does
    SpritePtr again = loader.LoadDressCommonSprite("btn_back");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->texture, onScreen->texture) << "the atlas still on screen is reused, not read again";
    EXPECT_EQ(engine::Texture::LiveCount(), texturesBefore + 1) << "one page in memory";

    // Once nothing holds it, unloading frees it.
    onScreen.reset();
    again.reset();
    loader.UnloadUnUsedAtlas();
    EXPECT_EQ(engine::SpriteAtlas::LoadedCount(), 0u);
    EXPECT_EQ(engine::Texture::LiveCount(), texturesBefore);
}

TEST_F(LoaderTest, AMissingAtlasIsCachedAsMissingAndEveryRequestRaises) {
    AtlasLoader loader;
    EXPECT_THROW(loader.LoadBookSprite(1), std::runtime_error);
    // The key is checked before the value because operator[] inserts a null entry for an absent
    // key, which would make the next check pass by itself.
    ASSERT_EQ(loader.AtlasDict.count("Atlas/Sources/Suit/book"), 1u);
    EXPECT_EQ(loader.AtlasDict["Atlas/Sources/Suit/book"], nullptr);
    Atlas("Atlas/Sources/Suit/book", {"1"});
    EXPECT_THROW(loader.LoadBookSprite(1), std::runtime_error) << "cached as missing";
}

TEST_F(LoaderTest, AnAtlasThatArrivesLaterIsReadOnceTheMissesAreForgotten) {
    AtlasLoader loader;
    EXPECT_THROW(loader.LoadImgSprite(BigEquipType::Coat, 8001), std::runtime_error);
    // This lookup meets the miss through the shared cache as well, so ForgetMisses has two places
    // to clear: the loader's dictionary and SpriteAtlas.
    EXPECT_EQ(engine::SpriteAtlas::Get(AtlasLoader::kDressImg), nullptr);
    Atlas(AtlasLoader::kDressImg, {"8001"});  // the package holding it arrives
    EXPECT_THROW(loader.LoadImgSprite(BigEquipType::Coat, 8001), std::runtime_error);
    loader.ForgetMisses();
    SpritePtr worn = loader.LoadImgSprite(BigEquipType::Coat, 8001);
    ASSERT_TRUE(worn);
    EXPECT_EQ(worn->name, "8001");
    EXPECT_NE(engine::SpriteAtlas::Get(AtlasLoader::kDressImg), nullptr) << "the shared cache forgot it too";
}

TEST_F(LoaderTest, TemplatesLoadOnceAndAMissIsTriedAgain) {
    fs::create_directories(root / "Panel");
    std::ofstream(root / "Panel/A.json") << R"({"name":"A"})";
    AtlasLoader loader;
    TemplatePtr first = loader.LoadTemplate("Panel/A");
    ASSERT_TRUE(first);
    std::ofstream(root / "Panel/A.json") << R"({"name":"Changed"})";
    EXPECT_EQ(loader.LoadTemplate("Panel/A"), first) << "the second call loads nothing";
    // Unlike a missing atlas, a missing template returns null without throwing and is not
    // remembered, so the file written next is found without any reset.
    EXPECT_EQ(loader.LoadTemplate("Panel/Missing"), nullptr);
    std::ofstream(root / "Panel/Missing.json") << R"({"name":"Late"})";
    // A template that could not be read once (a screen that failed to open) may be read later.
    TemplatePtr late = loader.LoadTemplate("Panel/Missing");
    ASSERT_TRUE(late);
    EXPECT_EQ(loader.LoadTemplate("Panel/Missing"), late) << "and once read, it is kept";
}

TEST_F(LoaderTest, ResourcesLoaderReadsOneImagePerSprite) {
    for (const Op& op : Ops()) Png(std::string(op.file) + ".png");
    ResourcesLoader loader;
    for (const Op& op : Ops()) {
        SpritePtr s = op.call(loader);
        ASSERT_TRUE(s) << op.what;
        // Here the sprite is named by its whole resource path, not by the bare id as in the atlas
        // loader.
        EXPECT_EQ(s->name, op.file) << op.what;
    }
    // Only the thumbnail of 4001 was written, under eyes/thumb, so this also shows that a worn
    // image does not fall back to it.
    EXPECT_EQ(loader.LoadImgSprite(BigEquipType::Eye, 4001), nullptr) << "no such file is nothing";
    EXPECT_THROW(loader.LoadFrameImgSprite(BigEquipType::Wing, "17001_1"), NotImplementedError);
    EXPECT_THROW(loader.UnloadUnUsedAtlas(), NotImplementedError);
}

TEST_F(LoaderTest, EditorLoaderReadsTheAuthoringTreeWithABottomLeftPivot) {
    // The editor column already ends in .png. The unequal 5 by 7 size would reveal swapped width
    // and height.
    for (const Op& op : Ops()) Png(op.editor, 5, 7);
    EditorLoader loader;
    for (const Op& op : Ops()) {
        SpritePtr s = op.call(loader);
        ASSERT_TRUE(s) << op.what;
        EXPECT_EQ(s->originalSize, (engine::Vec2{5, 7})) << op.what;
        EXPECT_EQ(s->pivot, (engine::Vec2{0, 0})) << op.what;
    }
    Png("Assets/Frillo/GameAssets/DynamiceUI/Sources/Dress/bags/img/16003_1.png");
    EXPECT_TRUE(loader.LoadFrameImgSprite(BigEquipType::Package, "16003_1"));
    // A missing worn image throws here, where ResourcesLoader returns null.
    EXPECT_THROW(loader.LoadImgSprite(BigEquipType::Eye, 4999), FileNotFoundError);
    EXPECT_THROW(loader.UnloadUnUsedAtlas(), NotImplementedError);

    std::vector<std::string> warnings;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
    });
    EXPECT_EQ(loader.LoadHairLightSprite(BigEquipType::FrontHair, 9), nullptr)
        << "a missing light only warns";
    // Must be an ASSERT: with no warning recorded, reading warnings[0] below would be out of
    // bounds.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("9light.png"), std::string::npos) << warnings[0];
}

// A plain TEST, so no fixture sets the root or fills the tables: it does both itself and resets
// CommonData at the end. Real tables supply the picName values, so a category added without its
// picture in the common atlas fails here.
TEST(ShippedArtTest, TheLaunchAtlasLoaderFindsTheBaseCharacterAndTheKits) {
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    CommonData::ResetInstance();
    CommonData::Instance().InitCommonTable();
    AtlasLoader loader;
    for (int body = 1001; body <= 1005; ++body) {
        SpritePtr s = loader.LoadImgSprite(BigEquipType::Body, body);
        ASSERT_TRUE(s) << body;
        EXPECT_EQ(s->originalSize, (engine::Vec2{720, 1280})) << "every layer keeps the shared canvas";
        EXPECT_TRUE(loader.LoadDressThumbSprite(BigEquipType::Body, body)) << body;
    }
    EXPECT_TRUE(loader.LoadHairLightSprite(BigEquipType::FrontHair, 2001));
    for (auto& [cat, path] : CommonData::Instance().DressPath)
        EXPECT_TRUE(loader.LoadDressCommonSprite(path.picName)) << path.picName;
    for (auto& [cat, path] : CommonData::Instance().RoomPath)
        EXPECT_TRUE(loader.LoadRoomCommonSprite(path.picName)) << path.picName;
    // The same sprites through the per-sprite trees.
    ResourcesLoader files;
    EXPECT_TRUE(files.LoadImgSprite(BigEquipType::Body, 1003));
    EditorLoader editor;
    // Not throwing is enough, since this loader reports a missing worn image by exception; the
    // loader above returns null and needs its result tested.
    EXPECT_NO_THROW(editor.LoadImgSprite(BigEquipType::Body, 1003));
    CommonData::ResetInstance();
}

}  // namespace
