// The sound effects a player hears: a tap for every button, and in its place (or after it, once a
// button's bounce has run) the sound of what the tap did; nothing while the music switch is off.
#include <gtest/gtest.h>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

std::string SoundsLine(const std::string& output, int which) {
    std::istringstream in(output);
    int seen = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("sounds", 0) == 0 && seen++ == which) return line;
    return "";
}

TEST(SoundEffectsTest, EachActionHasItsSoundAndTheMusicSwitchSilencesThem) {
    const auto dir = TempDir("sounds");
    const auto run = RunWithAdverts(dir, "loadDelayMs=100\nadvertSeconds=1\n", R"(
wait-frames 10
tap BG/Start
wait-panel DressPanel
wait-frames 30
ads-wait-ready 30
tap Tab4
wait-frames 3
tap Cell4007
wait-panel ItemAdsWindows
wait-frames 20
tap ItemAdsWindow/bg/Yes
ads-wait-event rewarded 1 30
wait-frames 5
tap DemoAdvert/Close
wait-panel AdsCongratulaPanel
wait-frames 20
tap AdsCongratulaWindow/BG/YesButton
wait-frames 30
tap Tab2
wait-frames 3
tap Cell2003
wait-frames 3
tap Cell2003
wait-frames 3
tap UI/PictureButton
wait-frames 30
tap UI/Delete
wait-frames 30
tap UI/DeleteTip/bg/Yes
wait-frames 30
tap UI/Save
wait-frames 30
tap UI/SaveTip/bg/Yes
wait-panel RoomPanel
wait-frames 10
tap Tab3
wait-frames 3
tap RoomGridItem_30004
wait-frames 3
press 540 700
move 540 760
move 540 1000
move 540 1300
wait-frames 5
release 540 1300
wait-frames 5
tap UI/Screen
wait-frames 30
tap ScreenPanel/UI/Screen
wait-frames 60
wait-active ScreenPanel/UI/Close 20
tap ScreenPanel/UI/Close
wait-frames 30
print-sounds
tap UI/Music
wait-frames 30
tap Tab5
wait-frames 3
tap RoomGridItem_50004
wait-frames 3
tap UI/DeleteAll
wait-frames 30
tap UI/DeleteTip/bg/Yes
wait-frames 30
print-sounds
quit
)",
                                    "--screen 1080x1920 --pictures-dir " + (dir / "pictures").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string on = SoundsLine(run.output, 0);
    // What each action did, in order; every button also ticks (before its action's sound, or
    // instead of it when both fall in the same frame).
    auto actions = [](const std::string& line) {
        std::string out;
        std::istringstream in(line.substr(std::string("sounds").size()));
        for (std::string s; in >> s;)
            if (s != "tap") out += (out.empty() ? "" : " ") + s;
        return out;
    };
    EXPECT_EQ(actions(on), "unlock puton shutter delete save puton drop shutter") << on;
    EXPECT_GE(Count(on, " tap"), 14) << on;
    // The music switch's own tap is the last sound: placing a sticker and clearing the room are
    // silent with the switch off.
    EXPECT_EQ(SoundsLine(run.output, 1), on + " tap") << run.output;
    std::filesystem::remove_all(dir);
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
