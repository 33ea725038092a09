// Several rooms as a player keeps them: room 0 decorated, room 1 opened from the picker and
// decorated differently, an object sized, turned and mirrored in each (by the handles and by two
// fingers), the game left and started again (it opens the room the player was last in, both rooms
// as they were left), the records and their looks files dumped, and BinaryFormatter reading both
// records. Then the same on a data folder as today's game leaves it: its one room is room 0, whose
// file is not rewritten for being sized and turned.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace fs = std::filesystem;

namespace {

std::string Tool(const std::string& args) {
    return std::string("SDL_VIDEODRIVER=dummy ") + WARDROBE_TOOL_BIN + " " + args;
}

nlohmann::json ToolJson(const std::string& args) {
    const GameRun run = RunCommand(Tool(args + " 2>/dev/null"));
    EXPECT_EQ(run.exitCode, 0) << args << "\n" << run.output;
    return nlohmann::json::parse(run.output, nullptr, false);
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of one preference key, or null.
nlohmann::json Pref(const fs::path& data, const std::string& key) {
    for (const auto& row : ToolJson("prefs dump " + data.string()))
        if (row["key"] == key) return row["value"];
    return nullptr;
}

std::vector<std::string> Children(const nlohmann::json& tree, const std::string& path) {
    std::vector<std::string> names;
    if (const auto* n = FindInTree(tree, path))
        for (const auto& c : (*n)["children"]) names.push_back(c["name"]);
    return names;
}

// The room's objects in the record: (type, id), back to front.
std::vector<std::pair<int, int>> Objects(const nlohmann::json& room) {
    std::vector<std::pair<int, int>> out;
    for (const auto& i : room["localRoomDataItems"])
        out.emplace_back(i["type"].get<int>(),
                         i["type"] == 1 ? i["SaveNameID"].get<int>() : i["ID"].get<int>());
    return out;
}

std::string FindProgram(const std::string& name) {
    const GameRun run = RunCommand("command -v " + name);
    return run.exitCode == 0 ? run.output.substr(0, run.output.find('\n')) : std::string();
}

// BinaryFormatter (Mono) reads every record of `files` and writes each back: the text of what it
// read by file name, empty when Mono is missing.
std::map<std::string, std::string> FormatterReads(const fs::path& work, const std::vector<fs::path>& files) {
    const std::string mcs = FindProgram("mcs"), mono = FindProgram("mono");
    if (mcs.empty() || mono.empty()) return {};
    const fs::path src = WARDROBE_INTEROP_DIR, dir = work / "formatter";
    fs::create_directories(dir);
    for (const auto& f : files) fs::copy_file(f, dir / f.filename(), fs::copy_options::overwrite_existing);
    const std::string dll = (work / "Assembly-CSharp.dll").string(), exe = (work / "interop.exe").string();
    EXPECT_EQ(
        RunCommand(mcs + " -target:library -out:" + dll + " " + (src / "SaveRecords.cs").string()).exitCode,
        0);
    EXPECT_EQ(
        RunCommand(mcs + " -r:" + dll + " -out:" + exe + " " + (src / "NrbfInterop.cs").string()).exitCode,
        0);
    const GameRun echo =
        RunCommand("cd " + work.string() + " && " + mono + " " + exe + " echo " + dir.string());
    EXPECT_EQ(echo.exitCode, 0) << echo.output;
    std::map<std::string, std::string> read;
    for (const auto& f : files) {
        const fs::path stem = dir / f.stem();
        read[f.filename().string()] = ReadAll(stem.string() + ".txt");
        // What it read, it writes back byte for byte.
        EXPECT_EQ(Bytes(stem.string() + ".out"), Bytes(f)) << f;
    }
    return read;
}

const std::string kRoom = "CanvasRoot/Canvas/RoomPanel/";
const char* kToRoom =
    "wait-frames 5\ntap StartPanel/BG/Start\nwait-panel DressPanel\nwait-frames 30\n"
    "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\nwait-panel RoomPanel\nwait-frames 3\n";

// A look of the dumped looks file, by the object's kind and id.
const nlohmann::json* LookOf(const nlohmann::json& looks, int type, int key) {
    for (const auto& l : looks["items"])
        if (l["type"] == type && l["key"] == key) return &l;
    return nullptr;
}

TEST(RoomsGameTest, TwoRoomsDecoratedSizedAndTurnedComeBackAsLeftInTheLastRoom) {
    const auto dir = TempDir("rooms");
    const auto data = dir / "data";
    const std::string opts = "--screen 1080x1920 --no-java";
    const auto at = [&](const char* file) { return (dir / file).string(); };

    // Room 0: a table and a sticker; the table made bigger by its handle and mirrored. Room 1
    // (from the picker): another background, a picture and a bubble, the bubble pinched bigger
    // and turned, the picture turned by its handle; room 1 renamed.
    const std::string first =
        std::string(kToRoom) +
        "tap Tab3\ntap RoomGridItem_30004\ndrag RoomItem_30004 700 400\n"
        "tap Tab5\ntap RoomGridItem_50004\ndrag RoomItem_50004 300 800\n"
        "tap RoomItem_30004\nwait-frames 2\n"
        "dump-tree " +
        at("selected.json") +
        "\n"
        "drag RoomHandles/Box/Scale 960 700\n"
        "tap RoomHandles/Box/Flip\nwait-frames 2\n"
        "dump-tree " +
        at("room0.json") +
        "\n"
        "tap UI/Rooms\nwait-frames 20\n"
        "dump-tree " +
        at("picker.json") +
        "\n"
        "tap RoomPicker/bg/List/Room1\nwait-frames 20\n"
        "dump-tree " +
        at("room1-new.json") +
        "\n"
        "tap Tab2\ntap RoomGridItem_20003\n"
        "tap Tab3\ntap RoomGridItem_30008\ndrag RoomItem_30008 300 500\n"
        "tap Tab4\ntap RoomGridItem_40004\ndrag RoomChatItem_40004 700 900\n"
        "pinch RoomChatItem_40004 1.5 30\n"
        "tap RoomItem_30008\nwait-frames 2\n"
        "drag RoomHandles/Box/Rotate 120 520\n"
        "tap UI/Rooms\nwait-frames 20\n"
        "tap RoomPicker/bg/List/Room1/Edit\n"
        "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
        "type Café 咖啡\nkey Return\nwait-frames 2\n"
        "dump-tree " +
        at("renamed.json") +
        "\n"
        "tap RoomPicker/bg/Close\nwait-frames 20\n"
        "dump-tree " +
        at("room1.json") +
        "\n"
        "focus lost\nquit\n";
    GameRun run = RunGame(dir, first, opts);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Selected: the handles stand around the table, over the room.
    const auto selected = ReadJson(dir / "selected.json");
    const auto* box = FindInTree(selected, kRoom + "RoomHandles/Box");
    ASSERT_TRUE(box);
    EXPECT_TRUE((*box)["active"].get<bool>());
    const auto* table = FindInTree(selected, kRoom + "Content/RoomItem_30004");
    ASSERT_TRUE(table);
    const auto tb = (*table)["screenRect"], bb = (*box)["screenRect"];
    EXPECT_NEAR((tb[0].get<float>() + tb[2].get<float>()) / 2, (bb[0].get<float>() + bb[2].get<float>()) / 2,
                2);
    EXPECT_NEAR((tb[1].get<float>() + tb[3].get<float>()) / 2, (bb[1].get<float>() + bb[3].get<float>()) / 2,
                2);

    const auto room0 = ReadJson(dir / "room0.json");
    const auto* grown = FindInTree(room0, kRoom + "Content/RoomItem_30004");
    ASSERT_TRUE(grown && grown->contains("scale"));
    const float tableScale = -(*grown)["scale"][0].get<float>();
    EXPECT_GT(tableScale, 1.2f) << "bigger, and mirrored (a negative x)";
    EXPECT_LE(tableScale, 2.5f);
    EXPECT_FLOAT_EQ((*grown)["scale"][1].get<float>(), tableScale);

    // The picker lists six rooms, room 0 ("Room 1") highlighted; room 1 opens empty on the default
    // background.
    const auto picker = ReadJson(dir / "picker.json");
    EXPECT_EQ((*FindInTree(picker, kRoom + "RoomPicker"))["groupAlpha"], 1.0);
    EXPECT_EQ(Children(picker, kRoom + "RoomPicker/bg/List"),
              (std::vector<std::string>{"Room0", "Room1", "Room2", "Room3", "Room4", "Room5"}));
    EXPECT_EQ((*FindInTree(picker, kRoom + "RoomPicker/bg/List/Room0/InputField/Text"))["text"], "Room 1");
    EXPECT_EQ((*FindInTree(picker, kRoom + "RoomPicker/bg/List/Room0"))["sprite"], "dressItemSelect");
    EXPECT_EQ((*FindInTree(picker, kRoom + "RoomPicker/bg/List/Room1"))["sprite"], "dressItemUnSelect");
    EXPECT_FALSE((*FindInTree(picker, kRoom + "RoomHandles/Box"))["active"].get<bool>())
        << "no handles over the picker";
    const auto fresh = ReadJson(dir / "room1-new.json");
    EXPECT_EQ(Children(fresh, kRoom + "Content"), std::vector<std::string>{});
    const std::string defaultBg = (*FindInTree(fresh, kRoom + "BG"))["sprite"];
    EXPECT_EQ((*FindInTree(fresh, kRoom + "RoomPicker"))["groupAlpha"], 0.0);
    EXPECT_EQ((*FindInTree(ReadJson(dir / "renamed.json"),
                           kRoom + "RoomPicker/bg/List/Room1/InputField/Text"))["text"],
              "Café 咖啡");

    // Pinched: half as big again and turned 30° (snapping is only near quarter turns); the picture
    // turned by its handle.
    const auto room1 = ReadJson(dir / "room1.json");
    const auto* bubble = FindInTree(room1, kRoom + "Content/RoomChatItem_40004");
    ASSERT_TRUE(bubble && bubble->contains("scale") && bubble->contains("rotation"));
    EXPECT_NEAR((*bubble)["scale"][0].get<float>(), 1.5f, 0.01f);
    EXPECT_NEAR((*bubble)["rotation"].get<float>(), 30.f, 0.5f);
    const auto* picture = FindInTree(room1, kRoom + "Content/RoomItem_30008");
    ASSERT_TRUE(picture && picture->contains("rotation"));
    const float pictureTurn = (*picture)["rotation"].get<float>();
    EXPECT_GT(std::abs(pictureTurn), 10.f);

    // On disk: two records, each with its own objects, and the looks beside them.
    const auto rec0 = ToolJson("save dump " + (data / "RoomSave_0.data").string());
    const auto rec1 = ToolJson("save dump " + (data / "RoomSave_1.data").string());
    EXPECT_EQ(rec0["SaveNameID"], 0);
    EXPECT_EQ(rec1["SaveNameID"], 1);
    EXPECT_EQ(Objects(rec0), (std::vector<std::pair<int, int>>{{5, 50004}, {3, 30004}})) << rec0.dump();
    EXPECT_EQ(Objects(rec1), (std::vector<std::pair<int, int>>{{4, 40004}, {3, 30008}})) << rec1.dump();
    EXPECT_EQ(rec1["BGID"], 20003);
    EXPECT_NE(rec0["BGID"], 20003);
    const auto looks0 = ToolJson("save dump " + (data / "RoomSave_0.looks").string());
    const auto looks1 = ToolJson("save dump " + (data / "RoomSave_1.looks").string());
    EXPECT_EQ(looks0["class"], "RoomLooks");
    EXPECT_EQ(looks0["version"], 1);
    ASSERT_EQ(looks0["items"].size(), 2u);
    const auto* tableLook = LookOf(looks0, 3, 30004);
    ASSERT_TRUE(tableLook);
    EXPECT_NEAR((*tableLook)["scale"].get<float>(), tableScale, 1e-4);
    EXPECT_TRUE((*tableLook)["flipped"].get<bool>());
    EXPECT_EQ(*LookOf(looks0, 5, 50004),
              nlohmann::json::parse(R"({"type":5,"key":50004,"scale":1.0,"rotation":0.0,"flipped":false})"));
    EXPECT_NEAR((*LookOf(looks1, 4, 40004))["rotation"].get<float>(), 30.f, 0.5f);
    EXPECT_NEAR((*LookOf(looks1, 3, 30008))["rotation"].get<float>(), pictureTurn, 1e-3);
    EXPECT_EQ(Pref(data, "RoomCurrent"), 1);
    EXPECT_EQ(Pref(data, "RoomName1"), "Café 咖啡");

    // Started again: the game opens room 1, as left; then room 0, as left.
    const std::string second = std::string(kToRoom) + "dump-tree " + at("back1.json") +
                               "\n"
                               "tap UI/Rooms\nwait-frames 20\n"
                               "tap RoomPicker/bg/List/Room0\nwait-frames 20\n"
                               "dump-tree " +
                               at("back0.json") +
                               "\n"
                               "focus lost\nquit\n";
    const std::string before0 = Bytes(data / "RoomSave_0.data"), before1 = Bytes(data / "RoomSave_1.data");
    run = RunGame(dir, second, opts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto back1 = ReadJson(dir / "back1.json");
    EXPECT_EQ(Children(back1, kRoom + "Content"),
              (std::vector<std::string>{"RoomChatItem_40004", "RoomItem_30008"}));
    const auto* bubbleBack = FindInTree(back1, kRoom + "Content/RoomChatItem_40004");
    EXPECT_EQ((*bubbleBack)["scale"], (*bubble)["scale"]);
    EXPECT_NEAR((*bubbleBack)["rotation"].get<float>(), (*bubble)["rotation"].get<float>(), 1e-3);
    EXPECT_EQ((*bubbleBack)["position"], (*bubble)["position"]);
    EXPECT_NEAR((*FindInTree(back1, kRoom + "Content/RoomItem_30008"))["rotation"].get<float>(), pictureTurn,
                1e-3);
    EXPECT_NE((*FindInTree(back1, kRoom + "BG"))["sprite"], defaultBg);
    const auto back0 = ReadJson(dir / "back0.json");
    EXPECT_EQ(Children(back0, kRoom + "Content"),
              (std::vector<std::string>{"RoomItem_50004", "RoomItem_30004"}));
    const auto* tableBack = FindInTree(back0, kRoom + "Content/RoomItem_30004");
    EXPECT_EQ((*tableBack)["scale"], (*grown)["scale"]);
    EXPECT_EQ((*tableBack)["position"], (*grown)["position"]);
    EXPECT_EQ((*FindInTree(back0, kRoom + "BG"))["sprite"], defaultBg);
    EXPECT_EQ(Pref(data, "RoomCurrent"), 0);
    EXPECT_EQ(Bytes(data / "RoomSave_0.data"), before0) << "nothing changed, nothing written";
    EXPECT_EQ(Bytes(data / "RoomSave_1.data"), before1);

    // BinaryFormatter reads both records (and writes them back byte for byte).
    const auto read = FormatterReads(dir, {data / "RoomSave_0.data", data / "RoomSave_1.data"});
    for (const auto& [name, text] : read) {
        EXPECT_EQ(text.rfind("LocalRoomData\n", 0), 0u) << name << ": " << text;
        EXPECT_NE(text.find("count=2"), std::string::npos) << name << ": " << text;
    }
    if (!read.empty()) {
        EXPECT_NE(read.at("RoomSave_1.data").find("SaveNameID=1"), std::string::npos);
    }

    // Room 1 cleared from room 0's picker, after its question: empty, on the default background,
    // its looks gone, its name kept; room 0 stays as it is.
    const std::string third = std::string(kToRoom) +
                              "tap UI/Rooms\nwait-frames 20\n"
                              "tap RoomPicker/bg/List/Room1/Clear\nwait-frames 20\n"
                              "dump-tree " +
                              at("question.json") +
                              "\n"
                              "tap RoomPicker/ClearTip/bg/Yes\nwait-frames 20\n"
                              "dump-tree " +
                              at("cleared.json") +
                              "\n"
                              "tap RoomPicker/bg/Close\nwait-frames 20\nfocus lost\nquit\n";
    run = RunGame(dir, third, opts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto question = ReadJson(dir / "question.json");
    EXPECT_EQ((*FindInTree(question, kRoom + "RoomPicker/ClearTip"))["groupAlpha"], 1.0);
    EXPECT_NE((*FindInTree(question, kRoom + "RoomPicker/ClearTip/bg/Text"))["text"].get<std::string>().find(
                  "Café 咖啡"),
              std::string::npos);
    EXPECT_NE((*FindInTree(question, kRoom + "RoomPicker/bg/List/Room1/Thumb"))["sprite"],
              (*FindInTree(question, kRoom + "RoomPicker/bg/List/Room0/Thumb"))["sprite"])
        << "each row shows its room's background";
    const auto cleared = ReadJson(dir / "cleared.json");
    EXPECT_EQ((*FindInTree(cleared, kRoom + "RoomPicker/ClearTip"))["groupAlpha"], 0.0);
    EXPECT_EQ((*FindInTree(cleared, kRoom + "RoomPicker/bg/List/Room1/Thumb"))["sprite"],
              (*FindInTree(cleared, kRoom + "RoomPicker/bg/List/Room0/Thumb"))["sprite"]);
    EXPECT_EQ((*FindInTree(cleared, kRoom + "RoomPicker/bg/List/Room1/InputField/Text"))["text"],
              "Café 咖啡");
    const auto empty1 = ToolJson("save dump " + (data / "RoomSave_1.data").string());
    EXPECT_EQ(Objects(empty1), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(empty1["BGID"], rec0["BGID"]) << "the default background";
    EXPECT_FALSE(fs::exists(data / "RoomSave_1.looks"));
    EXPECT_EQ(Bytes(data / "RoomSave_0.data"), before0);
    EXPECT_EQ(Children(cleared, kRoom + "Content"),
              (std::vector<std::string>{"RoomItem_50004", "RoomItem_30004"}));
    if (read.empty()) GTEST_SKIP() << "mcs or mono is not installed: the formatter's reading was not checked";
}

TEST(RoomsGameTest, TheOneRoomOfTodaysGameIsRoomZeroAndStaysWhole) {
    const auto dir = TempDir("rooms-today");
    const auto data = dir / "data";
    fs::create_directories(data / "BodyDir");
    const std::string opts = "--screen 1080x1920 --no-java";
    const auto at = [&](const char* file) { return (dir / file).string(); };
    // What today's game leaves: a character, its one room (through the game's own crash-safe save),
    // the placement offset in the store and no room number.
    const auto write = [&](const fs::path& file, const std::string& json) {
        std::ofstream(dir / "in.json") << json;
        const GameRun w =
            RunCommand(Tool("save write " + file.string() + " < " + (dir / "in.json").string()));
        ASSERT_EQ(w.exitCode, 0) << w.output;
    };
    write(
        data / "BodyDir/BodySave_1.data",
        R"({"class":"LocalRoleData","BodyColor":1,"HairColor":"D96E9A","NickName":"Mia","roleData":[17001,3002,1002],"SaveNameID":1})");
    write(data / "RoomSave_0.data", R"({"class":"LocalRoomData","BGID":20002,"localRoomDataItems":[
        {"posX":-200,"posY":-100,"type":1,"ID":0,"Text":null,"SaveNameID":1},
        {"posX":150,"posY":200,"type":4,"ID":40004,"Text":"Hello!","SaveNameID":0},
        {"posX":250,"posY":-50,"type":3,"ID":30004,"Text":null,"SaveNameID":0}],"SaveNameID":0})");
    const std::string today = Bytes(data / "RoomSave_0.data");

    // The front object of room 0 turned (a press on it keeps the order), room 1 decorated and a
    // bubble there pinched; back to room 0.
    const std::string script = std::string(kToRoom) + "dump-tree " + at("opened.json") +
                               "\n"
                               "tap RoomItem_30004\nwait-frames 2\n"
                               "drag RoomHandles/Box/Rotate 700 520\n"
                               "tap UI/Rooms\nwait-frames 20\ntap RoomPicker/bg/List/Room1\nwait-frames 20\n"
                               "tap Tab4\ntap RoomGridItem_40004\npinch RoomChatItem_40004 0.7 -20\n"
                               "tap UI/Rooms\nwait-frames 20\ntap RoomPicker/bg/List/Room0\nwait-frames 20\n"
                               "dump-tree " +
                               at("again.json") +
                               "\n"
                               "focus lost\nquit\n";
    const GameRun run = RunGame(dir, script, opts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto opened = ReadJson(dir / "opened.json");
    EXPECT_EQ(Children(opened, kRoom + "Content"),
              (std::vector<std::string>{"RoomRole_1", "RoomChatItem_40004", "RoomItem_30004"}));
    const auto* shown = FindInTree(opened, kRoom + "Content/RoomChatItem_40004/Text");
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["text"], "Hello!");
    EXPECT_FALSE(FindInTree(opened, kRoom + "Content/RoomItem_30004")->contains("rotation"))
        << "no looks file: as placed";

    // Room 0's record is today's file byte for byte (its objects did not move); what changed is
    // beside it, and room 1 is a room of its own.
    EXPECT_EQ(Bytes(data / "RoomSave_0.data"), today);
    const auto looks0 = ToolJson("save dump " + (data / "RoomSave_0.looks").string());
    ASSERT_EQ(looks0["items"].size(), 3u);
    EXPECT_EQ(looks0["items"][0]["key"], 1);
    EXPECT_EQ(looks0["items"][1]["rotation"], 0.0);
    const float turn = looks0["items"][2]["rotation"].get<float>();
    EXPECT_GT(std::abs(turn), 10.f);
    const auto again = ReadJson(dir / "again.json");
    EXPECT_NEAR((*FindInTree(again, kRoom + "Content/RoomItem_30004"))["rotation"].get<float>(), turn, 1e-3);
    const auto rec1 = ToolJson("save dump " + (data / "RoomSave_1.data").string());
    EXPECT_EQ(Objects(rec1), (std::vector<std::pair<int, int>>{{4, 40004}}));
    EXPECT_NEAR(
        ToolJson("save dump " + (data / "RoomSave_1.looks").string())["items"][0]["scale"].get<float>(), 0.7f,
        0.01f);
    EXPECT_EQ(Pref(data, "RoomCurrent"), 0);

    const auto read = FormatterReads(dir, {data / "RoomSave_0.data", data / "RoomSave_1.data"});
    if (read.empty()) GTEST_SKIP() << "mcs or mono is not installed: the formatter's reading is not checked";
    EXPECT_NE(read.at("RoomSave_0.data").find("count=3"), std::string::npos) << read.at("RoomSave_0.data");
    EXPECT_NE(read.at("RoomSave_1.data").find("count=1"), std::string::npos) << read.at("RoomSave_1.data");
}

TEST(RoomsGameTest, CaptureDeleteZoneAndDeleteAllWorkInAnotherRoom) {
    const auto dir = TempDir("rooms-tools");
    const auto data = dir / "data", pictures = dir / "pictures";
    const auto at = [&](const char* file) { return (dir / file).string(); };
    // Room 3: three objects, one turned; one dropped on the delete zone; a capture with an object
    // selected; then everything deleted.
    const std::string script =
        std::string(kToRoom) +
        "tap UI/Rooms\nwait-frames 20\ntap RoomPicker/bg/List/Room3\nwait-frames 20\n"
        "tap Tab3\ntap RoomGridItem_30004\ndrag RoomItem_30004 700 400\n"
        "tap RoomGridItem_30008\ndrag RoomItem_30008 300 400\n"
        "tap Tab5\ntap RoomGridItem_50004\ndrag RoomItem_50004 540 800\n"
        "tap RoomItem_30008\nwait-frames 2\ndrag RoomHandles/Box/Rotate 150 260\n"
        "press 540 800\nmove 560 900\nmove 560 1300\nmove 540 1600\nrelease 540 1600\nwait-frames 2\n"
        "dump-tree " +
        at("dropped.json") +
        "\n"
        "tap RoomItem_30004\nwait-frames 2\n"
        "tap UI/Screen\nwait-seconds 1\n"
        "dump-tree " +
        at("mode.json") +
        "\n"
        "tap ScreenPanel/UI/Screen\nwait-seconds 1\nwait-active ScreenPanel/UI/Close 20\n"
        "tap ScreenPanel/UI/Close\nwait-frames 20\n"
        "dump-tree " +
        at("closed.json") +
        "\n"
        "focus lost\nfocus gained\n"
        "tap UI/DeleteAll\nwait-frames 20\ntap UI/DeleteTip/bg/Yes\nwait-frames 20\n"
        "dump-tree " +
        at("deleted.json") +
        "\n"
        "focus lost\nquit\n";
    const GameRun run =
        RunGame(dir, script, "--screen 1080x1920 --no-java --pictures-dir " + pictures.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string content = kRoom + "Content";
    EXPECT_EQ(Children(ReadJson(dir / "dropped.json"), content),
              (std::vector<std::string>{"RoomItem_30004", "RoomItem_30008"}))
        << "the sticker went on the delete zone";
    // In screenshot mode the handles are away, so the picture has none; back out, they return.
    EXPECT_FALSE((*FindInTree(ReadJson(dir / "mode.json"), kRoom + "RoomHandles/Box"))["active"].get<bool>());
    EXPECT_TRUE(
        (*FindInTree(ReadJson(dir / "closed.json"), kRoom + "RoomHandles/Box"))["active"].get<bool>());
    size_t captures = 0;
    for (const auto& f : fs::recursive_directory_iterator(pictures))
        if (f.path().filename().string().find("_room") != std::string::npos) ++captures;
    EXPECT_EQ(captures, 1u);
    EXPECT_EQ(Children(ReadJson(dir / "deleted.json"), content), std::vector<std::string>{});
    EXPECT_FALSE(
        (*FindInTree(ReadJson(dir / "deleted.json"), kRoom + "RoomHandles/Box"))["active"].get<bool>());

    // Room 3 saved empty, its looks file gone with its objects; room 0, left as it was, has no file.
    EXPECT_EQ(Objects(ToolJson("save dump " + (data / "RoomSave_3.data").string())),
              (std::vector<std::pair<int, int>>{}));
    EXPECT_FALSE(fs::exists(data / "RoomSave_3.looks"));
    EXPECT_EQ(Pref(data, "RoomCurrent"), 3);
    EXPECT_FALSE(fs::exists(data / "RoomSave_0.data"));
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
