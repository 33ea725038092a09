// A top in the player's own colours, through the real game: a palette colour, then one of the
// colour editor's, saved; the colour comes back when the character is opened again after a restart,
// shows on the character placed in the room and in the room's picture; the save record is the
// same bytes as for the same items in their own colours, the colours are in the file beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

const std::string kToDressScreen =
    "wait-frames 5\ntap StartPanel/BG/Start\nwait-panel DressPanel\nwait-frames 30\n";
// The tab row scrolled on to the clothes, the knit vest put on.
const std::string kPutOnVest =
    "press 900 1230\nmove 800 1230\nmove 600 1230\nmove 500 1230\nwait-frames 20\nrelease 500 "
    "1230\nwait-frames 30\n"
    "tap Tab7\nwait-frames 3\ntap Cell7001\nwait-frames 10\n";
const std::string kSaveToRoom =
    "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\nwait-panel RoomPanel\nwait-frames 10\n";
const std::string kPlaceAndCapture =
    "tap Tab1\ntap RoomGridBodyItem_1\ndrag RoomRole_1 380 900\nwait-frames 20\n"
    "screenshot @/room.png\n"
    "tap UI/Screen\nwait-seconds 2\ntap ScreenPanel/UI/Screen\nwait-seconds 1\nwait-active "
    "ScreenPanel/UI/Close 20\n"
    "tap ScreenPanel/UI/Close\nwait-frames 20\nquit\n";

std::string In(const fs::path& dir, std::string script) {
    for (size_t at; (at = script.find('@')) != std::string::npos;) script.replace(at, 1, dir.string());
    return script;
}

std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels of exactly (within 2) colour `hex` in a picture, or in a box of it.
int CountColour(const fs::path& file, const std::string& hex, int x0 = 0, int y0 = 0, int x1 = 1 << 20,
                int y1 = 1 << 20) {
    Png png(file);
    if (!png.ok() || hex.size() != 6) return -1;
    const int r = std::stoi(hex.substr(0, 2), nullptr, 16), g = std::stoi(hex.substr(2, 2), nullptr, 16),
              b = std::stoi(hex.substr(4, 2), nullptr, 16);
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(png.h(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(png.w(), x1); ++x) {
            const uint8_t* p = png.at(x, y);
            if (p[3] > 250 && std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2)
                ++n;
        }
    return n;
}

// The one picture in `folder` whose name ends in `tail`.
fs::path OnlyPicture(const fs::path& folder, const std::string& tail) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().ends_with(tail)) files.push_back(e.path());
    return files.size() == 1 ? files[0] : fs::path();
}

}  // namespace

