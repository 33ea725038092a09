// The dress screen played as a player would, on the real binary and the desktop demo advert
// network: dressing, hair colour, the advert unlock and its failure paths, saving and reopening,
// randomize, undo and redo. In this file, in order:
//   - Helpers: scripts run in a data folder, the demo network, reading the dumped tree, the tool's
//     and the preferences' answers, the items adverts and suits hold.
//   - A new player's first character, start to finish; the unlock window and its failures.
//   - Editing a saved character, Delete All, a save that fails.
//   - Randomize, undo and redo; the interstitial on a tab switch.
//   - The screen on tall phones and tablets; taking items off; the tables' order of cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <regex>
#include <set>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

// "@" in a script stands for the test's folder.
std::string In(const std::filesystem::path& dir, std::string script) {
    // The search starts again from the front after each replacement, so the folder's own path must
    // hold no "@": one in it would be found again and the loop would not end. "dump-tree
    // @/opened.json" comes out with the folder in place of the "@".
    for (size_t at; (at = script.find('@')) != std::string::npos;) script.replace(at, 1, dir.string());
    return script;
}

// Sets up the data folder and the advert settings, so it has to run before RunGame. The extra text
// goes after the two fixed settings and brings its own line ends: "noFill=true\n" becomes a third
// line. The stream is a temporary, so the file is flushed and closed when the statement ends,
// before the game could read it.
void DemoNetwork(const std::filesystem::path& dir, const std::string& extra) {
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data" / "demo_ads.properties") << "advertSeconds=2\nloadDelayMs=200\n" << extra;
}

// Both prefixes end in a slash, so a child path is added to them without one.
const std::string kPanel = "CanvasRoot/Canvas/DressPanel/";
const std::string kPages = kPanel + "UI/Scroll/Vertical/";

// Looks up a node that has to be there. A missing one throws with its path, which gives a clearer
// failure than a null dereference. Where absence is a valid or expected result, the tests call
// FindInTree and compare with nullptr instead. The result is a reference, so the tree is kept in a
// variable while it is used.
const nlohmann::json& Node(const nlohmann::json& tree, const std::string& path) {
    const auto* n = FindInTree(tree, path);
    if (!n) throw std::runtime_error("no node " + path);
    return *n;
}

// The cells on page `category` whose frame shows them worn.
std::set<int> Selected(const nlohmann::json& tree, int category) {
    std::set<int> ids;
    const auto& content = Node(tree, kPages + "Page" + std::to_string(category) + "/Viewport/Content");
    for (const auto& cell : content["children"])
        if (cell.value("sprite", "") == "dressItemSelect")
            ids.insert(std::stoi(cell["name"].get<std::string>().substr(4)));
    return ids;
}

bool Locked(const nlohmann::json& tree, int category, int id) {
    return Node(tree, kPages + "Page" + std::to_string(category) + "/Viewport/Content/Cell" +
                          std::to_string(id) + "/ads")["active"];
}

// Runs the tool and parses its output from the first bracket on, so lines printed ahead of the
// JSON do no harm. A failing exit code throws with the arguments and the output. Output without a
// bracket throws too, since substr is then given npos.
nlohmann::json Tool(const std::string& args) {
    const GameRun run = RunCommand(std::string(WARDROBE_TOOL_BIN) + " " + args);
    if (run.exitCode != 0) throw std::runtime_error("wardrobe-tool " + args + ": " + run.output);
    return nlohmann::json::parse(run.output.substr(run.output.find_first_of("[{")));
}

// Returns null when no row has the key, which is how the tests tell a preference that was not
// written. Values keep their JSON type, so a comparison must use the right one: BodySaveSum is the
// number 1, DressItem the string "2009".
nlohmann::json Pref(const std::filesystem::path& data, const std::string& key) {
    for (const auto& row : Tool("prefs dump " + data.string()))
        if (row["key"] == key) return row["value"];
    return nullptr;
}

// Counts lines by plain text, so it relies on the log having no space between "event" and its
// value. If the file does not exist the stream yields no lines and the count is 0, the same as for
// an event that was not logged.
int Events(const std::filesystem::path& data, const std::string& event) {
    std::ifstream in(data / "analytics.jsonl");
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"event\":\"" + event + "\"") != std::string::npos) ++n;
    return n;
}

// Items behind an advert, from the built table.
std::set<int> AdvertItems() {
    std::set<int> ids;
    for (const auto& row :
         ReadJson(std::filesystem::path(WARDROBE_BUILT_RES) / "Table" / "deploy_dressup.json"))
        if (row.value("isUnlock", false)) ids.insert(row["ID"].get<int>());
    return ids;
}

// The items of book entry `id`, from the built table.
std::set<int> SuitItems(int id) {
    // The ids are copied out as a set before the parsed table goes away. An unknown entry gives an
    // empty set, which the caller has to rule out before looping over it.
    for (const auto& row : ReadJson(std::filesystem::path(WARDROBE_BUILT_RES) / "Table" / "deploy_book.json"))
        if (row["ID"] == id) return row["group"]["suitId"].get<std::set<int>>();
    return {};
}

// The starter looks of the built table, each as its set of items.
std::vector<std::set<int>> StarterLooks() {
    std::vector<std::set<int>> looks;
    for (const auto& row :
         ReadJson(std::filesystem::path(WARDROBE_BUILT_RES) / "Table" / "starter_look.json"))
        looks.push_back(row["group"]["suitId"].get<std::set<int>>());
    return looks;
}

