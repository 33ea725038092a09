// Every control a player can see is big enough for a finger: on every screen and window, taps
// within 126 canvas units (48 dp on a 420 dpi phone) around each control's centre reach it, or a
// neighbour they landed nearer to. The game measures it itself (`hit-areas`); this walks the
// screens and windows as a player reaches them and names any control that falls short.
#include <gtest/gtest.h>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

// A character in the room's list, so its card (edit, delete, name) is on screen.
const char* kMia =
    R"({"class":"LocalRoleData","BodyColor":1,"HairColor":"D96E9A","NickName":"Mia","roleData":[17001,3002,1002,4001,5001,6002,7001,2003],"SaveNameID":1})";

struct Walk {
    std::vector<std::pair<std::string, nlohmann::json>> states;  // name, the measured controls
};

Walk WalkEveryScreen(const std::string& size) {
    const auto dir = TempDir("hitareas-" + size);
    std::filesystem::create_directories(dir / "data" / "BodyDir");
    RunCommand("echo '" + std::string(kMia) + "' | " + WARDROBE_TOOL_BIN + " save write " +
               (dir / "data" / "BodyDir" / "BodySave_1.data").string());
    std::ofstream(dir / "data" / "demo_ads.properties") << "";
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"start", "wait-frames 10"},
        {"dress", "tap BG/Start\nwait-panel DressPanel\nwait-frames 30"},
        {"hair", "tap Tab2\nwait-frames 5"},
        {"editor", "tap ColorPanel/Draw\nwait-frames 10"},
        {"savetip", "tap CustomColor/BG/No\nwait-frames 30\ntap UI/Save\nwait-frames 30"},
        {"deletetip", "tap UI/SaveTip/bg/Close\nwait-frames 30\ntap UI/Delete\nwait-frames 30"},
        {"book",
         "tap UI/DeleteTip/bg/No\nwait-frames 30\ntap UI/BookButton\nwait-panel BookPanel\nwait-frames 10"},
        // Waiting for adverts runs the game's clock fast; the rewarded video then holds off the
        // interstitial (which would show on the next tab switch) long enough for the room.
        {"unlock",
         "tap BookPanel/BG/Close\nwait-frames 40\nads-wait-ready 30\ntap Tab4\nwait-frames 3\ntap Cell4007\n"
         "wait-panel ItemAdsWindows\nwait-frames 20"},
        {"advert", "tap ItemAdsWindow/bg/Yes\nads-wait-event rewarded 1 30\nwait-frames 5"},
        {"congratulation", "tap DemoAdvert/Close\nwait-panel AdsCongratulaPanel\nwait-frames 20"},
        {"room",
         "tap AdsCongratulaWindow/BG/YesButton\nwait-frames 30\ntap UI/Save\nwait-frames 30\n"
         "tap UI/SaveTip/bg/Yes\nwait-panel RoomPanel\nwait-frames 10\ntap Tab1\nwait-frames 5"},
        {"room-decorations", "tap Tab3\nwait-frames 5"},
        {"room-deleteall", "tap UI/DeleteAll\nwait-frames 30"},
        {"room-screenshot", "tap UI/DeleteTip/bg/No\nwait-frames 30\ntap UI/Screen\nwait-frames 20"},
        {"room-folded", "tap ScreenPanel/UI/Close\nwait-frames 30\ntap Flex\nwait-frames 20"},
        {"room-card-delete",
         "tap Flex\nwait-frames 20\ntap Tab1\nwait-frames 5\ntap RoomGridBodyItem_1/Delete\nwait-frames 20"},
    };
    // A button's press bounce runs before its action: every step waits it out.
    std::string script;
    for (const auto& [name, lines] : steps)
        script += lines + "\nhit-areas " + (dir / (name + ".json")).string() + "\n";
    script += "quit\n";
    const auto run = RunWithAdverts(dir, "loadDelayMs=100\nadvertSeconds=1\n", script, "--screen " + size);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    Walk walk;
    for (const auto& [name, lines] : steps)
        if (std::filesystem::exists(dir / (name + ".json")))
            walk.states.emplace_back(name, ReadJson(dir / (name + ".json")));
    std::filesystem::remove_all(dir);
    return walk;
}

bool Measured(const Walk& walk, const std::string& state, const std::string& pathEnd) {
    for (const auto& [name, controls] : walk.states)
        if (name == state)
            for (const auto& c : controls) {
                const std::string path = c["path"];
                if (path.size() >= pathEnd.size() &&
                    path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
                    return true;
            }
    return false;
}

class HitAreasTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HitAreasTest, EveryControlOnEveryScreenTakesAFingerWideTap) {
    const Walk walk = WalkEveryScreen(GetParam());
    ASSERT_EQ(walk.states.size(), 16u);
    std::string shortOnes;
    size_t measured = 0;
    for (const auto& [name, controls] : walk.states) {
        measured += controls.size();
        for (const auto& c : controls)
            if (!c["fault"].get<std::string>().empty())
                shortOnes += "  " + name + ": " + c["path"].get<std::string>() + ": " +
                             c["fault"].get<std::string>() + "\n";
    }
    EXPECT_TRUE(shortOnes.empty()) << "controls whose taps fall short at " << GetParam() << ":\n"
                                   << shortOnes;
    // The walk reached what it was meant to: the small controls players met first among them.
    for (const auto& [state, control] : std::vector<std::pair<std::string, std::string>>{
             {"start", "BG/Start"},
             {"dress", "Extras/Random"},
             {"dress", "Extras/Redo"},
             {"hair", "ColorPanel/Grid/ColorItem101"},
             {"hair", "ColorPanel/Draw"},
             {"editor", "CustomColor/BG/ColorR"},
             {"savetip", "SaveTip/bg/Close"},
             {"deletetip", "DeleteTip/bg/Yes"},
             {"book", "BookPanel/BG/Close"},
             {"unlock", "ItemAdsWindow/bg/Yes"},
             {"advert", "DemoAdvert/Close"},
             {"congratulation", "AdsCongratulaWindow/BG/YesButton"},
             {"room", "RoomGridBodyItem_1/Edit"},
             {"room", "RoomGridBodyItem_1/Delete"},
             {"room", "RoomGridBodyItem_1/InputField"},
             {"room", "RoomPanel/Flex"},
             {"room-decorations", "RoomGridItem_30001"},
             {"room-deleteall", "DeleteTip/bg/Close"},
             {"room-screenshot", "ScreenPanel/UI/Share"},
             {"room-folded", "RoomPanel/Flex"}})
        EXPECT_TRUE(Measured(walk, state, control)) << control << " was not measured on " << state;
    EXPECT_GT(measured, 100u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HitAreasTest, ::testing::Values("1080x1920", "1536x2048"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

}  // namespace WARDROBE_UNITY_ID
