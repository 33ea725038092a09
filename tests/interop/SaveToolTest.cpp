// wardrobe-tool's save and preference commands, run as the separate program they are.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/LocalDataManager.h"
#include "data/RoomLooks.h"
#include "platform/PrefsStore.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs wardrobe-tool through a shell and judges it from outside: by exit code, by its two output
// streams and by the bytes left on disk. Tests prepare files in a fresh folder with the library's
// own encoders and stores, call Tool, and compare the result with literal JSON, expected messages
// or the original bytes. The save tests feed a dump back into a write to prove that nothing is
// lost, then give broken input to prove that the target survives. An exitCode of -1 means the tool
// did not exit normally, so a crash can't pass for the reported failure, which is 1.
struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

std::string ReadText(const fs::path& p) {
    // A missing file reads as an empty string, with no error.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& p, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // a tool run that follows.
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    const std::string s = ReadText(p);
    // Each char is converted to its unsigned value, so a byte held as -61 comes out as 0xc3.
    return {s.begin(), s.end()};
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs the tool with `input` on standard input, keeping both output streams apart.
ToolRun Tool(const std::string& args, const fs::path& work, const std::string& input = "") {
    // The same three files serve every run in the folder and are overwritten each time. Results
    // outlive the next run because they are copied into the ToolRun.
    const fs::path in = work / "tool.in", out = work / "tool.out", err = work / "tool.err";
    WriteText(in, input);
    // `args` goes to the shell as it is, so paths in it must be passed through Quote.
    const std::string command = std::string(WARDROBE_TOOL_BIN) + " " + args + " <'" + in.string() + "' >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    ToolRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, which must be unpacked: exit code 1 arrives as 256 on
    // Linux.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

// Keeps spaces and shell characters in a path literal. The path itself must not hold a single
// quote, which would end the quoting early.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Leaves SaveNameID at its default, so a test that needs another value sets it on the item
// afterwards.
LocalRoomDataItem Item(RoomMoveType type, float x, float y, int32_t id, std::optional<std::string> text) {
    LocalRoomDataItem item;
    item.type = type;
    item.posX = x;
    item.posY = y;
    item.ID = id;
    item.Text = std::move(text);
    return item;
}

class SaveToolTest : public ::testing::Test {
protected:
    // A new folder for each test, so file names can repeat between tests and leftovers can't
    // affect a result.
    void SetUp() override { work = testsupport::FreshTempFolder("wardrobe-savetool"); }
    void TearDown() override { fs::remove_all(work); }
    fs::path work;
};

}  // namespace

TEST_F(SaveToolTest, DumpShowsEveryMemberAndWriteGivesTheSameBytesBack) {
    LocalRoleData role;
    role.BodyColor = 2;
    role.HairColor = "7fE0a1";
    // The quotes and the backslash must be escaped in the JSON, and the rest needs UTF-8 to pass
    // through unharmed.
    role.NickName = "Zoë \"小雪\" \\ 🎀";
    role.roleData = SaveList<int32_t>::FromStored({3, -1, 2147483647}, 16, 41);
    role.SaveNameID = 12;
    WriteBytes(work / "BodySave_12.data", LocalDataManager::Encode(role));

    ToolRun dump = Tool("save dump " + Quote(work / "BodySave_12.data"), work);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Compared as parsed JSON, so the order of members and the spacing of the dump are free to
    // change.
    const json j = json::parse(dump.out);
    EXPECT_EQ(j, json::parse(R"({"class": "LocalRoleData", "BodyColor": 2, "HairColor": "7fE0a1",
        "NickName": "Zoë \"小雪\" \\ 🎀", "roleData": [3, -1, 2147483647], "SaveNameID": 12,
        "lists": {"roleData": {"capacity": 16, "version": 41}}})"));

    // The dump is passed on unedited. Its "lists" member brings back capacity 16 and version 41,
    // without which the copy could hold the right numbers and still differ in bytes.
    ToolRun write = Tool("save write " + Quote(work / "copy.data"), work, dump.out);
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(ReadBytes(work / "copy.data"), ReadBytes(work / "BodySave_12.data"));

    LocalRoomData room;
    room.BGID = 2002;
    room.localRoomDataItems->Add(Item(RoomMoveType::Body, -12.5f, 0.1f, 0, std::nullopt));
    room.localRoomDataItems->Add(Item(RoomMoveType::Chat, -0.0f, 3.4e38f, 4001, "ça va ?"));
    // JSON has no number for NaN or infinity, so the dump carries them as the strings checked
    // below, and the write must turn them back into floats.
    room.localRoomDataItems->Add(Item(RoomMoveType::Word, std::numeric_limits<float>::quiet_NaN(),
                                      -std::numeric_limits<float>::infinity(), 5001, ""));
    (*room.localRoomDataItems).Item(0).SaveNameID = 12;
    WriteBytes(work / "RoomSave_0.data", LocalDataManager::Encode(room));
    dump = Tool("save dump " + Quote(work / "RoomSave_0.data"), work);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const json r = json::parse(dump.out);
    EXPECT_EQ(r["class"], "LocalRoomData");
    EXPECT_EQ(r["BGID"], 2002);
    ASSERT_EQ(r["localRoomDataItems"].size(), 3u);
    // posY was stored as the float 0.1f, which widened to a double is about 0.1000000015. The
    // match with 0.1 holds because the dump prints the short decimal that leads back to the same
    // float.
    EXPECT_EQ(r["localRoomDataItems"][0], json::parse(R"({"posX": -12.5, "posY": 0.1, "type": 1, "ID": 0,
        "Text": null, "SaveNameID": 12})"));
    EXPECT_EQ(r["localRoomDataItems"][1]["Text"], "ça va ?");
    EXPECT_EQ(r["localRoomDataItems"][2]["posX"], "NaN");
    EXPECT_EQ(r["localRoomDataItems"][2]["posY"], "-Infinity");
    write = Tool("save write " + Quote(work / "room.data"), work, dump.out);
    ASSERT_EQ(write.exitCode, 0) << write.err;
    // Bytes are the stricter test here: by value -0.0 equals 0.0, and NaN does not equal even
    // itself.
    EXPECT_EQ(ReadBytes(work / "room.data"), ReadBytes(work / "RoomSave_0.data"));

    // Without a layout the lists are laid out as the game builds them, and a null list stays null.
    write = Tool("save write " + Quote(work / "plain.data"), work,
                 R"({"class": "LocalRoleData", "BodyColor": 1, "HairColor": null, "NickName": "N",
                     "roleData": [5, 6, 7, 8, 9], "SaveNameID": 3})");
    ASSERT_EQ(write.exitCode, 0) << write.err;
    auto plain = LocalDataManager::Decode<LocalRoleData>(ReadBytes(work / "plain.data"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->roleData->Items(), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    // Five items added one at a time: the capacity grows from 4 to 8 at the fifth, and the version
    // rises by one for each add.
    EXPECT_EQ(plain->roleData->Capacity(), 8);
    EXPECT_EQ(plain->roleData->Version(), 5);
    write = Tool("save write " + Quote(work / "null.data"), work,
                 R"({"class": "LocalRoomData", "BGID": 4, "localRoomDataItems": null, "SaveNameID": 0})");
    ASSERT_EQ(write.exitCode, 0) << write.err;
    auto nullList = LocalDataManager::Decode<LocalRoomData>(ReadBytes(work / "null.data"));
    ASSERT_TRUE(nullList);
    EXPECT_FALSE(nullList->localRoomDataItems);
    // A null list has no capacity or version to record, so the dump leaves out the "lists" member
    // altogether.
    EXPECT_EQ(Tool("save dump " + Quote(work / "null.data"), work).out.find("\"lists\""), std::string::npos);
}

TEST_F(SaveToolTest, BadInputIsNamedAndChangesNothing) {
    LocalRoleData role;
    role.NickName = "keep me";
    role.roleData.emplace();
    const std::vector<uint8_t> good = LocalDataManager::Encode(role);
    // The target exists beforehand with known content, so a write that truncates it before
    // checking the input would be caught.
    WriteBytes(work / "target.data", good);

    struct Case {
        const char* input;
        const char* message;
    };
    // The message is looked for as a part of the error output, and $ stands for the top of the
    // document. Some inputs sit just past a limit: 2147483648 is one above the largest 32-bit
    // integer, and a capacity of 2 is one below the 3 items. The first input is 10 characters
    // long, so its error is at column 11, where the text ends.
    const Case cases[] = {
        {"{\"class\": ", "line 1, column 11"},
        {"[1, 2]", "$: expected an object, found array"},
        {R"({"class": "Wardrobe"})", "$.class: expected \"LocalRoleData\" or \"LocalRoomData\""},
        {R"({"class": "LocalRoomData", "BGID": 4, "localRoomDataItems": []})", "$.SaveNameID: missing"},
        {R"({"class": "LocalRoomData", "BGID": 4.5, "localRoomDataItems": [], "SaveNameID": 0})",
         "$.BGID: expected an integer, found number"},
        {R"({"class": "LocalRoomData", "BGID": 2147483648, "localRoomDataItems": [], "SaveNameID": 0})",
         "$.BGID: 2147483648 is out of range for a 32-bit integer"},
        {R"({"class": "LocalRoomData", "BGID": 4, "localRoomDataItems": [{"posX": 1, "posY": 1e39, "type": 1,
            "ID": 1, "Text": null, "SaveNameID": 0}], "SaveNameID": 0})",
         "$.localRoomDataItems[0].posY: 1e+39 is out of range for a 32-bit float"},
        {R"({"class": "LocalRoomData", "BGID": 4, "localRoomDataItems": [{"posX": 1, "posY": 1, "type": 1,
            "ID": 1, "Text": 7, "SaveNameID": 0}], "SaveNameID": 0})",
         "$.localRoomDataItems[0].Text: expected a string or null, found number"},
        {R"({"class": "LocalRoomData", "BGID": 4, "localRoomDataItems": [], "SaveNameID": 0, "colour": 1})",
         "$.colour: unknown member"},
        {R"({"class": "LocalRoleData", "BodyColor": 0, "HairColor": null, "NickName": null,
            "roleData": [1, 2, 3], "SaveNameID": 0, "lists": {"roleData": {"capacity": 2, "version": 0}}})",
         "$.lists.roleData.capacity: 2 is below the 3 items of the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ToolRun run = Tool("save write " + Quote(work / "target.data"), work, c.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The input came through a pipe or redirection and has no file name, so the error must
        // name standard input as the source.
        EXPECT_NE(run.err.find("standard input"), std::string::npos) << run.err;
        // Checked after each case, because all of them aim at the same target and a later one
        // would hide which run damaged it.
        EXPECT_EQ(ReadBytes(work / "target.data"), good);
    }
    // No failed run may leave a half-written .part file in the folder.
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();

    // A broken save names the file and the byte, and stays as it was.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    // The first 40 bytes of a valid save: it starts correctly and breaks off inside the stream.
    WriteBytes(work / "cut.data", cut);
    ToolRun run = Tool("save dump " + Quote(work / "cut.data"), work);
    EXPECT_EQ(run.exitCode, 1);
    // Nothing may reach standard output on failure, or a caller that redirects it would keep a
    // partial document.
    EXPECT_TRUE(run.out.empty());
    // The pattern stops before the offset, so the test asks for a byte position without fixing
    // which one.
    EXPECT_NE(run.err.find("cut.data: NRBF stream, byte "), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(work / "cut.data"), cut);
    run = Tool("save dump " + Quote(work / "missing.data"), work);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("missing.data: cannot open"), std::string::npos) << run.err;
    // A folder that does not exist: the write fails and says where.
    run = Tool("save write " + Quote(work / "no" / "such.data"), work, ReadText(work / "tool.out"));
    EXPECT_EQ(run.exitCode, 1);
}

