#include <gtest/gtest.h>

#include <regex>

#include "GameTestSupport.h"

namespace fs = std::filesystem;

namespace {

GameRun RunTool(const std::string& args) { return RunCommand(std::string(WARDROBE_TOOL_BIN) + " " + args); }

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
    Replace(res / "Table/deploy_dressup.json", "\n]", ",\n{\"ID\":4999,\"BigEquipTypeID\":4,\"SmallEquipType\":4,\"layerIndex01\":30}\n]");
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
    EXPECT_NE(run.output.find("Table/total_color\tline 3\tnot a JSON object"), std::string::npos) << run.output;
}

}  // namespace
