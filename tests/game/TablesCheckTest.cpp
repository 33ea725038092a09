#include <gtest/gtest.h>

#include <regex>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace fs = std::filesystem;

namespace {

GameRun RunTool(const std::string& args) {
    return RunCommand(std::string(WARDROBE_TOOL_BIN) + " " + args);
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto pos = text.find(from);
    ASSERT_NE(pos, std::string::npos) << from << " not in " << file;
    text.replace(pos, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(TablesCheckTest, ShippedDataKeepsEveryRule) {
    const GameRun run = RunTool(std::string("tables check ") + WARDROBE_BUILT_RES);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(TablesCheckTest, ADeleteIdOfAnotherCategoryIsReportedWithItsRow) {
    const fs::path res = CopyOfResources("check-delete");
    // The front hair category's take-off row pointing at a back hair item.
    Replace(res / "Table/filepath.json", "\"ID\":2,\"path\":\"fronthair\",\"DeleteID\":2000",
            "\"ID\":2,\"path\":\"fronthair\",\"DeleteID\":3001");
    const GameRun run = RunTool("tables check " + res.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Table/filepath\t2\tDeleteID 3001 is an item of category 3, not of category 2"),
              std::string::npos)
        << run.output;
}

TEST(TablesCheckTest, AnItemWithoutThumbnailIsReportedWithItsRow) {
    const fs::path res = CopyOfResources("check-thumb");
    // A new eye item that has a worn picture (it reuses 4001's) but no thumbnail: add a row whose id
    // names nothing in the eye thumbnails.
    Replace(res / "Table/deploy_dressup.json", "\n]",
            ",\n{\"ID\":4999,\"BigEquipTypeID\":4,\"SmallEquipType\":4,\"layerIndex01\":30}\n]");
    const GameRun run = RunTool("tables check " + res.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Table/deploy_dressup\t4999\tthumbnail \"4999\" missing from atlas "
                              "Atlas/Sources/Dress/thumb/eye"),
              std::string::npos)
        << run.output;
}

TEST(TablesCheckTest, AWearableRowWithoutAWornPictureIsReportedWithItsRow) {
    // The body's take-off row is a body the player wears ("no body"), so it needs a picture too.
    for (const char* id : {"1000", "2001", "9003"}) {
        SCOPED_TRACE(id);
        const fs::path res = CopyOfResources(std::string("check-worn-") + id);
        const fs::path dir = "Atlas/Sources/Dress/img";
        OwnFolder(res, dir);
        const fs::path index = res / dir / "DressImg.atlas.json";
        nlohmann::json atlas = ReadJson(index);
        ASSERT_EQ(atlas["sprites"].erase(id), 1u);
        fs::remove(index);
        std::ofstream(index) << atlas.dump();
        const GameRun run = RunTool("tables check " + res.string());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("Table/deploy_dressup\t") + id + "\tworn image \"" + id +
                                  "\" missing"),
                  std::string::npos)
            << run.output;
    }
}

TEST(TablesCheckTest, AMalformedTableIsReportedWithItsLine) {
    const fs::path res = CopyOfResources("check-malformed");
    Replace(res / "Table/total_color.json", "{\"ID\":2,", "{\"ID\":2,,");
    const GameRun run = RunTool("tables check " + res.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Table/total_color\tline 3\tnot a JSON object"), std::string::npos)
        << run.output;
}

// Broken data the game would still start with, each named with its table and row: a starter look
// that cannot dress a new character, a text a language lacks or that lost its placeholder.
TEST(TablesCheckTest, StarterLooksAndTextsThatWouldFailAPlayerAreReported) {
    struct Case {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        const char* report;
    };
    const Case cases[] = {
        {"locked", "starter_look.json", "[2005,3004,4001,5001,6001]", "[2009,3004,4001,5001,6001]",
         "Table/starter_look\t1\titem 2009 is behind an advert"},
        {"no-mouth", "starter_look.json", "[2005,3004,4001,5001,6001]", "[2005,3004,4001,5001]",
         "Table/starter_look\t1\tno mouth"},
        {"a-body", "starter_look.json", "[2005,3004,4001,5001,6001]", "[1001,2005,3004,4001,5001,6001]",
         "Table/starter_look\t1\titem 1001 is a body"},
        {"not-a-swatch", "starter_look.json", "\"colorId\":103", "\"colorId\":2",
         "Table/starter_look\t1\tcolorId 2 is no hair swatch of Table/total_color"},
        {"missing-text", "language_ja.json", "{\"ID\":10201,", "{\"ID\":10961,",
         "Table/language_ja\t10201\tno text"},
        {"lost-placeholder", "language_fr.json", "Verrouiller : {0}", "Verrouiller",
         "Table/language_fr\t10203\tplaceholder {0} differs from English"},
    };
    for (const Case& c : cases) {
        const fs::path res = CopyOfResources(std::string("check-") + c.name);
        Replace(res / "Table" / c.file, c.from, c.to);
        const GameRun run = RunTool("tables check " + res.string());
        EXPECT_EQ(run.exitCode, 1) << c.name << run.output;
        EXPECT_NE(run.output.find(c.report), std::string::npos) << c.name << run.output;
    }
}

}  // namespace

TEST(TablesCheckTest, RecolourableItemsNeedAPaletteOfColoursAndPicturesThatTakeThem) {
    const fs::path res = CopyOfResources("check-colours");
    // A palette colour that is not a colour; a palette of too few colours; an item given a palette
    // whose picture has no marked main fill; a tintable item that lost its palette.
    Replace(res / "Table/total_color.json", "{\"ID\":1101,\"type\":11,\"colorLabel\":\"FFC9DC\"}",
            "{\"ID\":1101,\"type\":11,\"colorLabel\":\"pink\"}");
    Replace(res / "Table/deploy_dressup.json", "\"paletteType\":11,\"tintLabel\":\"FFF0B8\"",
            "\"paletteType\":77,\"tintLabel\":\"FFF0B8\"");
    Replace(res / "Table/deploy_dressup.json", "\"colorId\":0,\"paletteType\":12,\"tintLabel\":\"FF8FB8\"}",
            "\"colorId\":0}");
    Replace(res / "Table/deploy_dressup.json",
            "{\"ID\":4001,\"BigEquipTypeID\":4,\"SmallEquipType\":4,\"layerIndex01\":30,\"isUnlock\":false}",
            "{\"ID\":4001,\"BigEquipTypeID\":4,\"SmallEquipType\":4,\"layerIndex01\":30,\"isUnlock\":false,"
            "\"paletteType\":12,\"tintLabel\":\"FF8FB8\"}");
    const GameRun run = RunTool("tables check " + res.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    for (const char* line : {
             "Table/total_color\t1101\tcolorLabel \"pink\" is not RRGGBB",
             "Table/deploy_dressup\t7001\tpalette 77 of Table/total_color has 0 colour(s); a recolourable "
             "item needs at least 8",
             "Table/deploy_dressup\t4001\trecolourable fill (a main fill marked data-tint) \"4001tint\" "
             "missing from atlas",
             "Table/deploy_dressup\t4001\trecolourable thumbnail fill \"4001tint\" missing from atlas "
             "Atlas/Sources/Dress/thumb/eye",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("\tits picture takes a colour (a marked main fill) but it has no paletteType"),
              std::string::npos)
        << run.output;
}

}  // namespace WARDROBE_UNITY_ID