TEST_F(SaveToolTest, PrefsDumpReadsAStoreTheGameHoldsOpenAndChangesNothing) {
    const fs::path data = work / "data";
    const std::string file = (data / platform::PrefsStore::kFileName).string();
    {
        // The inner block sets the store's lifetime: the first dump runs while it is open, and the
        // end of the block closes it for the checks that follow.
        platform::PrefsStore store(file);
        store.SetInt("RoomPos", 20);
        store.SetFloat("Volume", 0.25f);
        store.SetString("UnlockList", "1,2,3");
        // The store stays open, its last sets still in the write-ahead log, as in a running game.
        const ToolRun run = Tool("prefs dump " + Quote(data), work);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The entries are expected in key order, not in the order they were set: UnlockList comes
        // before Volume though it was stored last. Arrays in JSON compare by position, so the
        // order counts.
        EXPECT_EQ(json::parse(run.out), json::parse(R"([
            {"key": "RoomPos", "kind": "int", "value": 20},
            {"key": "UnlockList", "kind": "text", "value": "1,2,3"},
            {"key": "Volume", "kind": "float", "value": 0.25}])"));
        // The game must still be able to write after the tool has read, so the tool may not leave
        // a lock behind.
        EXPECT_TRUE(store.SetInt("RoomPos", 21));
        EXPECT_EQ(store.GetInt("RoomPos", 0), 21);
    }
    // Taken after the store is closed, so closing it can't account for a difference found after
    // the next dump.
    const std::string closed = ReadText(file);
    const ToolRun again = Tool("prefs dump " + Quote(data), work);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("21"), std::string::npos);
    EXPECT_EQ(ReadText(file), closed);

    // A broken store is reported, not moved aside or repaired.
    WriteText(file, std::string("not a database at all ") + std::string(4000, 'x'));
    const ToolRun broken = Tool("prefs dump " + Quote(data), work);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find(file), std::string::npos) << broken.err;
    EXPECT_EQ(ReadText(file).substr(0, 9), "not a dat");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data)) ++files;
    // The broken file must be the sole file in the folder: no backup copy, new store or journal
    // beside it.
    EXPECT_EQ(files, 1u);
}