TEST(ItemColourGameTest, ATopInThePlayersColoursIsSavedBesideTheRecordAndShowsEverywhere) {
    const auto dir = TempDir("item-colour"), plainDir = TempDir("item-colour-plain");
    const std::string colour =
        kToDressScreen + kPutOnVest +
        "tap ItemColor1\nwait-frames 10\nscreenshot @/palette.png\n"
        "tap ColorPanel/Draw\nwait-frames 5\ndrag ColorR/HandleArea/Handle 700 1200\nwait-frames 5\n"
        "tap CustomColor/BG/Yes\nwait-frames 10\nscreenshot @/custom.png\ndump-tree @/custom.json\n"
        "tap UI/PictureButton\nwait-frames 40\n" +
        kSaveToRoom + kPlaceAndCapture;
    // One seed for both runs: a new character's starter look is picked at random.
    const GameRun run =
        RunGame(dir, In(dir, colour),
                "--seed 1 --screen 1080x1920 --no-java --pictures-dir " + (dir / "pictures").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The same character in its own colours.
    const GameRun plain =
        RunGame(plainDir, In(plainDir, kToDressScreen + kPutOnVest + kSaveToRoom + kPlaceAndCapture),
                "--seed 1 --screen 1080x1920 --no-java --pictures-dir " + (plainDir / "pictures").string());
    ASSERT_EQ(plain.exitCode, 0) << plain.output;

    // The record: byte for byte what the game writes for these items without colours.
    const fs::path body = dir / "data" / "BodyDir";
    ASSERT_TRUE(fs::exists(body / "BodySave_1.data"));
    EXPECT_EQ(Bytes(body / "BodySave_1.data"), Bytes(plainDir / "data" / "BodyDir" / "BodySave_1.data"));
    EXPECT_FALSE(fs::exists(plainDir / "data" / "BodyDir" / "BodySave_1.colours"))
        << "own colours need no file";

    // The colours beside it: the editor's colour, which the palette's gave way to.
    const auto file = ReadJson(body / "BodySave_1.colours");
    EXPECT_EQ(file["version"], 1);
    ASSERT_TRUE(file["items"].contains("7001")) << file.dump();
    EXPECT_EQ(file["items"].size(), 1u) << file.dump();
    const std::string custom = file["items"]["7001"];
    EXPECT_NE(custom, "FFC9DC");
    // On the character's chest (the backdrop has pinks of its own), and in the cell's thumbnail.
    EXPECT_GT(CountColour(dir / "palette.png", "FFC9DC", 380, 470, 700, 740), 1000) << "the palette colour";
    EXPECT_GT(CountColour(dir / "custom.png", custom, 380, 470, 700, 740), 1000)
        << "the editor's colour " << custom;
    EXPECT_GT(CountColour(dir / "custom.png", custom, 0, 1340, 1080, 1920), 300) << "the cell's thumbnail";
    EXPECT_EQ(CountColour(plainDir / "room.png", custom), 0);
    const auto dumped =
        RunCommand(std::string(WARDROBE_TOOL_BIN) + " save dump " + (body / "BodySave_1.data").string());
    EXPECT_NE(dumped.output.find("\"colours\""), std::string::npos) << dumped.output;
    EXPECT_NE(dumped.output.find(custom), std::string::npos) << dumped.output;
    const auto side =
        RunCommand(std::string(WARDROBE_TOOL_BIN) + " save dump " + (body / "BodySave_1.colours").string());
    EXPECT_EQ(side.exitCode, 0) << side.output;
    EXPECT_NE(side.output.find("\"7001\": \"" + custom + "\""), std::string::npos) << side.output;
    // A damaged colour file beside a record: the dump says so and still shows the record.
    fs::copy_file(body / "BodySave_1.data", dir / "BodySave_9.data");
    std::ofstream(dir / "BodySave_9.colours") << "{\"version\":1,\"items\":";
    const auto damaged =
        RunCommand(std::string(WARDROBE_TOOL_BIN) + " save dump " + (dir / "BodySave_9.data").string());
    EXPECT_EQ(damaged.exitCode, 0) << damaged.output;
    EXPECT_NE(damaged.output.find("\"coloursError\""), std::string::npos) << damaged.output;
    EXPECT_NE(damaged.output.find("\"roleData\""), std::string::npos) << damaged.output;

    // In the room, and in the room's picture.
    EXPECT_GT(CountColour(dir / "room.png", custom), 300);
    const fs::path capture = OnlyPicture(dir / "pictures", "_room.png");
    ASSERT_FALSE(capture.empty()) << run.output;
    EXPECT_GT(CountColour(capture, custom), 300) << capture;
    // And in the dress screen's transparent character picture.
    const fs::path character = OnlyPicture(dir / "pictures", "_character.png");
    ASSERT_FALSE(character.empty()) << run.output;
    EXPECT_GT(CountColour(character, custom), 1000) << character;

    // Opened again after a restart: from the room, the character's edit button.
    const GameRun again =
        RunGame(dir,
                In(dir, kToDressScreen +
                            "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\nwait-panel RoomPanel\n"
                            "wait-frames 10\ntap Tab1\ntap RoomGridBodyItem_1/Edit\nwait-panel DressPanel\n"
                            "wait-frames 30\nscreenshot @/reopened.png\nquit\n"),
                "--screen 1080x1920 --no-java");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_GT(CountColour(dir / "reopened.png", custom, 380, 470, 700, 740), 1000);
}

TEST(ItemColourGameTest, UndoAndRedoStepThroughColourChanges) {
    const auto dir = TempDir("item-colour-undo");
    const GameRun run =
        RunGame(dir,
                In(dir, kToDressScreen + kPutOnVest +
                            "tap ItemColor1\nwait-frames 30\ntap ItemColor3\nwait-frames 30\n"
                            "screenshot @/second.png\n"
                            "tap UI/Extras/Undo\nwait-frames 40\nscreenshot @/undone.png\n"
                            "tap UI/Extras/Undo\nwait-frames 40\nscreenshot @/own.png\n"
                            "tap UI/Extras/Redo\nwait-frames 40\nscreenshot @/redone.png\nquit\n"),
                "--screen 1080x1920 --no-java");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The palette's first colours, FFC9DC then CDF4E7, on the vest (the character's chest, left of
    // the swatches; the backdrop has pinks of its own).
    auto onVest = [&](const char* file, const char* hex) {
        return CountColour(dir / file, hex, 380, 470, 700, 740);
    };
    EXPECT_GT(onVest("second.png", "CDF4E7"), 1000);
    EXPECT_LT(onVest("second.png", "FFC9DC"), 50);
    EXPECT_GT(onVest("undone.png", "FFC9DC"), 1000);
    EXPECT_LT(onVest("undone.png", "CDF4E7"), 50);
    EXPECT_LT(onVest("own.png", "FFC9DC"), 50) << "back to the vest's own colours";
    EXPECT_GT(onVest("own.png", "FFF0B8"), 1000) << "back to the vest's own colours";
    EXPECT_GT(onVest("redone.png", "FFC9DC"), 1000);
}

}  // namespace WARDROBE_UNITY_ID
