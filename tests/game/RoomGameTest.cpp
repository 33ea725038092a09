// The room as a new player meets it: two saved characters, a room decorated with every kind of
// object, a typed bubble, drags, bringing to the front and a drop on the delete zone, the loss of
// focus; then the game started again on the same data folder, and the character cells' rename,
// delete and edit.
#include <gtest/gtest.h>

#include <fstream>

#include "GameTestSupport.h"

namespace {

const char* kMia =
    R"({"class":"LocalRoleData","BodyColor":1,"HairColor":"D96E9A","NickName":"Mia",)"
    R"("roleData":[17001,3002,1002,12001,13001,9002,4001,5001,6002,7001,18001,16001,2003,15002],"SaveNameID":1})";
const char* kLeo =
    R"({"class":"LocalRoleData","BodyColor":2,"HairColor":"5A3848","NickName":"Leo",)"
    R"("roleData":[3004,1002,13002,4003,5002,6001,11003,18002,14001,16004,2005,15001],"SaveNameID":2})";

std::string Tool(const std::string& args) { return std::string("SDL_VIDEODRIVER=dummy ") + WARDROBE_TOOL_BIN + " " + args; }

void WriteSave(const std::filesystem::path& file, const std::string& json) {
    std::filesystem::create_directories(file.parent_path());
    const auto in = file.parent_path() / (file.filename().string() + ".json");
    std::ofstream(in) << json;
    const GameRun run = RunCommand(Tool("save write " + file.string() + " < " + in.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::filesystem::remove(in);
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
    bool operator==(const Item&) const = default;
};
std::vector<Item> Items(const nlohmann::json& room) {
    std::vector<Item> items;
    for (const auto& i : room["localRoomDataItems"])
        items.push_back({i["type"].get<int>(), i["type"] == 1 ? i["SaveNameID"].get<int>() : i["ID"].get<int>(),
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

const char* kEnter =
    "wait-frames 5\n"
    "tap StartPanel/BG/Start\n"
    "wait-seconds 1\n";

TEST(RoomGameTest, ADecoratedRoomComesBackAfterARestartAndCharactersAreRenamedDeletedAndEdited) {
    const auto dir = TempDir("room");
    const auto data = dir / "data";
    WriteSave(data / "BodyDir/BodySave_1.data", kMia);
    WriteSave(data / "BodyDir/BodySave_2.data", kLeo);

    // Screen points at 1080 x 1920, y down: the room layer is the part above the editing bar, its
    // centre at (540, 630).
    const std::string first = std::string(kEnter) +
                              "dump-tree " + (dir / "opened.json").string() + "\n"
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
                              "dump-tree " + (dir / "composing.json").string() + "\n"
                              "type 日本🌸\n"
                              "key Return\n"
                              // Mia to the front, then the sticker onto the delete zone.
                              "press 300 900\nrelease 300 900\n"
                              "press 540 1150\nmove 560 1200\nmove 560 1400\nmove 540 1600\n"
                              "dump-tree " + (dir / "dragging.json").string() + "\n"
                              "release 540 1600\n"
                              "wait-frames 2\n"
                              "dump-tree " + (dir / "placed.json").string() + "\n"
                              "focus lost\n"
                              "quit\n";
    GameRun run = RunGame(dir, first, "--screen 1080x1920");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Привет"), std::string::npos) << "typed text is never logged";
    EXPECT_EQ(run.output.find("Hello"), std::string::npos);

    const auto opened = ReadJson(dir / "opened.json");
    EXPECT_EQ(ChildNames(FindInTree(opened, "CanvasRoot/Canvas/RoomPanel/UI/Scroll/Vertical/Page1/Viewport/Content")),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_2", "RoomGridBodyItem_1"}))
        << "the add button, then the characters newest first";

    const auto composing = ReadJson(dir / "composing.json");
    const auto* bubbleText = FindInTree(composing, "CanvasRoot/Canvas/RoomPanel/Content/RoomChatItem_40004/Text");
    ASSERT_TRUE(bubbleText);
    EXPECT_EQ((*bubbleText)["text"], "Hello 你好 Приветにほん|") << "the composition shows in the bubble";
    const auto* bubble = FindInTree(composing, "CanvasRoot/Canvas/RoomPanel/Content/RoomChatItem_40004");
    EXPECT_GT((*bubble)["size"][0].get<float>(), 520) << "the bubble grew with its text";

    const auto dragging = ReadJson(dir / "dragging.json");
    const auto* zone = FindInTree(dragging, "CanvasRoot/Canvas/RoomPanel/UI/Scroll/Horizontal/Delete");
    ASSERT_TRUE(zone);
    EXPECT_TRUE((*zone)["active"].get<bool>()) << "the delete zone shows while dragging";
    const auto placed = ReadJson(dir / "placed.json");
    EXPECT_FALSE((*FindInTree(placed, "CanvasRoot/Canvas/RoomPanel/UI/Scroll/Horizontal/Delete"))["active"].get<bool>());

    // Saved on the loss of focus: back to front, the sticker gone, Mia in front, the text as
    // typed less the emoji the fonts cannot draw.
    const std::vector<Item> expected = {{1, 2, 240, -270, "<null>"},
                                        {3, 30004, 0, 210, "<null>"},
                                        {4, 40004, 220, 330, "Hello 你好 Привет日本"},
                                        {1, 1, -240, -270, "<null>"}};
    nlohmann::json room = Dump(data / "RoomSave_0.data");
    ASSERT_FALSE(room.is_discarded());
    EXPECT_EQ(room["BGID"], 20003);
    EXPECT_EQ(Items(room), expected);

    // Started again on the same folder: the same room, then the character cells.
    const std::string second = std::string(kEnter) +
                               "dump-tree " + (dir / "reopened.json").string() + "\n"
                               "tap RoomGridBodyItem_1/InputField\n"
                               "key Backspace\nkey Backspace\nkey Backspace\n"
                               "type Mimi\n"
                               "key Return\n"
                               "tap RoomGridBodyItem_2/Delete\n"
                               "wait-frames 2\n"
                               "dump-tree " + (dir / "edited.json").string() + "\n"
                               "tap RoomGridBodyItem_1/Edit\n"
                               "wait-seconds 0.5\n"
                               "dump-tree " + (dir / "closed.json").string() + "\n"
                               "focus lost\n"
                               "quit\n";
    run = RunGame(dir, second, "--screen 1080x1920");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto reopened = ReadJson(dir / "reopened.json");
    EXPECT_EQ(ChildNames(FindInTree(reopened, "CanvasRoot/Canvas/RoomPanel/Content")),
              (std::vector<std::string>{"RoomRole_2", "RoomItem_30004", "RoomChatItem_40004", "RoomRole_1"}));
    const auto* shown = FindInTree(reopened, "CanvasRoot/Canvas/RoomPanel/Content/RoomChatItem_40004/Text");
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["text"], "Hello 你好 Привет日本");
    const auto* mia = FindInTree(reopened, "CanvasRoot/Canvas/RoomPanel/Content/RoomRole_1");
    EXPECT_EQ((*mia)["position"][0].get<float>(), -240);
    EXPECT_EQ((*mia)["position"][1].get<float>(), -270);
    EXPECT_EQ((*mia)["children"].size(), 14u) << "one layer per saved item";

    const auto edited = ReadJson(dir / "edited.json");
    EXPECT_EQ(ChildNames(FindInTree(edited, "CanvasRoot/Canvas/RoomPanel/UI/Scroll/Vertical/Page1/Viewport/Content")),
              (std::vector<std::string>{"AddBG", "RoomGridBodyItem_1"}));
    EXPECT_FALSE(std::filesystem::exists(data / "BodyDir/BodySave_2.data"));
    nlohmann::json renamed = Dump(data / "BodyDir/BodySave_1.data");
    EXPECT_EQ(renamed["NickName"], "Mimi");
    EXPECT_EQ(renamed["roleData"].size(), 14u) << "renaming keeps the outfit";

    // Editing leaves for the dress screen; a game without one keeps the room open and says so.
    const auto closed = ReadJson(dir / "closed.json");
    EXPECT_NE(FindInTree(closed, "CanvasRoot/Canvas/RoomPanel"), nullptr);
    EXPECT_NE(run.output.find("no dress screen is installed to open character 1"), std::string::npos) << run.output;
    // Saved on the loss of focus with the deleted character still placed.
    room = Dump(data / "RoomSave_0.data");
    EXPECT_EQ(Items(room).size(), 4u);

    // The third start drops the character whose file is gone and keeps the rest.
    run = RunGame(dir, std::string(kEnter) + "dump-tree " + (dir / "third.json").string() + "\nquit\n", "--screen 1080x1920");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("character 2, whose file is gone"), std::string::npos) << run.output;
    EXPECT_EQ(ChildNames(FindInTree(ReadJson(dir / "third.json"), "CanvasRoot/Canvas/RoomPanel/Content")),
              (std::vector<std::string>{"RoomItem_30004", "RoomChatItem_40004", "RoomRole_1"}));
}

}  // namespace