// What a character wears of hair and face (categories 2 to 6), take-off cells left out.
std::set<int> HairAndFace(const nlohmann::json& tree) {
    std::set<int> ids;
    for (int category = 2; category <= 6; ++category)
        for (int id : Selected(tree, category))
            if (id % 1000 != 0) ids.insert(id);
    return ids;
}

// The hair colour the starter look `items` comes with, as the character file stores it.
std::string StarterHair(const std::set<int>& items) {
    const auto res = std::filesystem::path(WARDROBE_BUILT_RES) / "Table";
    for (const auto& row : ReadJson(res / "starter_look.json"))
        if (row["group"]["suitId"].get<std::set<int>>() == items)
            for (const auto& colour : ReadJson(res / "total_color.json"))
                if (colour["ID"] == row["colorId"]) return colour["colorLabel"];
    return "";
}

// A new character opens in one of the starter looks, with every clothes category empty.
void ExpectStarterLook(const nlohmann::json& tree) {
    const auto looks = StarterLooks();
    EXPECT_NE(std::find(looks.begin(), looks.end(), HairAndFace(tree)), looks.end()) << "not a starter look";
    for (int category = 7; category <= 18; ++category)
        EXPECT_EQ(Selected(tree, category), std::set<int>{category * 1000}) << category;
}

// Saves the character and goes to the room, then ends the run.
const std::string kSaveAndQuit = "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\nwait-frames 30\nquit\n";

// Start, then the unlock window of the locked front hair 2009 (third row of its page): the page is
// pulled up by 400 px and held still before the release, so it does not fling on past that row.
const char* kToLockedHair = R"(wait-frames 10
tap BG/Start
wait-frames 30
tap Tab2
wait-frames 3
ads-wait-ready 10
press 540 1700
move 540 1600
move 540 1500
move 540 1400
move 540 1300
wait-frames 20
release 540 1300
wait-frames 10
tap Cell2009
wait-frames 5
)";

// A new player's first character, in steps: each is a piece of one script, run in order.
// Start, then the body page as it opens.
const char* kStartOnTheBodyPage = R"(wait-frames 10
tap BG/Start
wait-frames 32
dump-tree @/opened.json
screenshot @/body.png
)";

// Eyes, mouth, brows, back hair and front hair, one of each.
const char* kWearAFace = R"(tap Tab4
wait-frames 3
tap Cell4002
wait-frames 3
tap Tab5
wait-frames 3
tap Cell5002
wait-frames 3
tap Tab6
wait-frames 3
tap Cell6003
wait-frames 3
tap Tab3
wait-frames 3
tap Cell3001
wait-frames 5
tap Tab2
wait-frames 5
tap Cell2001
wait-frames 5
)";

// Swatch 108, then the colour editor with its red slider moved, and kept.
const char* kColourTheHair = R"(tap ColorItem108
wait-frames 5
screenshot @/hair.png
tap ColorPanel/Draw
wait-frames 5
drag ColorR/HandleArea/Handle 700 1200
wait-frames 5
screenshot @/editor.png
dump-tree @/editor.json
tap CustomColor/BG/Yes
wait-frames 5
)";

// The locked front hair 2009 (third row of its page) through its unlock window and the video.
const char* kUnlockHair2009 = R"(ads-wait-ready 10
press 540 1700
move 540 1600
move 540 1500
move 540 1400
move 540 1300
wait-frames 20
release 540 1300
wait-frames 10
tap Cell2009
wait-frames 5
screenshot @/unlock.png
tap ItemAdsWindow/bg/Yes
wait-frames 20
screenshot @/advert.png
wait-seconds 2.5
tap DemoAdvert/Close
wait-frames 30
screenshot @/congrats.png
dump-tree @/congrats.json
tap AdsCongratulaWindow/BG/YesButton
wait-frames 20
dump-tree @/unlocked.json
)";

// Along the tabs to the clothes: a top and a skirt.
const char* kWearClothes = R"(drag Tab6 40 1234
wait-frames 60
tap Tab13
wait-frames 3
tap Cell13002
wait-frames 3
tap Tab15
wait-frames 3
tap Cell15003
wait-frames 5
screenshot @/clothes.png
)";

// Saved, and the room that follows.
const char* kSaveToTheRoom = R"(tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/Yes
wait-frames 30
dump-tree @/saved.json
screenshot @/room.png
quit
)";

