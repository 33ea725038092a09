// A new player's first minute, played on the real binary and the desktop demo advert network:
// Start opens a character who already has hair and a face, a hint shows the tabs and Save once,
// the clothes are reached by scrolling the tab row, an unlocked item goes straight on, the save
// prompt says what its buttons do, and the next start offers the room directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

const std::string kPanel = "CanvasRoot/Canvas/DressPanel/";
const std::string kRoom = "CanvasRoot/Canvas/RoomPanel/";
const std::string kTabs = kPanel + "UI/Scroll/Horizontal/Viewport/mask/Content/";
const std::string kStart = "CanvasRoot/Canvas/StartPanel/BG/";

// "@" in a script stands for the test's folder.
std::string In(const fs::path& dir, std::string script) {
    for (size_t at; (at = script.find('@')) != std::string::npos;) script.replace(at, 1, dir.string());
    return script;
}

const nlohmann::json& At(const nlohmann::json& tree, const std::string& path) {
    const auto* n = FindInTree(tree, path);
    if (!n) throw std::runtime_error("no node " + path);
    return *n;
}

nlohmann::json Tool(const std::string& args) {
    const GameRun run = RunCommand(std::string(WARDROBE_TOOL_BIN) + " " + args);
    if (run.exitCode != 0) throw std::runtime_error("wardrobe-tool " + args + ": " + run.output);
    return nlohmann::json::parse(run.output.substr(run.output.find_first_of("[{")));
}

nlohmann::json Pref(const fs::path& data, const std::string& key) {
    for (const auto& row : Tool("prefs dump " + data.string()))
        if (row["key"] == key) return row["value"];
    return nullptr;
}

// The sprites of the character's layers, back to front: the ids of what it wears.
std::vector<int> Worn(const nlohmann::json& tree) {
    std::vector<int> ids;
    for (const auto& holder : At(tree, kPanel + "Player/Role")["children"])
        for (const auto& layer : holder["children"])
            if (layer.value("active", true) && layer.contains("sprite"))
                ids.push_back(std::stoi(layer["sprite"].get<std::string>()));
    return ids;
}

// The screen box of a node: left, top, right, bottom.
std::array<float, 4> Box(const nlohmann::json& tree, const std::string& path) {
    return At(tree, path)["screenRect"].get<std::array<float, 4>>();
}

bool Shown(const nlohmann::json& tree, const std::string& path) {
    const auto* n = FindInTree(tree, path);
    return n && (*n)["groupAlpha"] == 1.0;
}

std::vector<std::string> CharacterFiles(const fs::path& data) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data / "BodyDir", ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ChildNames(const nlohmann::json& node) {
    std::vector<std::string> names;
    for (const auto& c : node["children"]) names.push_back(c["name"]);
    return names;
}

// A look of the starter table, by its items.
const nlohmann::json* StarterLook(const std::vector<int>& worn) {
    static const auto looks = ReadJson(fs::path(WARDROBE_BUILT_RES) / "Table" / "starter_look.json");
    for (const auto& look : looks) {
        bool all = true;
        for (int id : look["group"]["suitId"]) all = all && std::count(worn.begin(), worn.end(), id) == 1;
        if (all) return &look;
    }
    return nullptr;
}