TEST_F(SaveToolTest, DumpShowsARoomsLooksFileAndNamesWhatIsWrongWithABrokenOne) {
    RoomLooks looks;
    // Type, key, scale, rotation and flipped, in that order. The fractions are exact in binary, so
    // they can be compared with the JSON numbers directly.
    looks.items = {{RoomMoveType::Decorate, 30004, 1.75f, -30.5f, true},
                   {RoomMoveType::Body, 7, 1.0f, 0.0f, false}};
    auto bytes = RoomLooksFile::Encode(looks);
    WriteBytes(work / "RoomSave_2.looks", bytes);
    const ToolRun dump = Tool("save dump " + Quote(work / "RoomSave_2.looks"), work);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(json::parse(dump.out), json::parse(R"({"class": "RoomLooks", "version": 1, "items": [
        {"type": 3, "key": 30004, "scale": 1.75, "rotation": -30.5, "flipped": true},
        {"type": 1, "key": 7, "scale": 1.0, "rotation": 0.0, "flipped": false}]})"));

    // Two entries of 26 bytes take 52. With three bytes gone the data no longer fills both, and
    // the error has to say so instead of dumping the first entry alone.
    bytes.resize(bytes.size() - 3);
    WriteBytes(work / "RoomSave_2.looks", bytes);
    const ToolRun broken = Tool("save dump " + Quote(work / "RoomSave_2.looks"), work);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("RoomSave_2.looks"), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("2 entries take 52"), std::string::npos) << broken.err;
    EXPECT_EQ(ReadBytes(work / "RoomSave_2.looks").size(), bytes.size()) << "the file is left as it was";
}