// Runs `steps` as one script in `dir`.
void Play(const std::filesystem::path& dir, std::initializer_list<const char*> steps) {
    std::string script;
    for (const char* step : steps) script += step;
    const GameRun run = RunGame(dir, In(dir, script), "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

// Opening: the body page, hair and a face from a starter look, every clothes category empty with
// its take-off lit, the default body on from the end of the first frame; the start screen is gone.
void ExpectItOpensOnTheBodyPage(const std::filesystem::path& dir) {
    const auto opened = ReadJson(dir / "opened.json");
    EXPECT_EQ(FindInTree(opened, "CanvasRoot/Canvas/StartPanel"), nullptr);
    EXPECT_TRUE(Node(opened, kPages + "Page1")["active"]);
    EXPECT_FALSE(Node(opened, kPages + "Page2")["active"]);
    EXPECT_EQ(Selected(opened, 1), std::set<int>{1002});
    ExpectStarterLook(opened);
    EXPECT_EQ(Node(opened, kPanel + "UI/SaveTip")["groupAlpha"], 0.0);
    EXPECT_EQ(Node(opened, kPanel + "UI/ColorPanel")["groupAlpha"], 0.0) << "no swatches on the body tab";
}

// The editor: one slider moved, its value text follows.
void ExpectTheColourEditorOnTheHairTab(const std::filesystem::path& dir) {
    const auto editor = ReadJson(dir / "editor.json");
    EXPECT_EQ(Node(editor, kPanel + "UI/ColorPanel")["groupAlpha"], 1.0) << "swatches on the hair tab";
    EXPECT_EQ(Node(editor, kPanel + "UI/CustomColor")["groupAlpha"], 1.0);
    EXPECT_TRUE(Node(editor, kPanel + "UI/CustomColor/BG/Hair/fronthair")["active"]);
}

// The unlock: the congratulation window shows the item, which is unlocked and worn.
void ExpectTheUnlockedHairOn(const std::filesystem::path& dir) {
    const auto congrats = ReadJson(dir / "congrats.json");
    EXPECT_EQ(Node(congrats, "CanvasRoot/CanvasWindows/AdsCongratulaWindow/BG/item")["sprite"],
              Node(congrats, "CanvasRoot/CanvasWindows/ItemAdsWindow/bg/grid/show")["sprite"])
        << "the congratulation shows what the unlock window showed";
    EXPECT_FALSE(Locked(congrats, 2, 2009));
    EXPECT_EQ(Selected(ReadJson(dir / "unlocked.json"), 2), std::set<int>{2009}) << "the unlocked hair is on";
}

// Saved: the room screen is up; the character file holds what was worn and the colour, and is
// handed back in `role`.
void ExpectTheCharacterSavedToTheRoom(const std::filesystem::path& dir, nlohmann::json& role) {
    const auto saved = ReadJson(dir / "saved.json");
    EXPECT_EQ(FindInTree(saved, "CanvasRoot/Canvas/DressPanel"), nullptr);
    EXPECT_NE(FindInTree(saved, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    const auto data = dir / "data";
    role = Tool("save dump " + (data / "BodyDir" / "BodySave_1.data").string());
    EXPECT_EQ(role["class"], "LocalRoleData");
    EXPECT_EQ(role["SaveNameID"], 1);
    const auto ids = role["roleData"].get<std::vector<int>>();
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()),
              (std::set<int>{1002, 2009, 3001, 4002, 5002, 6003, 13002, 15003}));
    const std::string hair = role["HairColor"];
    ASSERT_TRUE(std::regex_match(hair, std::regex("[0-9A-F]{6}"))) << hair;
    // Swatch 108 is "F49AB8" (the table); the editor moved red only.
    EXPECT_EQ(hair.substr(2), "9AB8");
    EXPECT_NE(hair.substr(0, 2), "F4");
}

// The preferences count the character and keep the unlock; the reward is reported once, naming it.
void ExpectTheUnlockKeptAndReported(const std::filesystem::path& data) {
    EXPECT_EQ(Pref(data, "BodySaveSum"), 1);
    EXPECT_EQ(Pref(data, "DressItem"), "2009");
    EXPECT_EQ(Events(data, "RewardItem"), 1);
    std::ifstream in(data / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const auto event = nlohmann::json::parse(line);
        if (event["event"] == "RewardItem") {
            EXPECT_EQ(event["properties"], (nlohmann::json{{"Dress", 2009}}));
        }
    }
}

// The next start, same data: the unlock is kept, nothing else was written.
void ExpectTheNextStartKeepsTheUnlock(const std::filesystem::path& dir, const nlohmann::json& role) {
    const auto data = dir / "data";
    const GameRun again = RunGame(dir,
                                  In(dir,
                                     "wait-frames 10\ntap BG/Start\nwait-frames 30\ntap Tab2\nwait-frames "
                                     "5\ndump-tree @/again.json\nquit\n"),
                                  "");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto tree = ReadJson(dir / "again.json");
    EXPECT_FALSE(Locked(tree, 2, 2009));
    EXPECT_TRUE(Locked(tree, 2, 2010));
    EXPECT_EQ(Pref(data, "BodySaveSum"), 1) << "opening is not saving";
    EXPECT_EQ(Tool("save dump " + (data / "BodyDir" / "BodySave_1.data").string()), role);
}

}  // namespace

TEST(DressScreenTest, ANewPlayerDressesUnlocksAnItemAndSavesAndEverythingIsThereNextTime) {
    const auto dir = TempDir("dress-play");
    DemoNetwork(dir, "");
    ASSERT_NO_FATAL_FAILURE(Play(dir, {kStartOnTheBodyPage, kWearAFace, kColourTheHair, kUnlockHair2009,
                                       kWearClothes, kSaveToTheRoom}));

    ExpectItOpensOnTheBodyPage(dir);
    ExpectTheColourEditorOnTheHairTab(dir);
    ExpectTheUnlockedHairOn(dir);
    nlohmann::json role;
    ASSERT_NO_FATAL_FAILURE(ExpectTheCharacterSavedToTheRoom(dir, role));
    ExpectTheUnlockKeptAndReported(dir / "data");
    ASSERT_NO_FATAL_FAILURE(ExpectTheNextStartKeepsTheUnlock(dir, role));
}

TEST(DressScreenTest, TheUnlockWindowKeepsTheCellLockedUnlessTheVideoPaysOut) {
    struct Case {
        const char* name;
        const char* network;  // demo network settings
        const char* steps;    // after the window is up
        bool windowStays;
        bool toast;
    };
    const Case cases[] = {
        {"close", "", "tap ItemAdsWindow/bg/Close\nwait-frames 20\n", false, false},
        {"nofill", "noFill=true\n", "tap ItemAdsWindow/bg/Yes\nwait-frames 12\n", true, true},
        {"skipped", "closeBeforeReward=true\n", "tap ItemAdsWindow/bg/Yes\nwait-frames 20\nwait-seconds 3\n",
         false, false},
    };
    for (const Case& c : cases) {
        const auto dir = TempDir(std::string("dress-unlock-") + c.name);
        DemoNetwork(dir, c.network);
        std::string script = kToLockedHair;
        // No fill means no advert ever loads: the wait for one would only time out.
        if (std::string(c.network).find("noFill") != std::string::npos)
            script = std::regex_replace(script, std::regex("ads-wait-ready 10\n"), "wait-seconds 1\n");
        script += "dump-tree @/window.json\n";
        script += c.steps;
        script += "dump-tree @/after.json\nquit\n";
        const GameRun run = RunGame(dir, In(dir, script), "");
        ASSERT_EQ(run.exitCode, 0) << c.name << run.output;
        const auto window = ReadJson(dir / "window.json");
        EXPECT_EQ(Node(window, "CanvasRoot/CanvasWindows/ItemAdsWindow")["groupAlpha"], 1.0) << c.name;
        EXPECT_TRUE(Locked(window, 2, 2009));
        const auto after = ReadJson(dir / "after.json");
        const auto* open = FindInTree(after, "CanvasRoot/CanvasWindows/ItemAdsWindow");
        EXPECT_EQ(open && (*open)["groupAlpha"] == 1.0, c.windowStays) << c.name;
        const auto* toast = FindInTree(after, "CanvasRoot/CanvasTips/Toast/Text");
        EXPECT_EQ(toast != nullptr && (*toast)["text"] == "No video is ready yet. Try again in a moment!",
                  c.toast)
            << c.name;
        EXPECT_TRUE(Locked(after, 2, 2009)) << c.name;
        EXPECT_EQ(Selected(after, 2), Selected(window, 2)) << c.name << ": nothing was put on";
        EXPECT_EQ(Selected(after, 2).count(2009), 0u) << c.name;
        EXPECT_EQ(FindInTree(after, "CanvasRoot/CanvasWindows/AdsCongratulaWindow"), nullptr) << c.name;
        EXPECT_TRUE(Pref(dir / "data", "DressItem").is_null()) << c.name;
        EXPECT_EQ(Events(dir / "data", "RewardItem"), 0) << c.name;
    }
}

TEST(DressScreenTest, EditingASavedCharacterOverwritesItsFileAndDeleteAllKeepsTheBody) {
    const auto dir = TempDir("dress-edit");
    DemoNetwork(dir, "");
    // A first character, saved with eyes and a back hair.
    const std::string create = R"(wait-frames 10
tap BG/Start
wait-frames 30
tap Tab4
wait-frames 3
tap Cell4003
wait-frames 3
tap Tab3
wait-frames 3
tap Cell3002
wait-frames 3
tap ColorItem101
wait-frames 5
tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/Yes
wait-frames 30
quit
)";
    ASSERT_EQ(RunGame(dir, In(dir, create), "").exitCode, 0);
    const auto file = dir / "data" / "BodyDir" / "BodySave_1.data";
    const auto before = Tool("save dump " + file.string());
    EXPECT_EQ(before["HairColor"], "3B2A26");

    // Edited: its items and colour come back; delete-all keeps the body; saved over the same file.
    const std::string edit = R"(wait-frames 10
dress-open 1 1
wait-frames 30
dump-tree @/edit.json
tap UI/Delete
wait-frames 15
tap UI/DeleteTip/bg/Yes
wait-frames 15
dump-tree @/cleared.json
tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/Yes
wait-frames 30
quit
)";
    const GameRun run = RunGame(dir, In(dir, edit), "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto tree = ReadJson(dir / "edit.json");
    EXPECT_EQ(Selected(tree, 4), std::set<int>{4003});
    EXPECT_EQ(Selected(tree, 3), std::set<int>{3002});
    EXPECT_EQ(Selected(tree, 1), std::set<int>{1002});
    const auto cleared = ReadJson(dir / "cleared.json");
    EXPECT_EQ(Selected(cleared, 1), std::set<int>{1002});
    EXPECT_EQ(Selected(cleared, 4), std::set<int>{});
    EXPECT_EQ(Node(cleared, kPanel + "UI/DeleteTip")["groupAlpha"], 0.0);
    const auto after = Tool("save dump " + file.string());
    EXPECT_EQ(after["roleData"], nlohmann::json::array({1002}));
    EXPECT_EQ(after["HairColor"], "3B2A26");
    EXPECT_EQ(Pref(dir / "data", "BodySaveSum"), 1) << "an edit keeps its number";
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "BodyDir" / "BodySave_2.data"));

    // Leaving without saving writes nothing and keeps the count.
    const GameRun leave = RunGame(dir,
                                  In(dir,
                                     "wait-frames 10\ntap BG/Start\nwait-frames 30\ntap Tab4\nwait-frames "
                                     "3\ntap Cell4002\nwait-frames 3\n"
                                     "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\nwait-frames "
                                     "30\ndump-tree @/left.json\nquit\n"),
                                  "");
    ASSERT_EQ(leave.exitCode, 0) << leave.output;
    EXPECT_NE(FindInTree(ReadJson(dir / "left.json"), "CanvasRoot/Canvas/RoomPanel"), nullptr);
    EXPECT_EQ(Pref(dir / "data", "BodySaveSum"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "BodyDir" / "BodySave_2.data"));

    // A book suit on a new character: the suit's items and the default body; saved as number 2;
    // the room's add button leads back to a fresh new character.
    const GameRun suit = RunGame(dir, In(dir, R"(wait-frames 10
dress-open 2 1
wait-frames 30
dump-tree @/suit.json
tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/Yes
wait-frames 30
tap AddBG/Add
wait-frames 30
dump-tree @/new.json
quit
)"),
                                 "");
    ASSERT_EQ(suit.exitCode, 0) << suit.output;
    const auto suitTree = ReadJson(dir / "suit.json");
    EXPECT_EQ(Selected(suitTree, 1), std::set<int>{1002});
    // Every item of the suit is worn (item ids are their category times 1000 plus a number).
    const std::set<int> suitItems = SuitItems(1);
    ASSERT_FALSE(suitItems.empty());
    for (int id : suitItems) EXPECT_EQ(Selected(suitTree, id / 1000).count(id), 1u) << id;
    const auto second = Tool("save dump " + (dir / "data" / "BodyDir" / "BodySave_2.data").string());
    EXPECT_EQ(second["SaveNameID"], 2);
    EXPECT_EQ(Pref(dir / "data", "BodySaveSum"), 2);
    const auto fresh = ReadJson(dir / "new.json");
    EXPECT_EQ(FindInTree(fresh, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    ExpectStarterLook(fresh);
    EXPECT_EQ(Selected(fresh, 1), std::set<int>{1002});
}

TEST(DressScreenTest, ASaveThatFailsKeepsThePlayerWithTheCharacterAndTellsThem) {
    const auto dir = TempDir("dress-save-fails");
    DemoNetwork(dir, "");
    // A file where the characters' folder should be: no character can be written.
    std::ofstream(dir / "data" / "BodyDir") << "not a folder";
    const GameRun run = RunGame(dir, In(dir, R"(wait-frames 10
tap BG/Start
wait-frames 30
tap Tab4
wait-frames 3
tap Cell4002
wait-frames 5
tap UI/Save
wait-frames 15
tap UI/SaveTip/bg/Yes
wait-frames 30
dump-tree @/failed.json
quit
)"),
                                "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto tree = ReadJson(dir / "failed.json");
    EXPECT_NE(FindInTree(tree, "CanvasRoot/Canvas/DressPanel"), nullptr) << "still dressing";
    EXPECT_EQ(FindInTree(tree, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    EXPECT_EQ(Node(tree, kPanel + "UI/SaveTip")["groupAlpha"], 0.0);
    EXPECT_EQ(Selected(tree, 4), std::set<int>{4002}) << "the character is as it was";
    const auto* toast = FindInTree(tree, "CanvasRoot/CanvasTips/Toast/Text");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ((*toast)["text"], "The character could not be saved. Please try again!");
    const auto sum = Pref(dir / "data", "BodySaveSum");
    // The number stays taken: a failed save may still have left a file, and a skipped number is
    // harmless where a reused one would write over a character.
    EXPECT_EQ(sum, 1) << sum;
}

TEST(DressScreenTest, RandomizeKeepsLockedCategoriesAndUndoRedoWalkThroughTheChanges) {
    const auto dir = TempDir("dress-random");
    DemoNetwork(dir, "");
    const std::string script = R"(wait-frames 10
tap BG/Start
wait-frames 30
dump-tree @/opened.json
tap Tab4
wait-frames 3
tap Cell4002
wait-frames 5
tap UI/Extras/Lock
wait-frames 20
dump-tree @/before.json
tap UI/Extras/Random
wait-frames 150
dump-tree @/random.json
tap UI/Extras/Undo
wait-frames 150
dump-tree @/undone.json
tap UI/Extras/Redo
wait-frames 150
dump-tree @/redone.json
tap UI/Extras/Undo
wait-frames 150
tap UI/Extras/Undo
wait-frames 150
dump-tree @/start.json
quit
)";
    // Several seeds: randomize must never undo a lock nor pick an item behind an advert.
    const std::set<int> advertItems = AdvertItems();
    ASSERT_FALSE(advertItems.empty());
    for (int seed : {1, 2, 3}) {
        const GameRun run = RunGame(dir, In(dir, script), "--seed " + std::to_string(seed));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto before = ReadJson(dir / "before.json");
        const auto random = ReadJson(dir / "random.json");
        const auto undone = ReadJson(dir / "undone.json");
        const auto redone = ReadJson(dir / "redone.json");
        const auto start = ReadJson(dir / "start.json");
        EXPECT_TRUE(Node(before, kPanel + "UI/Scroll/Horizontal/Viewport/mask/Content/Tab4/Lock")["active"]);
        EXPECT_EQ(Selected(random, 4), std::set<int>{4002}) << "the locked eyes stay, seed " << seed;
        bool changed = false;
        for (int category = 1; category <= 18; ++category) {
            const auto picked = Selected(random, category);
            for (int id : picked) EXPECT_FALSE(advertItems.count(id)) << id << " seed " << seed;
            EXPECT_FALSE(picked.empty()) << "a category is either worn or shows its take-off";
            EXPECT_EQ(Selected(undone, category), Selected(before, category)) << category << " seed " << seed;
            EXPECT_EQ(Selected(redone, category), picked) << category << " seed " << seed;
            changed = changed || picked != Selected(before, category);
            // Two undos from the randomized outfit: back to the opening, before the eyes went on.
            if (category != 4) {
                EXPECT_EQ(Selected(start, category), Selected(before, category)) << category;
            }
        }
        EXPECT_EQ(Selected(start, 4), Selected(ReadJson(dir / "opened.json"), 4))
            << "the starter look's eyes";
        EXPECT_TRUE(changed) << "randomize changed something, seed " << seed;
        // Hair and a face always: the front hair, brows and mouth are never left bare.
        for (int category : {2, 5, 6})
            EXPECT_EQ(Selected(random, category).count(category * 1000), 0u) << category;
    }
}

TEST(DressScreenTest, UndoAndRedoTakeBackDeleteAllAndTheHairColourAndTheSaveKeepsWhereTheyLand) {
    struct Case {
        const char* name;
        const char* steps;  // after eyes, a front hair, a swatch and delete-all
        bool dressed;       // saved in the starter look with the eyes and front hair (or in the body only)
        bool starterHair;   // saved with the starter look's hair colour (or with swatch 107, which no starter
                            // look wears: a swatch the hair has already would change nothing to undo)
    };
    const Case cases[] = {
        {"undo delete-all", "tap UI/Extras/Undo\nwait-frames 150\n", true, false},
        // Undo brings back the colour the starter look came with.
        {"undo the swatch too", "tap UI/Extras/Undo\nwait-frames 150\ntap UI/Extras/Undo\nwait-frames 60\n",
         true, true},
        {"undo twice, redo twice",
         "tap UI/Extras/Undo\nwait-frames 150\ntap UI/Extras/Undo\nwait-frames 60\ntap "
         "UI/Extras/Redo\nwait-frames 60\n"
         "tap UI/Extras/Redo\nwait-frames 150\n",
         false, false},
    };
    for (const Case& c : cases) {
        const auto dir = TempDir("dress-undo");
        DemoNetwork(dir, "");
        std::string script = R"(wait-frames 10
tap BG/Start
wait-frames 30
dump-tree @/opened.json
tap Tab4
wait-frames 3
tap Cell4002
wait-frames 10
tap Tab2
wait-frames 3
tap Cell2001
wait-frames 10
tap ColorItem107
wait-frames 10
tap UI/Delete
wait-frames 15
tap UI/DeleteTip/bg/Yes
wait-frames 15
)";
        script += c.steps;
        script += "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\nwait-frames 30\nquit\n";
        const GameRun run = RunGame(dir, In(dir, script), "");
        ASSERT_EQ(run.exitCode, 0) << c.name << run.output;
        const auto role = Tool("save dump " + (dir / "data" / "BodyDir" / "BodySave_1.data").string());
        const auto ids = role["roleData"].get<std::vector<int>>();
        const auto opened = ReadJson(dir / "opened.json");
        std::set<int> saved = {1002};
        if (c.dressed) {
            for (int id : HairAndFace(opened))
                if (id / 1000 != 2 && id / 1000 != 4) saved.insert(id);
            saved.insert({2001, 4002});
        }
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), saved) << c.name;
        EXPECT_EQ(role["HairColor"], c.starterHair ? StarterHair(HairAndFace(opened)) : "E86A5B") << c.name;
    }
}