TEST(FirstMinuteTest, ANewPlayerStartsDressedSeesTheWayAroundOnceAndComesBackToTheirRoom) {
    const fs::path dir = TempDir("first-minute");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "demo_ads.properties") << "advertSeconds=2\nloadDelayMs=200\n";
    const fs::path data = dir / "data";

    // The first run: start, look around, unlock shoes, leave without saving, then make one for real.
    const GameRun first = RunGame(dir, In(dir, R"(wait-frames 10
dump-tree @/start.json
tap BG/Start
wait-panel DressPanel
wait-frames 30
dump-tree @/hint.json
screenshot @/hint.png
tap FirstHint/OK
wait-frames 120
dump-tree @/dressed.json
screenshot @/dressed.png
drag Tab6 60 1230
wait-frames 40
drag Tab9 60 1230
wait-frames 60
dump-tree @/scrolled.json
tap Tab13
wait-frames 5
ads-wait-ready 10
tap Cell13007
wait-frames 10
tap ItemAdsWindow/bg/Yes
wait-frames 20
wait-seconds 2.5
tap DemoAdvert/Close
wait-frames 30
dump-tree @/congrats.json
tap AdsCongratulaWindow/BG/YesButton
wait-frames 30
dump-tree @/unlocked.json
screenshot @/unlocked.png
tap UI/Save
wait-frames 15
dump-tree @/prompt.json
screenshot @/prompt.png
tap UI/SaveTip/bg/No
wait-panel RoomPanel
wait-frames 20
dump-tree @/left.json
quit
)"),
                                  "--seed 5");
    ASSERT_EQ(first.exitCode, 0) << first.output;

    // A new player's start screen offers only Start.
    EXPECT_FALSE(At(ReadJson(dir / "start.json"), kStart + "MyRoom")["active"].get<bool>());

    // The dress screen: a starter look on the default body, the hint over it, pointing at the tabs and Save.
    const auto hint = ReadJson(dir / "hint.json");
    EXPECT_TRUE(Shown(hint, kPanel + "UI/FirstHint"));
    EXPECT_EQ(At(hint, kPanel + "UI/FirstHint/Tabs/Text")["text"],
              "Tap a tab to choose what to wear.\nSwipe the row for more!");
    EXPECT_EQ(At(hint, kPanel + "UI/FirstHint/Save/Text")["text"], "All done?\nTap here to save!");
    const auto tabsArrow = Box(hint, kPanel + "UI/FirstHint/Tabs/Arrow"), tab1 = Box(hint, kTabs + "Tab1");
    EXPECT_NEAR(tabsArrow[3], tab1[1], 40) << "the arrow's tip meets the tab row";
    const auto saveArrow = Box(hint, kPanel + "UI/FirstHint/Save/Arrow"),
               save = Box(hint, kPanel + "UI/Save");
    EXPECT_NEAR((saveArrow[0] + saveArrow[2]) / 2, (save[0] + save[2]) / 2, 8)
        << "the arrow stands under Save";
    EXPECT_NEAR(saveArrow[1], save[3], 40);

    const auto dressed = ReadJson(dir / "dressed.json");
    EXPECT_FALSE(Shown(dressed, kPanel + "UI/FirstHint"));
    const std::vector<int> worn = Worn(dressed);
    const auto* look = StarterLook(worn);
    ASSERT_TRUE(look) << "the character wears a whole starter look";
    for (int category : {2, 4, 5, 6})
        EXPECT_EQ(std::count_if(worn.begin(), worn.end(), [&](int id) { return id / 1000 == category; }), 1)
            << category;
    EXPECT_EQ(std::count(worn.begin(), worn.end(), 1002), 1) << "on the default body";
    {
        // Hair shows in the picture: the look's hair colour covers a good part of the head.
        std::string label;
        for (const auto& c : ReadJson(fs::path(WARDROBE_BUILT_RES) / "Table" / "total_color.json"))
            if (c["ID"] == (*look)["colorId"]) label = c["colorLabel"];
        ASSERT_EQ(label.size(), 6u);
        const int r = std::stoi(label.substr(0, 2), nullptr, 16),
                  g = std::stoi(label.substr(2, 2), nullptr, 16),
                  b = std::stoi(label.substr(4, 2), nullptr, 16);
        Png shot(dir / "dressed.png");
        ASSERT_TRUE(shot.ok());
        const auto role = Box(dressed, kPanel + "Player/Role");
        int hair = 0;
        for (int y = static_cast<int>(role[1]); y < static_cast<int>(role[1] + (role[3] - role[1]) / 3); ++y)
            for (int x = static_cast<int>(role[0]); x < static_cast<int>(role[2]); ++x) {
                const uint8_t* p = shot.at(x, y);
                if (std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) < 40) ++hair;
            }
        EXPECT_GT(hair, 8000) << "hair pixels of " << label;
    }
    // The lock button says what it locks; the row shows a seventh tab half in view and its hint.
    EXPECT_EQ(At(dressed, kPanel + "UI/Extras/LockLabel/Text")["text"], "Lock: Body");
    const auto viewport = Box(dressed, kPanel + "UI/Scroll/Horizontal/Viewport");
    const auto tab7 = Box(dressed, kTabs + "Tab7");
    EXPECT_LT(tab7[0] + 20, viewport[2]) << "the seventh tab shows";
    EXPECT_GT(tab7[2], viewport[2] + 20) << "but only in part";
    EXPECT_TRUE(At(dressed, kPanel + "UI/Scroll/ScrollHint")["active"].get<bool>());
    const auto tab13 = Box(dressed, kTabs + "Tab13");
    EXPECT_GT(tab13[0], viewport[2]) << "the shoes are out of sight at first";

    // Scrolled: the shoes are in sight, the scroll hint has done its job.
    const auto scrolled = ReadJson(dir / "scrolled.json");
    const auto shoes = Box(scrolled, kTabs + "Tab13");
    EXPECT_GE(shoes[0], viewport[0]);
    EXPECT_LE(shoes[2], viewport[2]);
    EXPECT_FALSE(At(scrolled, kPanel + "UI/Scroll/ScrollHint")["active"].get<bool>());

    // The unlocked shoes are on once the congratulation is closed.
    const std::vector<int> wornBefore = Worn(ReadJson(dir / "congrats.json"));
    EXPECT_EQ(std::count(wornBefore.begin(), wornBefore.end(), 13007), 0) << "not while the window shows";
    const auto unlocked = ReadJson(dir / "unlocked.json");
    const std::vector<int> wornAfter = Worn(unlocked);
    EXPECT_EQ(std::count(wornAfter.begin(), wornAfter.end(), 13007), 1) << "the unlocked shoes are worn";
    EXPECT_EQ(At(unlocked, kPanel + "UI/Extras/LockLabel/Text")["text"], "Lock: Shoes");

    // The save prompt's buttons say what they do; "Don't save" leaves for the room and writes nothing.
    const auto prompt = ReadJson(dir / "prompt.json");
    EXPECT_TRUE(Shown(prompt, kPanel + "UI/SaveTip"));
    EXPECT_EQ(At(prompt, kPanel + "UI/SaveTip/bg/Yes/Text")["text"], "Save");
    EXPECT_EQ(At(prompt, kPanel + "UI/SaveTip/bg/No/Text")["text"], "Don't save");
    const auto left = ReadJson(dir / "left.json");
    EXPECT_NE(FindInTree(left, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    EXPECT_EQ(CharacterFiles(data), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(data / "RoomSave_0.data")) << "the room is as it was: none yet";
    EXPECT_TRUE(Pref(data, "BodySaveSum").is_null());
    EXPECT_EQ(Pref(data, "HintFirstRun"), 1);
    EXPECT_EQ(Pref(data, "HintTabScroll"), 1);
    EXPECT_EQ(Pref(data, "DressItem"), "13007");

    // The second run: nothing was saved, so there is no room to offer yet; the hints stay away; a
    // character saved this time is in its own file.
    const GameRun second = RunGame(dir, In(dir, R"(wait-frames 10
dump-tree @/start2.json
tap BG/Start
wait-panel DressPanel
wait-frames 30
dump-tree @/again.json
tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/Yes
wait-panel RoomPanel
wait-frames 20
dump-tree @/saved.json
quit
)"),
                                   "--seed 6 --no-java");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(At(ReadJson(dir / "start2.json"), kStart + "MyRoom")["active"].get<bool>())
        << "nothing to go home to yet";
    const auto again = ReadJson(dir / "again.json");
    EXPECT_FALSE(Shown(again, kPanel + "UI/FirstHint")) << "the hint shows once";
    EXPECT_FALSE(At(again, kPanel + "UI/Scroll/ScrollHint")["active"].get<bool>());
    const std::vector<int> made = Worn(again);
    EXPECT_TRUE(StarterLook(made));
    EXPECT_EQ(CharacterFiles(data), std::vector<std::string>{"BodySave_1.data"});
    const auto role = Tool("save dump " + (data / "BodyDir" / "BodySave_1.data").string());
    EXPECT_EQ(role["roleData"].get<std::vector<int>>(), made) << "saved as shown, back to front";
    EXPECT_EQ(Pref(data, "BodySaveSum"), 1);
    EXPECT_NE(FindInTree(ReadJson(dir / "saved.json"), kRoom + "UI/Scroll/Vertical"), nullptr);

    // The third run: "My room" goes straight home, where the character waits on its card; a
    // character begun there and left with "Don't save" changes nothing.
    const GameRun third = RunGame(dir, In(dir, R"(wait-frames 10
dump-tree @/start3.json
screenshot @/start3.png
tap BG/MyRoom
wait-panel RoomPanel
wait-frames 20
dump-tree @/home.json
tap RoomGridBodyItem_1
wait-frames 10
dump-tree @/placed.json
tap AddBG/Add
wait-panel DressPanel
wait-frames 30
tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/No
wait-panel RoomPanel
wait-frames 20
dump-tree @/back.json
quit
)"),
                                  "--no-java");
    ASSERT_EQ(third.exitCode, 0) << third.output;
    const auto start3 = ReadJson(dir / "start3.json");
    EXPECT_TRUE(At(start3, kStart + "MyRoom")["active"].get<bool>());
    EXPECT_EQ(At(start3, kStart + "MyRoom/Text")["text"], "My room");
    const auto startBox = Box(start3, kStart + "Start"), roomBox = Box(start3, kStart + "MyRoom");
    EXPECT_LT(startBox[3], roomBox[1]) << "the two buttons do not overlap";
    const auto home = ReadJson(dir / "home.json");
    EXPECT_EQ(FindInTree(home, "CanvasRoot/Canvas/StartPanel"), nullptr)
        << "the room took the start screen's place";
    EXPECT_EQ(FindInTree(home, "CanvasRoot/Canvas/DressPanel"), nullptr)
        << "no new blank character on the way";
    EXPECT_NE(FindNamed(home, "RoomGridBodyItem_1"), nullptr) << "the character is listed in the room";
    const auto placed = ChildNames(At(ReadJson(dir / "placed.json"), kRoom + "Content"));
    EXPECT_EQ(placed, std::vector<std::string>{"RoomRole_1"});
    EXPECT_EQ(ChildNames(At(ReadJson(dir / "back.json"), kRoom + "Content")), placed)
        << "leaving a new character unsaved leaves the room as it was";
    EXPECT_EQ(CharacterFiles(data), std::vector<std::string>{"BodySave_1.data"});
    EXPECT_EQ(Pref(data, "BodySaveSum"), 1);
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
