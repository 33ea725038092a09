// The room as a new player meets it: two characters made and saved on the dress screen, a room
// decorated with every kind of object, a typed bubble, drags, bringing to the front and a drop on
// the delete zone, the loss of focus; then the game started again on the same data folder, and the
// character cells' rename, delete and edit (back on the dress screen and back again).
#include <gtest/gtest.h>

#include <cmath>

#include <array>
#include <fstream>
#include <set>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

std::string Tool(const std::string& args) {
    return std::string("SDL_VIDEODRIVER=dummy ") + WARDROBE_TOOL_BIN + " " + args;
}

nlohmann::json Dump(const std::filesystem::path& file) {
    const GameRun run = RunCommand(Tool("save dump " + file.string() + " 2>/dev/null"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return nlohmann::json::parse(run.output, nullptr, false);
}

// The room's objects as (type, id or character, x, y, text).
struct Item {
    int type, id;
    float x, y;
    std::string text;
    bool operator==(const Item& o) const {
        return type == o.type && id == o.id && std::abs(x - o.x) < 0.01f && std::abs(y - o.y) < 0.01f &&
               text == o.text;
    }
};
// Where the script's `drag` leaves an object that stood at `from`: the drag begins at the first of
// its twelve steps, and the object moves by the finger's way from there.
float Dragged(float from, float to) {
    return to - (to - from) / 12;
}
std::vector<Item> Items(const nlohmann::json& room) {
    std::vector<Item> items;
    for (const auto& i : room["localRoomDataItems"])
        items.push_back({i["type"].get<int>(),
                         i["type"] == 1 ? i["SaveNameID"].get<int>() : i["ID"].get<int>(),
                         i["posX"].get<float>(), i["posY"].get<float>(),
                         i["Text"].is_null() ? std::string("<null>") : i["Text"].get<std::string>()});
    return items;
}

std::vector<std::string> ChildNames(const nlohmann::json* node) {
    std::vector<std::string> names;
    if (node)
        for (const auto& c : (*node)["children"]) names.push_back(c["name"]);
    return names;
}

std::set<int> Worn(const nlohmann::json& role) {
    const auto ids = role["roleData"].get<std::vector<int>>();
    return {ids.begin(), ids.end()};
}

// The cells on dress page `category` whose frame shows them worn.
std::set<int> Selected(const nlohmann::json& tree, int category) {
    std::set<int> ids;
    const auto* content = FindInTree(tree, "CanvasRoot/Canvas/DressPanel/UI/Scroll/Vertical/Page" +
                                               std::to_string(category) + "/Viewport/Content");
    if (content)
        for (const auto& cell : (*content)["children"])
            if (cell.value("sprite", "") == "dressItemSelect")
                ids.insert(std::stoi(cell["name"].get<std::string>().substr(4)));
    return ids;
}

// Dress-screen steps: a tab, then one of its cells.
std::string Wear(int category, int id) {
    return "tap Tab" + std::to_string(category) + "\nwait-frames 3\ntap Cell" + std::to_string(id) +
           "\nwait-frames 3\n";
}
const char* kSave =
    "tap UI/Save\n"
    "wait-frames 15\n"
    "tap UI/SaveTip/bg/Yes\n"
    "wait-panel RoomPanel\n";
const char* kDress = "wait-panel DressPanel\nwait-frames 30\n";
const std::string kRoom = "CanvasRoot/Canvas/RoomPanel/";
const std::string kCharacters = kRoom + "UI/Scroll/Vertical/Page1/Viewport/Content";

const std::string kOpts = "--screen 1080x1920 --no-java";

// Two characters made and saved on the dress screen, then a room decorated with a background, both
// characters, a decoration, a sticker and a typed bubble; the first character brought to the front,
// the sticker dropped on the delete zone, and the focus lost.
void MakeTwoCharactersAndDecorateARoom(const std::filesystem::path& dir) {
    // Screen points at 1080 x 1920, y down: the room layer is the part above the editing bar, its
    // centre at (540, 630).
    const std::string first =
        "wait-frames 5\ntap StartPanel/BG/Start\n" + std::string(kDress) + Wear(4, 4003) + Wear(3, 3002) +
        kSave + "dump-tree " + (dir / "after-first.json").string() +
        "\n"
        "tap AddBG/Add\n" +
        kDress + Wear(2, 2003) + Wear(5, 5003) + kSave + "dump-tree " + (dir / "opened.json").string() +
        "\n"
        "tap Tab2\n"
        "tap RoomGridItem_20003\n"
        "tap Tab1\n"
        "tap RoomGridBodyItem_1\n"
        "drag RoomRole_1 300 900\n"
        "tap RoomGridBodyItem_2\n"
        "drag RoomRole_2 780 900\n"
        "tap Tab3\n"
        "tap RoomGridItem_30004\n"
        "drag RoomItem_30004 540 420\n"
        "tap Tab5\n"
        "tap RoomGridItem_50004\n"
        "drag RoomItem_50004 540 1150\n"
        "tap Tab4\n"
        "tap RoomGridItem_40004\n"
        "drag RoomChatItem_40004 760 300\n"
        // The click that ends a drag is not a tap: the next one starts typing.
        "tap RoomChatItem_40004\n"
        "key Backspace\nkey Backspace\nkey Backspace\n"
        "type Hello 你好 Привет\n"
        "compose にほん\n"
        "dump-tree " +
        (dir / "composing.json").string() +
        "\n"
        "type 日本🌸\n"
        "key Return\n"
        // The first character to the front, then the sticker onto the delete zone.
        "press 300 900\nrelease 300 900\n"
        "press 540 1150\nmove 560 1200\nmove 560 1400\nmove 540 1600\n"
        "dump-tree " +
        (dir / "dragging.json").string() +
        "\n"
        "release 540 1600\n"
        "wait-frames 2\n"
        "dump-tree " +
        (dir / "placed.json").string() +
        "\n"
        "focus lost\n"
        "quit\n";
    GameRun run = RunGame(dir, first, kOpts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Привет"), std::string::npos) << "typed text is never logged";
    EXPECT_EQ(run.output.find("Hello"), std::string::npos);
}

// Each save on the dress screen closed it and opened the room with the new character listed; the
// first character's file is handed back for the later steps.
void ExpectEachSaveListedItsCharacterInTheRoom(const std::filesystem::path& dir, nlohmann::json& one) {
    const auto data = dir / "data";
    const auto afterFirst = ReadJson(dir / "after-first.json");
    EXPECT_EQ(FindInTree(afterFirst, "CanvasRoot/Canvas/DressPanel"), nullptr);
    EXPECT_EQ(ChildNames(FindInTree(afterFirst, kCharacters)),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_1"}));
    const auto opened = ReadJson(dir / "opened.json");
    EXPECT_EQ(ChildNames(FindInTree(opened, kCharacters)),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_2", "RoomGridBodyItem_1"}))
        << "the add button, then the characters newest first";
    one = Dump(data / "BodyDir/BodySave_1.data");
    const auto two = Dump(data / "BodyDir/BodySave_2.data");
    EXPECT_TRUE(Worn(one).count(4003) && Worn(one).count(3002)) << one.dump();
    EXPECT_TRUE(Worn(two).count(2003) && Worn(two).count(5003)) << two.dump();
    EXPECT_FALSE(Worn(two).count(4003)) << "the second character started new";
}

// The composition shows in the bubble as it is typed; the delete zone shows only while dragging.
void ExpectTheBubbleComposedAndTheDeleteZoneShownWhileDragging(const std::filesystem::path& dir) {
    const auto composing = ReadJson(dir / "composing.json");
    const auto* bubbleText = FindInTree(composing, kRoom + "Content/RoomChatItem_40004/Text");
    ASSERT_TRUE(bubbleText);
    EXPECT_EQ((*bubbleText)["text"], "Hello 你好 Приветにほん|") << "the composition shows in the bubble";
    const auto* bubble = FindInTree(composing, kRoom + "Content/RoomChatItem_40004");
    EXPECT_GT((*bubble)["size"][0].get<float>(), 520) << "the bubble grew with its text";

    const auto dragging = ReadJson(dir / "dragging.json");
    const auto* zone = FindInTree(dragging, kRoom + "UI/Scroll/Horizontal/Delete");
    ASSERT_TRUE(zone);
    EXPECT_TRUE((*zone)["active"].get<bool>()) << "the delete zone shows while dragging";
    const auto placed = ReadJson(dir / "placed.json");
    EXPECT_FALSE((*FindInTree(placed, kRoom + "UI/Scroll/Horizontal/Delete"))["active"].get<bool>());
}

// The decorated room, back to front: the sticker gone, the first character in front, the text as
// typed less the emoji the fonts cannot draw.
std::vector<Item> DecoratedRoom() {
    return {{1, 2, Dragged(10, 240), Dragged(10, -270), "<null>"},
            {3, 30004, Dragged(20, 0), Dragged(20, 210), "<null>"},
            {4, 40004, Dragged(40, 220), Dragged(40, 330), "Hello 你好 Привет日本"},
            {1, 1, Dragged(0, -240), Dragged(0, -270), "<null>"}};
}

// Saved on the loss of focus, as decorated.
void ExpectTheRoomSavedOnTheLossOfFocus(const std::filesystem::path& data,
                                        const std::vector<Item>& expected) {
    nlohmann::json room = Dump(data / "RoomSave_0.data");
    ASSERT_FALSE(room.is_discarded());
    EXPECT_EQ(room["BGID"], 20003);
    EXPECT_EQ(Items(room), expected);
}

// From the start screen to the room, through the dress screen left without saving.
const std::string kToRoom = "wait-frames 5\ntap StartPanel/BG/Start\n" + std::string(kDress) +
                            "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\nwait-panel RoomPanel\n";

// Started again on the same folder: the first character renamed, the second one's delete asked
// and kept, then asked again and done.
void ReopenRenameTheFirstAndDeleteTheSecond(const std::filesystem::path& dir) {
    const std::string second = kToRoom + "dump-tree " + (dir / "reopened.json").string() +
                               "\n"
                               "tap RoomGridBodyItem_1/InputField\n" +
                               [] {
                                   std::string keys;
                                   for (int i = 0; i < 10; ++i) keys += "key Backspace\n";
                                   return keys;
                               }() +
                               "type Mimi 小美\n"
                               "key Return\n"
                               // The card's delete asks first, naming the character: kept once, deleted then.
                               "tap RoomGridBodyItem_2/Delete\n"
                               "wait-frames 20\n"
                               "dump-tree " +
                               (dir / "asked.json").string() +
                               "\n"
                               "tap DeleteRoleTip/bg/No\n"
                               "wait-frames 20\n"
                               "dump-tree " +
                               (dir / "kept.json").string() +
                               "\n"
                               "tap RoomGridBodyItem_2/Delete\n"
                               "wait-frames 20\n"
                               "tap DeleteRoleTip/bg/Yes\n"
                               "wait-frames 20\n"
                               "dump-tree " +
                               (dir / "edited.json").string() +
                               "\n"
                               "focus lost\n"
                               "quit\n";
    const GameRun run = RunGame(dir, second, kOpts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

// The same room came back, the bubble's text and the first character where they were left.
void ExpectTheSameRoomCameBack(const std::filesystem::path& dir, const nlohmann::json& one) {
    const auto reopened = ReadJson(dir / "reopened.json");
    EXPECT_EQ(ChildNames(FindInTree(reopened, kRoom + "Content")),
              (std::vector<std::string>{"RoomRole_2", "RoomItem_30004", "RoomChatItem_40004", "RoomRole_1"}));
    const auto* shown = FindInTree(reopened, kRoom + "Content/RoomChatItem_40004/Text");
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["text"], "Hello 你好 Привет日本");
    const auto* first1 = FindInTree(reopened, kRoom + "Content/RoomRole_1");
    ASSERT_TRUE(first1);
    EXPECT_FLOAT_EQ((*first1)["position"][0].get<float>(), Dragged(0, -240));
    EXPECT_FLOAT_EQ((*first1)["position"][1].get<float>(), Dragged(0, -270));
    EXPECT_EQ((*first1)["children"].size(), one["roleData"].size()) << "one layer per saved item";
}

// The delete asked naming the character, "Keep" kept it, "Delete" removed its card and file; the
// rename kept the outfit, and the room still holds the deleted character until the next load.
void ExpectTheRenameAndTheAskedDelete(const std::filesystem::path& dir, const nlohmann::json& one,
                                      const std::vector<Item>& expected) {
    const auto data = dir / "data";
    const auto asked = ReadJson(dir / "asked.json");
    EXPECT_EQ((*FindInTree(asked, kRoom + "UI/DeleteRoleTip"))["groupAlpha"], 1.0);
    EXPECT_EQ((*FindInTree(asked, kRoom + "UI/DeleteRoleTip/bg/Text"))["text"],
              "Delete “Cutie 2”?\nThis can't be undone.");
    EXPECT_EQ((*FindInTree(asked, kRoom + "UI/DeleteRoleTip/bg/Yes/Text"))["text"], "Delete");
    EXPECT_EQ((*FindInTree(asked, kRoom + "UI/DeleteRoleTip/bg/No/Text"))["text"], "Keep");
    const auto kept = ReadJson(dir / "kept.json");
    EXPECT_EQ((*FindInTree(kept, kRoom + "UI/DeleteRoleTip"))["groupAlpha"], 0.0);
    EXPECT_EQ(ChildNames(FindInTree(kept, kCharacters)),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_2", "RoomGridBodyItem_1"}))
        << "\"Keep\" keeps the character";
    const auto edited = ReadJson(dir / "edited.json");
    EXPECT_EQ(ChildNames(FindInTree(edited, kCharacters)),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_1"}));
    EXPECT_FALSE(std::filesystem::exists(data / "BodyDir/BodySave_2.data"));

    const auto renamed = Dump(data / "BodyDir/BodySave_1.data");
    EXPECT_EQ(renamed["NickName"], "Mimi 小美");
    EXPECT_EQ(renamed["roleData"], one["roleData"]) << "renaming keeps the outfit";
    EXPECT_EQ(Items(Dump(data / "RoomSave_0.data")), expected)
        << "the deleted character stays placed until the next load";
}

// The third start: the new name is listed, the character whose file is gone has left the room;
// then the first character edited on the dress screen and saved there.
void ReopenAndEditTheFirstCharacter(const std::filesystem::path& dir) {
    const std::string third = kToRoom + "dump-tree " + (dir / "third.json").string() +
                              "\n"
                              "tap RoomGridBodyItem_1/Edit\n" +
                              kDress + "dump-tree " + (dir / "editing.json").string() + "\n" + Wear(6, 6003) +
                              kSave + "dump-tree " + (dir / "back.json").string() +
                              "\n"
                              "focus lost\n"
                              "quit\n";
    const GameRun run = RunGame(dir, third, kOpts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("character 2, whose file is gone"), std::string::npos) << run.output;
    const auto thirdTree = ReadJson(dir / "third.json");
    const auto* name = FindInTree(thirdTree, kCharacters + "/RoomGridBodyItem_1/InputField/Text");
    ASSERT_TRUE(name);
    EXPECT_EQ((*name)["text"], "Mimi 小美");
    EXPECT_EQ(ChildNames(FindInTree(thirdTree, kRoom + "Content")),
              (std::vector<std::string>{"RoomItem_30004", "RoomChatItem_40004", "RoomRole_1"}));
}

// Edit: the room closed (saved as it went) and the dress screen opened on the first character.
void ExpectTheEditOpenedTheDressScreenOnTheFirst(const std::filesystem::path& dir,
                                                 const std::vector<Item>& expected) {
    const auto editing = ReadJson(dir / "editing.json");
    EXPECT_EQ(FindInTree(editing, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    EXPECT_EQ(Selected(editing, 4), std::set<int>{4003});
    EXPECT_EQ(Selected(editing, 3), std::set<int>{3002});
    EXPECT_EQ(Items(Dump(dir / "data" / "RoomSave_0.data")),
              (std::vector<Item>{expected[1], expected[2], expected[3]}))
        << "the room saved on closing drops the character for good";
}

// Saved there: the file has the change under the same number, and the dress screen names it as it
// names every character it saves; the room is back.
void ExpectTheEditSavedUnderTheSameNumber(const std::filesystem::path& dir, const nlohmann::json& one) {
    const auto data = dir / "data";
    const auto edit = Dump(data / "BodyDir/BodySave_1.data");
    EXPECT_EQ(edit["SaveNameID"], 1);
    EXPECT_TRUE(Worn(edit).count(6003) && Worn(edit).count(4003)) << edit.dump();
    EXPECT_EQ(edit["NickName"], one["NickName"]);
    const auto back = ReadJson(dir / "back.json");
    EXPECT_EQ(FindInTree(back, "CanvasRoot/Canvas/DressPanel"), nullptr);
    EXPECT_EQ(ChildNames(FindInTree(back, kRoom + "Content")),
              (std::vector<std::string>{"RoomItem_30004", "RoomChatItem_40004", "RoomRole_1"}));
    EXPECT_EQ(ChildNames(FindInTree(back, kCharacters)),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_1"}));
    EXPECT_FALSE(std::filesystem::exists(data / "BodyDir/BodySave_3.data"))
        << "an edit makes no new character";
}

// A fourth start: a new character takes the next number, not that of the deleted one, and is
// listed first.
void ANewCharacterTakesTheNextNumber(const std::filesystem::path& dir) {
    const auto data = dir / "data";
    const std::string fourth = "wait-frames 5\ntap StartPanel/BG/Start\n" + std::string(kDress) +
                               Wear(4, 4003) + kSave + "dump-tree " + (dir / "fourth.json").string() +
                               "\n"
                               "quit\n";
    const GameRun run = RunGame(dir, fourth, kOpts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(data / "BodyDir/BodySave_3.data"));
    EXPECT_FALSE(std::filesystem::exists(data / "BodyDir/BodySave_2.data"))
        << "a deleted number is never reused";
    EXPECT_EQ(Dump(data / "BodyDir/BodySave_3.data")["SaveNameID"], 3);
    EXPECT_EQ(ChildNames(FindInTree(ReadJson(dir / "fourth.json"), kCharacters)),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_3", "RoomGridBodyItem_1"}));
}

TEST(RoomGameTest, TwoCharactersFromTheDressScreenDecorateARoomThatComesBackAndAreRenamedEditedAndDeleted) {
    const auto dir = TempDir("room");
    const auto expected = DecoratedRoom();
    nlohmann::json one;

    ASSERT_NO_FATAL_FAILURE(MakeTwoCharactersAndDecorateARoom(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectEachSaveListedItsCharacterInTheRoom(dir, one));
    ASSERT_NO_FATAL_FAILURE(ExpectTheBubbleComposedAndTheDeleteZoneShownWhileDragging(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectTheRoomSavedOnTheLossOfFocus(dir / "data", expected));

    ASSERT_NO_FATAL_FAILURE(ReopenRenameTheFirstAndDeleteTheSecond(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectTheSameRoomCameBack(dir, one));
    ASSERT_NO_FATAL_FAILURE(ExpectTheRenameAndTheAskedDelete(dir, one, expected));

    ASSERT_NO_FATAL_FAILURE(ReopenAndEditTheFirstCharacter(dir));
    ASSERT_NO_FATAL_FAILURE(ExpectTheEditOpenedTheDressScreenOnTheFirst(dir, expected));
    ASSERT_NO_FATAL_FAILURE(ExpectTheEditSavedUnderTheSameNumber(dir, one));

    ASSERT_NO_FATAL_FAILURE(ANewCharacterTakesTheNextNumber(dir));
}

}  // namespace

namespace {
int Events(const std::filesystem::path& data, const std::string& event, const std::string& property) {
    std::ifstream in(data / "analytics.jsonl");
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"event\":\"" + event + "\"") != std::string::npos &&
            line.find(property) != std::string::npos)
            ++n;
    return n;
}
}  // namespace

TEST(RoomGameTest, ALockedBubbleIsUnlockedThroughTheUnlockWindowAndADemoVideoAndStaysUnlocked) {
    const auto dir = TempDir("room-unlock");
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data" / "demo_ads.properties") << "advertSeconds=2\nloadDelayMs=200\n";
    const auto at = [&](const char* file) { return (dir / file).string(); };
    const std::string script = "wait-frames 10\ntap StartPanel/BG/Start\n" + std::string(kDress) +
                               "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\nwait-panel RoomPanel\n"
                               "tap Tab4\nwait-frames 3\n"
                               "ads-wait-ready 10\n"
                               "tap RoomGridItem_40007\nwait-frames 10\n"
                               "dump-tree " +
                               at("window.json") +
                               "\n"
                               "tap ItemAdsWindow/bg/Yes\nwait-frames 20\nwait-seconds 2.5\n"
                               "tap DemoAdvert/Close\nwait-frames 30\n"
                               "dump-tree " +
                               at("congrats.json") +
                               "\n"
                               "tap AdsCongratulaWindow/BG/YesButton\nwait-frames 20\n"
                               "dump-tree " +
                               at("rewarded.json") +
                               "\n"
                               "tap RoomGridItem_40007\nwait-frames 3\n"
                               "dump-tree " +
                               at("placed.json") +
                               "\n"
                               "quit\n";
    GameRun run = RunGame(dir, script, "--screen 1080x1920");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string cell = kRoom + "UI/Scroll/Vertical/Page4/Viewport/Content/RoomGridItem_40007";

    // The window shows the bubble's room thumbnail, the cell stays locked and nothing is placed.
    const auto window = ReadJson(dir / "window.json");
    const auto* shown = FindInTree(window, "CanvasRoot/CanvasWindows/ItemAdsWindow");
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["groupAlpha"], 1.0);
    const auto thumb = (*FindInTree(window, cell + "/showImage"))["sprite"];
    EXPECT_EQ((*FindInTree(window, "CanvasRoot/CanvasWindows/ItemAdsWindow/bg/grid/show"))["sprite"], thumb);
    EXPECT_TRUE((*FindInTree(window, cell + "/ads"))["active"].get<bool>());
    EXPECT_EQ(ChildNames(FindInTree(window, kRoom + "Content")), std::vector<std::string>{});

    // Paid out: the congratulation shows the same item, the badge is gone, nothing placed yet;
    // once the congratulation is closed the bubble is in the room, and a tap places another.
    const auto congrats = ReadJson(dir / "congrats.json");
    EXPECT_EQ((*FindInTree(congrats, "CanvasRoot/CanvasWindows/AdsCongratulaWindow/BG/item"))["sprite"],
              thumb);
    EXPECT_EQ(ChildNames(FindInTree(congrats, kRoom + "Content")), std::vector<std::string>{});
    const auto rewarded = ReadJson(dir / "rewarded.json");
    EXPECT_FALSE((*FindInTree(rewarded, cell + "/ads"))["active"].get<bool>());
    EXPECT_EQ(ChildNames(FindInTree(rewarded, kRoom + "Content")),
              std::vector<std::string>{"RoomChatItem_40007"});
    EXPECT_EQ(ChildNames(FindInTree(ReadJson(dir / "placed.json"), kRoom + "Content")),
              (std::vector<std::string>{"RoomChatItem_40007", "RoomChatItem_40007"}));
    EXPECT_EQ(Events(dir / "data", "RewardItem", "\"Room\""), 1);

    // The next start keeps it unlocked; its neighbour is still locked.
    run = RunGame(dir,
                  "wait-frames 10\ntap StartPanel/BG/Start\n" + std::string(kDress) +
                      "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\nwait-panel RoomPanel\n"
                      "dump-tree " +
                      at("again.json") + "\nquit\n",
                  "--screen 1080x1920 --no-java");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto again = ReadJson(dir / "again.json");
    EXPECT_FALSE((*FindInTree(again, cell + "/ads"))["active"].get<bool>());
    EXPECT_TRUE((*FindInTree(
        again, kRoom + "UI/Scroll/Vertical/Page4/Viewport/Content/RoomGridItem_40008/ads"))["active"]
                    .get<bool>());
}

TEST(RoomGameTest, TheRoomFitsTallPhonesAndTablets) {
    struct Size {
        int w, h;
    };
    using Box = std::array<float, 4>;  // left, top, right, bottom on screen
    auto box = [](const nlohmann::json& tree, const std::string& path) {
        const auto* n = FindInTree(tree, path);
        if (!n) throw std::runtime_error("no node " + path);
        return (*n)["screenRect"].get<Box>();
    };
    auto inside = [](const Box& b, const Size& s) {
        return b[0] >= -1 && b[1] >= -1 && b[2] <= s.w + 1 && b[3] <= s.h + 1;
    };
    auto apart = [](const Box& a, const Box& b) {
        return a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1];
    };
    for (Size s : {Size{1080, 1920}, Size{1080, 2340}, Size{1536, 2048}}) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        const auto dir = TempDir("room-size-" + size);
        const auto at = [&](const char* file) { return (dir / file).string(); };
        const std::string script = "wait-frames 5\ntap StartPanel/BG/Start\n" + std::string(kDress) + kSave +
                                   "tap RoomGridBodyItem_1\nwait-frames 3\n"
                                   "dump-tree " +
                                   at("room.json") +
                                   "\n"
                                   "press " +
                                   std::to_string(s.w / 2) + " " + std::to_string(s.h / 3) +
                                   "\n"
                                   "move " +
                                   std::to_string(s.w / 2) + " " + std::to_string(s.h / 2) +
                                   "\n"
                                   "move " +
                                   std::to_string(s.w / 2) + " " + std::to_string(s.h - 200) +
                                   "\n"
                                   "dump-tree " +
                                   at("dragging.json") +
                                   "\n"
                                   "release " +
                                   std::to_string(s.w / 2) + " " + std::to_string(s.h / 3) +
                                   "\n"
                                   "tap Flex\nwait-frames 20\n"
                                   "dump-tree " +
                                   at("folded.json") +
                                   "\n"
                                   "quit\n";
        const GameRun run = RunGame(dir, script, "--no-java --screen " + size);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        // The buttons and the bar on screen, none over another; the room layer above the bar; the
        // background covering the screen.
        const auto tree = ReadJson(dir / "room.json");
        const std::vector<std::string> controls = {"UI/BookButton", "UI/Rooms", "UI/DeleteAll",
                                                   "UI/Music",      "Flex",     "UI/Scroll"};
        for (size_t i = 0; i < controls.size(); ++i) {
            const Box a = box(tree, kRoom + controls[i]);
            // The bar's panel runs past the screen's sides and bottom, so its round corners do not show.
            if (controls[i] != "UI/Scroll") {
                EXPECT_TRUE(inside(a, s)) << size << " " << controls[i];
            }
            for (size_t k = i + 1; k < controls.size(); ++k)
                EXPECT_TRUE(apart(a, box(tree, kRoom + controls[k])))
                    << size << " " << controls[i] << " / " << controls[k];
        }
        const Box bar = box(tree, kRoom + "UI/Scroll");
        EXPECT_TRUE(bar[0] <= 0 && bar[2] >= s.w && bar[3] >= s.h && bar[1] > s.h / 2) << size;
        EXPECT_LE(box(tree, kRoom + "Content")[3], bar[1] + 1) << size;
        const Box bg = box(tree, kRoom + "BG");
        EXPECT_TRUE(bg[0] <= 0 && bg[1] <= 0 && bg[2] >= s.w && bg[3] >= s.h) << size;
        // The tabs and the character cell with its buttons, whole and inside the bar.
        for (int tab = 1; tab <= 5; ++tab) {
            const Box t =
                box(tree, kRoom + "UI/Scroll/Horizontal/Viewport/mask2d/Content/Tab" + std::to_string(tab));
            EXPECT_TRUE(t[0] >= bar[0] && t[2] <= bar[2] && t[1] >= bar[1]) << size << " tab " << tab;
            if (tab > 1) {
                EXPECT_TRUE(apart(t, box(tree, kRoom + "UI/Scroll/Horizontal/Viewport/mask2d/Content/Tab" +
                                                   std::to_string(tab - 1))))
                    << size << " tab " << tab;
            }
        }
        for (const char* part : {"", "/Edit", "/Delete", "/InputField"}) {
            const Box c = box(tree, kCharacters + "/RoomGridBodyItem_1" + part);
            EXPECT_TRUE(inside(c, s) && c[1] >= bar[1]) << size << " cell" << part;
        }

        // The delete zone while dragging, on screen and over the bar; folded, the fold button stays.
        const auto dragging = ReadJson(dir / "dragging.json");
        EXPECT_TRUE((*FindInTree(dragging, kRoom + "UI/Scroll/Horizontal/Delete"))["active"].get<bool>())
            << size;
        EXPECT_TRUE(inside(box(dragging, kRoom + "UI/Scroll/Horizontal/Delete"), s)) << size;
        const auto folded = ReadJson(dir / "folded.json");
        EXPECT_EQ((*FindInTree(folded, kRoom + "UI"))["groupAlpha"], 0.0) << size;
        EXPECT_TRUE(inside(box(folded, kRoom + "Flex"), s)) << size;
    }
}

// The room's template cannot be read the first time the player saves: the dress screen stays
// with the character (already saved), and once the template is there again the next "Yes" opens
// the room, which lists the character saved once under its one number.
TEST(RoomGameTest, ARoomTemplateThatFailsOnceKeepsTheDressScreenAndThenOpens) {
    namespace fs = std::filesystem;
    const fs::path res = CopyOfResources("room-fails-once-res");
    OwnFolder(res, "Panel");
    const fs::path broken = res / "Panel" / "RoomPanel.json";
    fs::remove(broken);  // a link into the build: replaced by a file of our own, never written through
    std::ofstream(broken) << "{\"name\": \"RoomPanel\", ";
    const auto dir = TempDir("room-fails-once");
    const fs::path stay = dir / "stay.json", fixed = dir / "fixed";
    const std::string script = "wait-frames 5\ntap StartPanel/BG/Start\n" + std::string(kDress) +
                               Wear(4, 4003) +
                               "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\nwait-frames 30\n"
                               "dump-tree " +
                               stay.string() +
                               "\n"
                               "wait-file " +
                               fixed.string() +
                               " 30\n"
                               "tap UI/SaveTip/bg/Yes\nwait-panel RoomPanel\nwait-frames 10\n"
                               "dump-tree " +
                               (dir / "room.json").string() + "\nquit\n";
    std::ofstream(dir / "script.txt") << script;
    // Puts the template back once the game has shown where the failure left the player.
    const std::string mend = "( i=0; while [ ! -e '" + stay.string() +
                             "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
                             "cp '" +
                             (fs::path(WARDROBE_BUILT_RES) / "Panel" / "RoomPanel.json").string() + "' '" +
                             broken.string() + ".new' && mv '" + broken.string() + ".new' '" +
                             broken.string() + "' && touch '" + fixed.string() + "' ) >/dev/null 2>&1 & ";
    const GameRun run = RunCommand(mend + WARDROBE_BIN + " --headless --script " +
                                   (dir / "script.txt").string() + " --data-dir " + (dir / "data").string() +
                                   " --res " + res.string() + " --screen 1080x1920 --no-java");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto first = ReadJson(stay);
    EXPECT_EQ(FindInTree(first, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    EXPECT_NE(FindInTree(first, "CanvasRoot/Canvas/DressPanel"), nullptr)
        << "the player stays on the dress screen";
    const auto* loading = FindNamed(first, "LoadingPanel");
    EXPECT_TRUE(!loading || loading->value("groupAlpha", 1.0) < 0.01) << "no loading screen left over it";
    const auto room = ReadJson(dir / "room.json");
    EXPECT_NE(FindInTree(room, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    EXPECT_EQ(FindInTree(room, "CanvasRoot/Canvas/DressPanel"), nullptr)
        << "the dress screen closes once the room is up";
    EXPECT_NE(FindNamed(room, "RoomGridBodyItem_1"), nullptr);
    EXPECT_EQ(FindNamed(room, "RoomGridBodyItem_2"), nullptr);
    EXPECT_TRUE(fs::exists(dir / "data" / "BodyDir" / "BodySave_1.data"));
    EXPECT_FALSE(fs::exists(dir / "data" / "BodyDir" / "BodySave_2.data"));
    EXPECT_EQ(Worn(Dump(dir / "data" / "BodyDir" / "BodySave_1.data")).count(4003), 1u);
}

}  // namespace WARDROBE_UNITY_ID