TEST(DressScreenTest, ATabSwitchShowsAnInterstitialOnceOneIsDue) {
    // The built resources, linked file by file, with an interstitial due after 3 s instead of minutes.
    const auto dir = TempDir("dress-interstitial");
    DemoNetwork(dir, "");
    const std::filesystem::path built(WARDROBE_BUILT_RES), res = dir / "res";
    std::filesystem::create_directories(res / "Table");
    for (const auto& entry : std::filesystem::directory_iterator(built))
        if (entry.path().filename() != "Table")
            std::filesystem::create_directory_symlink(entry.path(), res / entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(built / "Table"))
        if (entry.path().filename() != "global.json")
            std::filesystem::create_symlink(entry.path(), res / "Table" / entry.path().filename());
    // Tables hold one record a line.
    std::ofstream table(res / "Table" / "global.json");
    table << "[\n";
    bool firstRow = true;
    for (auto row : ReadJson(built / "Table" / "global.json")) {
        if (row["stringID"] == "InsertTime") row["param1"] = "3";
        table << (firstRow ? "" : ",\n") << row.dump();
        firstRow = false;
    }
    table << "\n]";
    table.close();

    const GameRun run = RunGame(dir, In(dir, R"(wait-frames 10
tap BG/Start
wait-frames 30
tap Tab3
wait-frames 10
dump-tree @/early.json
wait-seconds 4
tap Tab2
wait-frames 30
dump-tree @/due.json
wait-seconds 2.5
tap DemoAdvert/Close
wait-frames 30
tap Tab4
wait-frames 30
dump-tree @/after.json
quit
)"),
                                "--res " + res.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto advertUp = [](const nlohmann::json& tree) {
        const std::string dump = tree.dump();
        return dump.find("\"DemoAdvert\"") != std::string::npos;
    };
    EXPECT_FALSE(advertUp(ReadJson(dir / "early.json"))) << "none is due in the first seconds";
    const auto due = ReadJson(dir / "due.json");
    EXPECT_TRUE(advertUp(due));
    EXPECT_TRUE(Node(due, kPages + "Page2")["active"]) << "the tab switched as well";
    EXPECT_FALSE(advertUp(ReadJson(dir / "after.json"))) << "the next one waits for its own time";
    EXPECT_EQ(Events(dir / "data", "IntersdAdsPersonalValue"), 1)
        << "one interstitial watched, counted for attribution";
}

TEST(DressScreenTest, TheScreenFitsTallPhonesAndTablets) {
    struct Size {
        int w, h;
    };
    using Box = std::array<float, 4>;  // left, top, right, bottom on screen
    auto box = [](const nlohmann::json& tree, const std::string& path) {
        return Node(tree, path)["screenRect"].get<Box>();
    };
    auto inside = [](const Box& b, const Size& s) {
        return b[0] >= -1 && b[1] >= -1 && b[2] <= s.w + 1 && b[3] <= s.h + 1;
    };
    auto apart = [](const Box& a, const Box& b) {
        return a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1];
    };
    for (Size s : {Size{1080, 1920}, Size{1080, 2340}, Size{1536, 2048}}) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        const auto dir = TempDir("dress-size-" + size);
        DemoNetwork(dir, "");
        const GameRun run = RunGame(dir, In(dir, R"(wait-frames 10
tap BG/Start
wait-frames 30
tap Tab2
wait-frames 5
screenshot @/dress.png
dump-tree @/tree.json
tap ColorPanel/Draw
wait-frames 10
dump-tree @/editor.json
tap CustomColor/BG/No
wait-frames 10
tap Tab4
wait-frames 5
tap Cell4007
wait-frames 20
dump-tree @/unlock.json
quit
)"),
                                    "--screen " + size);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        Png png(dir / "dress.png");
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(png.w(), s.w);
        EXPECT_GT(png.Variety(), 40) << "a drawn screen, not a blank one";

        // Every control on screen, none over another, the character above the tabs and pages.
        const auto tree = ReadJson(dir / "tree.json");
        EXPECT_EQ(Node(tree, kPanel + "UI/ColorPanel")["groupAlpha"], 1.0);
        const std::vector<std::string> controls = {"UI/BookButton",    "UI/Save",        "UI/Delete",
                                                   "UI/Extras/Random", "UI/Extras/Lock", "UI/Extras/Undo",
                                                   "UI/Extras/Redo",   "UI/ColorPanel",  "UI/Scroll"};
        for (size_t i = 0; i < controls.size(); ++i) {
            const Box a = box(tree, kPanel + controls[i]);
            EXPECT_TRUE(inside(a, s)) << size << " " << controls[i];
            for (size_t k = i + 1; k < controls.size(); ++k)
                EXPECT_TRUE(apart(a, box(tree, kPanel + controls[k])))
                    << size << " " << controls[i] << " / " << controls[k];
        }
        EXPECT_LE(box(tree, kPanel + "Player")[3], box(tree, kPanel + "UI/Scroll")[1] + 1) << size;

        // Cells large enough to tell items apart, their columns in the middle of the page.
        const std::string content = kPages + "Page2/Viewport/Content";
        const Box view = box(tree, kPages + "Page2/Viewport");
        float left = 1e9f, right = -1e9f;
        for (const auto& cell : Node(tree, content)["children"]) {
            const Box c = cell["screenRect"].get<Box>();
            EXPECT_GE(c[2] - c[0], 200) << size << " " << cell["name"];
            left = std::min(left, c[0]);
            right = std::max(right, c[2]);
        }
        EXPECT_NEAR(left - view[0], view[2] - right, 2) << size;
        EXPECT_TRUE(inside(view, s)) << size;

        // The editor and the unlock window stand whole on the screen.
        EXPECT_TRUE(inside(box(ReadJson(dir / "editor.json"), kPanel + "UI/CustomColor/BG"), s)) << size;
        const auto unlock = ReadJson(dir / "unlock.json");
        EXPECT_EQ(Node(unlock, "CanvasRoot/CanvasWindows/ItemAdsWindow")["groupAlpha"], 1.0) << size;
        const std::string window = "CanvasRoot/CanvasWindows/ItemAdsWindow/bg/";
        EXPECT_TRUE(inside(box(unlock, "CanvasRoot/CanvasWindows/ItemAdsWindow/bg"), s)) << size;
        EXPECT_TRUE(apart(box(unlock, window + "Text"), box(unlock, window + "grid"))) << size;
        EXPECT_TRUE(apart(box(unlock, window + "grid"), box(unlock, window + "Yes"))) << size;
    }
}

