// The gallery as a player meets it: pictures taken in the room and on the dress screen, listed
// newest first, one deleted after the question, one shared, and one deleted outside the game.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {
namespace fs = std::filesystem;

const std::string kContent = "CanvasRoot/CanvasWindows/GalleryPanel/BG/Scroll View/Viewport/mask2d/Content";

// The file each cell of the grid shows, in grid order (a cell's thumbnail is named after its file;
// a cell whose thumbnail is not in yet shows "").
std::vector<std::string> Grid(const nlohmann::json& tree) {
    std::vector<std::string> out;
    const auto* content = FindInTree(tree, kContent);
    if (!content) return out;
    for (const auto& cell : (*content)["children"]) {
        std::string sprite;
        for (const auto& child : cell["children"])
            if (child["name"] == "Picture" && child.value("active", false))
                sprite = child.value("sprite", "");
        out.push_back(sprite);
    }
    return out;
}

}  // namespace

TEST(GalleryGameTest, PicturesComeNewestFirstAndGoWhenDeletedInOrOutsideTheGame) {
    const auto dir = TempDir("gallery");
    const fs::path pictures = dir / "pictures";
    const fs::path record = dir / "shared.txt";
    // The share handler notes what it got, then the player deletes that picture outside the game.
    const fs::path stub = dir / "share-stub.sh";
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\nrm -f \"$1\"\n";
    ::chmod(stub.c_str(), 0755);
    auto dump = [&](const char* name) { return "dump-tree " + (dir / name).string() + "\n"; };
    const std::string script =
        "wait-frames 5\ntap StartPanel/BG/Start\nwait-panel DressPanel\nwait-frames 30\n"
        "tap Tab4\nwait-frames 3\ntap Cell4003\nwait-frames 3\n"
        "tap UI/PictureButton\nwait-frames 40\n"
        "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\nwait-panel RoomPanel\nwait-frames 10\n"
        "tap UI/Screen\nwait-seconds 2\n"
        "tap ScreenPanel/UI/Screen\nwait-frames 30\nwait-active ScreenPanel/UI/Screen 20\n"
        "tap ScreenPanel/UI/Screen\nwait-frames 30\nwait-active ScreenPanel/UI/Screen 20\nwait-seconds 1\n"
        "tap ScreenPanel/UI/Close\nwait-seconds 1\n"
        "tap UI/Gallery\nwait-panel GalleryPanel\nwait-seconds 1\n" +
        dump("grid.json") + "screenshot " + (dir / "grid.png").string() + "\n" +
        "tap Picture0\nwait-frames 20\n" + dump("viewer.json") + "tap Viewer/Bar/Delete\nwait-frames 20\n" +
        dump("ask.json") + "tap Viewer/Ask/bg/Yes\nwait-frames 20\n" + dump("deleted.json") +
        "tap Picture1\nwait-frames 20\ntap Viewer/Bar/Share\nwait-seconds 3\n" + dump("outside.json") +
        "quit\n";
    const GameRun run = RunGame(
        dir, script,
        "--screen 1080x1920 --no-java --pictures-dir " + pictures.string() + " --open-with " + stub.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The character picture first, then two room captures: newest first in the grid.
    const auto grid = Grid(ReadJson(dir / "grid.json"));
    ASSERT_EQ(grid.size(), 3u) << run.output;
    // The second capture is named after the first ("…_room_2.png" in the same second, a later stamp
    // otherwise): either way its name sorts after the first one's.
    EXPECT_NE(grid[0].find("_room"), std::string::npos) << grid[0];
    EXPECT_NE(grid[1].find("_room"), std::string::npos) << grid[1];
    EXPECT_GT(grid[0], grid[1]);
    EXPECT_NE(grid[2].find("_character.png"), std::string::npos) << grid[2];
    const fs::path newest = pictures / grid[0], room = pictures / grid[1], character = pictures / grid[2];

    // Opened full screen: the whole picture, decoded anew.
    const auto viewer = ReadJson(dir / "viewer.json");
    const auto* big = FindInTree(viewer, "CanvasRoot/CanvasWindows/GalleryPanel/Viewer/Picture");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ((*big).value("sprite", ""), "full:" + grid[0]);

    // Deleted after the question: the file is gone and so is its cell.
    EXPECT_FALSE(fs::exists(newest));
    const auto afterDelete = Grid(ReadJson(dir / "deleted.json"));
    EXPECT_EQ(afterDelete, (std::vector<std::string>{grid[1], grid[2]}));

    // Shared through the same path as a capture: the handler got the character picture, then it was
    // deleted outside the game, and the gallery let it go (the viewer closed with it).
    std::ifstream shared(record);
    std::string line;
    ASSERT_TRUE(std::getline(shared, line)) << run.output;
    EXPECT_EQ(fs::path(line), character);
    EXPECT_FALSE(fs::exists(character));
    EXPECT_TRUE(fs::exists(room));
    const auto outside = ReadJson(dir / "outside.json");
    EXPECT_EQ(Grid(outside), (std::vector<std::string>{grid[1]}));
    const auto* closed = FindInTree(outside, "CanvasRoot/CanvasWindows/GalleryPanel/Viewer/Picture");
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(closed->contains("sprite")) << "the viewer still shows a deleted picture";
}

}  // namespace WARDROBE_UNITY_ID
