// The program the game starts to share a picture is a program of its own: it gets none of the
// files the game has open (the script it runs, the music playing, the preference store ...).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GameTestSupport.h"
#include "support/OpenFiles.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

TEST(ShareHandlerGameTest, TheHandlerGetsNoneOfTheGamesOpenFiles) {
    const auto dir = TempDir("share-fds");
    const fs::path record = dir / "fds.txt";
    const fs::path stub = dir / "fd-stub.sh";
    WriteOpenFilesHandler(stub, record);
    const std::string script =
        "wait-frames 5\ntap StartPanel/BG/Start\nwait-panel DressPanel\nwait-frames 30\n"
        "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\nwait-panel RoomPanel\nwait-frames 10\n"
        "tap UI/Screen\nwait-seconds 2\ntap ScreenPanel/UI/Share\nwait-seconds 2\nquit\n";
    std::ofstream(dir / "script.txt") << script;
    fs::create_directories(dir / "data");
    const GameRun run = RunCommand("env SDL_AUDIODRIVER=dummy " + std::string(WARDROBE_BIN) +
                                   " --headless --script " + (dir / "script.txt").string() + " --data-dir " +
                                   (dir / "data").string() + " --no-java --pictures-dir " +
                                   (dir / "pictures").string() + " --open-with " + stub.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto open = HandlerOpenFiles(record);
    ASSERT_FALSE(open.empty()) << "the handler did not run\n" << run.output;
    EXPECT_EQ(open.at(0), "/dev/null");
    for (const auto& [n, target] : open) {
        if (n <= 2) continue;
        EXPECT_EQ(target, stub.string()) << "fd " << n << " reached the handler";
    }
    fs::remove_all(dir);
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