// "No body" is a body the player may pick: the character shows its stand-in, never a blank box,
// and the record keeps it. An item and its take-off cell tapped within one frame leave the
// category empty: the take-off row never goes on the character nor into the file.
TEST(DressScreenTest, NoBodyAndAnItemTappedWithItsTakeOffSaveWhatTheScreenShows) {
    const auto dir = TempDir("dress-nobody");
    DemoNetwork(dir, "");
    const GameRun run = RunGame(dir, In(dir, R"(wait-frames 10
tap BG/Start
wait-frames 30
tap Cell1000
wait-frames 10
screenshot @/nobody.png
dump-tree @/nobody.json
tap Tab4
wait-frames 3
tap Cell4002
wait-frames 5
tap-together Cell4003 Cell4000
wait-frames 10
dump-tree @/together.json
)") + kSaveAndQuit,
                                "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto tree = ReadJson(dir / "nobody.json");
    EXPECT_EQ(Selected(tree, 1), std::set<int>{1000});
    const auto area = Node(tree, kPanel + "Player")["screenRect"].get<std::array<float, 4>>();
    Png shot(dir / "nobody.png");
    ASSERT_TRUE(shot.ok());
    int white = 0, all = 0;
    for (int y = static_cast<int>(area[1]); y < static_cast<int>(area[3]); y += 4)
        for (int x = static_cast<int>(area[0]); x < static_cast<int>(area[2]); x += 4, ++all) {
            const uint8_t* p = shot.at(x, y);
            if (p[0] > 250 && p[1] > 250 && p[2] > 250) ++white;
        }
    ASSERT_GT(all, 0);
    EXPECT_LT(white, all / 20) << white << " of " << all << " points white where the character stands";

    const auto together = ReadJson(dir / "together.json");
    EXPECT_EQ(Selected(together, 4), std::set<int>{4000}) << "only the take-off cell is lit";
    const auto saved = Tool("save dump " + (dir / "data" / "BodyDir" / "BodySave_1.data").string());
    // What the screen shows: the no-body cell's body and the starter look's hair and face, no eyes.
    std::set<int> shown = HairAndFace(together);
    EXPECT_EQ(shown.count(4002) + shown.count(4003), 0u);
    shown.insert(1000);
    const auto ids = saved["roleData"].get<std::vector<int>>();
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), shown);
}

// Cells and hair swatches come in the order of their tables' files, whatever their ids.
TEST(DressScreenTest, CellsAndSwatchesFollowTheTablesOrder) {
    const auto res = CopyOfResources("dress-order-res");
    // Swaps the whole lines of two rows.
    auto swapRows = [](const std::filesystem::path& file, const std::string& a, const std::string& b) {
        std::string text = ReadAll(file);
        auto line = [&](const std::string& start) {
            const size_t at = text.find("\n" + start) + 1;
            return std::make_pair(at, text.find('\n', at) - at);
        };
        const auto [pa, na] = line(a);
        const auto [pb, nb] = line(b);
        ASSERT_LT(pa, pb);
        const std::string la = text.substr(pa, na), lb = text.substr(pb, nb);
        text.replace(pb, nb, la);
        text.replace(pa, na, lb);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    };
    swapRows(res / "Table/deploy_dressup.json", "{\"ID\":4002,", "{\"ID\":4005,");
    swapRows(res / "Table/total_color.json", "{\"ID\":101,", "{\"ID\":103,");
    const auto dir = TempDir("dress-order");
    DemoNetwork(dir, "");
    const GameRun run = RunGame(dir,
                                In(dir,
                                   "wait-frames 10\ntap BG/Start\nwait-frames 30\ntap Tab2\nwait-frames 5\n"
                                   "dump-tree @/tree.json\nquit\n"),
                                "--res " + res.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto tree = ReadJson(dir / "tree.json");
    std::vector<std::string> cells;
    for (const auto& cell : Node(tree, kPages + "Page4/Viewport/Content")["children"])
        cells.push_back(cell["name"]);
    ASSERT_GE(cells.size(), 6u);
    EXPECT_EQ(
        std::vector<std::string>(cells.begin(), cells.begin() + 6),
        (std::vector<std::string>{"Cell4000", "Cell4001", "Cell4005", "Cell4003", "Cell4004", "Cell4002"}));
    std::vector<std::string> swatches;
    for (const auto& s : Node(tree, kPanel + "UI/ColorPanel/Grid")["children"]) swatches.push_back(s["name"]);
    ASSERT_GE(swatches.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(swatches.begin(), swatches.begin() + 3),
              (std::vector<std::string>{"ColorItem103", "ColorItem102", "ColorItem101"}));
}

// A suit put on, or "Yes" on the delete-all prompt, while randomize still plays its clicks: the
// result is the suit or an empty outfit, never a mix, and the file saved is what shows.
TEST(DressScreenTest, ASuitOrDeleteAllWhileRandomizePlaysGivesTheSuitOrNothing) {
    const std::set<int> suit = SuitItems(1);
    ASSERT_FALSE(suit.empty());
    struct Case {
        const char* name;
        const char* steps;  // from the randomize on, up to the last tap
        const char* tap;
        bool suitOn;
    };
    const Case cases[] = {
        {"suit", "tap UI/BookButton\nwait-panel BookPanel\nwait-frames 5\n", "BookItem1/OneDress", true},
        {"delete-all", "tap UI/Delete\nwait-frames 15\n", "UI/DeleteTip/bg/Yes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = TempDir(std::string("dress-busy-") + c.name);
        DemoNetwork(dir, "");
        const GameRun run = RunGame(dir,
                                    In(dir, std::string(R"(wait-frames 10
tap BG/Start
wait-frames 30
tap UI/Extras/Random
wait-frames 14
)") + c.steps + "dump-tree @/playing.json\ntap " +
                                                c.tap + R"(
wait-frames 240
dump-tree @/after.json
)" + kSaveAndQuit),
                                    "--seed 3");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Randomize was still playing (its button dimmed) when the suit or the "Yes" was tapped.
        EXPECT_LT(Node(ReadJson(dir / "playing.json"), kPanel + "UI/Extras/Random")["color"][3].get<float>(),
                  0.5f);
        const auto after = ReadJson(dir / "after.json");
        std::set<int> worn;
        for (int category = 2; category <= 18; ++category) {
            // The items lit on the page (a take-off cell may be lit or not: delete-all keeps its look).
            std::set<int> shown, want;
            for (int id : Selected(after, category))
                if (id % 1000 != 0) shown.insert(id);
            for (int id : suit)
                if (c.suitOn && id / 1000 == category) want.insert(id);
            EXPECT_EQ(shown, want) << "category " << category;
            worn.insert(shown.begin(), shown.end());
        }
        EXPECT_EQ(Node(after, kPanel + "UI/DeleteTip")["groupAlpha"], 0.0);
        const auto saved = Tool("save dump " + (dir / "data" / "BodyDir" / "BodySave_1.data").string());
        std::set<int> inFile;
        for (int id : saved["roleData"]) inFile.insert(id / 1000 == 1 ? 0 : id);
        inFile.erase(0);
        EXPECT_EQ(inFile, worn);
    }
}

}  // namespace WARDROBE_UNITY_ID
