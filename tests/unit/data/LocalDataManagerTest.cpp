/*
 * Tests saving characters and rooms: the byte format, the list type inside it, the file handling
 * and the behaviour on damaged input. Encode and Decode turn an object into bytes and back, while
 * SaveData and ReadData do the same through a file under the persistent data folder, named from a
 * prefix and the object's SaveNameID. Each fixture test gets a fresh folder and a captured log,
 * since a failed save must log one line and a missing file none. The final test kills a saving
 * process repeatedly to show that a save replaces the old file as a whole.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "data/LocalDataManager.h"
#include "engine/Log.h"
#include "platform/DataFolder.h"
#include "platform/NrbfWriter.h"
#include "support/TempFolder.h"
#include "unit/platform/nrbf/NrbfBytes.h"

namespace fs = std::filesystem;
using nrbftest::Bytes;

namespace {

// These values must stay in step with nrbftest::RoleFixture, which the encoder's output is
// compared with byte for byte. SaveNameID 7 is also where the BodySave_7.data file name comes
// from.
LocalRoleData SampleRole() {
    LocalRoleData role;
    role.BodyColor = 3;
    role.HairColor = "FFAA00";
    role.NickName = "Bob";
    role.roleData = SaveList<int32_t>{1, 2, 3};
    role.SaveNameID = 7;
    return role;
}

// A text of std::nullopt is saved as null, which is distinct from an empty string.
LocalRoomDataItem Item(RoomMoveType type, float x, float y, int32_t id, std::optional<std::string> text,
                       int32_t save) {
    LocalRoomDataItem item;
    item.posX = x;
    item.posY = y;
    item.type = type;
    item.ID = id;
    item.Text = std::move(text);
    item.SaveNameID = save;
    return item;
}

// Must match nrbftest::RoomFixture in the same way. SaveNameID is left at its default of 0, so the
// room is saved as RoomSave_0.data.
LocalRoomData SampleRoom() {
    LocalRoomData room;
    room.BGID = 5;
    room.localRoomDataItems->Add(Item(RoomMoveType::Body, 1.5f, -2.0f, 0, std::nullopt, 3));
    room.localRoomDataItems->Add(Item(RoomMoveType::Chat, 1.5f, -2.0f, 9, "hi", 0));
    return room;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, std::span<const uint8_t> bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Directory iteration has no fixed order, so the names are sorted before they are compared.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class LocalDataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testsupport::FreshTempFolder("wardrobe-saves");
        // The manager is a process-wide instance, so the data path is what keeps each test's files
        // apart.
        platform::SetPersistentDataPath(root.string());
        engine::Log::SetSink([this](engine::LogLevel, std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        // The sink captures this and must go before the fixture does.
        engine::Log::SetSink({});
        fs::remove_all(root);
    }
    LocalDataManager& Manager() { return LocalDataManager::Instance(); }

    fs::path root;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(LocalDataManagerTest, EncodesExactlyWhatTheOriginalSerializerWrote) {
    // Comparing with fixed bytes catches an error that Encode and Decode share, which a round trip
    // alone would let through.
    EXPECT_EQ(LocalDataManager::Encode(SampleRole()), nrbftest::RoleFixture().b);
    EXPECT_EQ(LocalDataManager::Encode(SampleRoom()), nrbftest::RoomFixture().b);
    EXPECT_EQ(LocalDataManager::Decode<LocalRoleData>(nrbftest::RoleFixture().span()), SampleRole());
    EXPECT_EQ(LocalDataManager::Decode<LocalRoomData>(nrbftest::RoomFixture().span()), SampleRoom());
}

TEST_F(LocalDataManagerTest, RoundTripKeepsNullsTextCapacityAndVersion) {
    // roles[0] is left untouched, so a character with default fields is covered too.
    std::vector<LocalRoleData> roles(4);
    roles[1].roleData.emplace();  // empty list, no backing array
    roles[1].HairColor = "";      // the second empty string is written as a reference to the first
    roles[1].NickName = "";
    roles[2] = SampleRole();
    roles[2].NickName = "Zoë 小明 🎀";
    // A capacity of 10 cannot come from doubling 4, so it survives the trip only if the stored
    // value is kept and not worked out again from the two elements.
    roles[2].roleData = SaveList<int32_t>::FromStored({4, 5}, 10, 9);
    // Adding and then removing gives an empty list with a change count behind it, unlike the fresh
    // list in roles[1].
    roles[3].RoleDataIDList().Add(1);
    roles[3].RoleDataIDList().RemoveAt(0);
    for (const auto& role : roles)
        EXPECT_EQ(LocalDataManager::Decode<LocalRoleData>(LocalDataManager::Encode(role)), role);

    std::vector<LocalRoomData> rooms(4);
    rooms[0].BGID = 12;  // no objects
    rooms[1].localRoomDataItems.reset();
    rooms[2] = SampleRoom();
    for (RoomMoveType t : {RoomMoveType::Bg, RoomMoveType::Decorate, RoomMoveType::Word, RoomMoveType::Chat})
        rooms[2].localRoomDataItems->Add(
            Item(t, -0.0f, 1e30f, 40 + static_cast<int>(t),
                 t == RoomMoveType::Chat ? std::optional<std::string>("你好!") : std::nullopt, 0));
    for (int i = 0; i < 300; ++i)
        rooms[3].localRoomDataItems->Add(
            Item(RoomMoveType::Decorate, i * 0.5f, -i * 1.0f, i, std::nullopt, 0));
    for (const auto& room : rooms)
        EXPECT_EQ(LocalDataManager::Decode<LocalRoomData>(LocalDataManager::Encode(room)), room);
    // Capacity doubles as the list grows: 256 is too small for 300 items, so the next step is 512.
    EXPECT_EQ(rooms[3].localRoomDataItems->Capacity(), 512);
}

TEST(SaveListTest, GrowsAndCountsChangesLikeTheGamesLists) {
    SaveList<int32_t> list;
    EXPECT_EQ(list.Capacity(), 0);
    for (int i = 0; i < 5; ++i) list.Add(i);
    // The fifth element no longer fits in 4 slots, so the capacity doubles to 8.
    EXPECT_EQ(list.Capacity(), 8);
    list.Set(0, 9);
    list.Insert(1, 7);
    // Remove takes a value, not an index: the list is 9, 7, 1, 2, 3, 4 here and loses the 3.
    list.Remove(3);
    list.Remove(42);  // not there: no change
    list.Clear();
    // Five adds, one Set, one Insert, one successful Remove and one Clear make 9 changes. Clear
    // keeps the capacity.
    EXPECT_EQ(list.Version(), 9);
    EXPECT_EQ(list.Capacity(), 8);
    // Two elements cannot sit in a capacity of 1, so the stored values are refused.
    EXPECT_THROW(SaveList<int32_t>::FromStored({1, 2}, 1, 0), std::invalid_argument);
}

TEST_F(LocalDataManagerTest, SavesUnderTheDataFolderWithDoubledSlashesFolded) {
    // SaveData does not create the folder, so the test has to; the next test shows the failure
    // without it.
    fs::create_directory(root / "BodyDir");
    LocalRoleData role = SampleRole();
    // The path is the prefix, then SaveNameID, then .data, with each double slash folded:
    // //BodyDir/BodySave_ and 7 give BodyDir/BodySave_7.data.
    ASSERT_TRUE(Manager().SaveData(role, "//BodyDir/BodySave_"));
    EXPECT_EQ(ReadBytes(root / "BodyDir/BodySave_7.data"), LocalDataManager::Encode(role));
    EXPECT_EQ(Manager().ReadData<LocalRoleData>("/BodyDir/BodySave_7.data"), role);
    EXPECT_EQ(Manager().ReadData<LocalRoleData>("//BodyDir//BodySave_7.data"), role);

    role.NickName = "Renamed";
    ASSERT_TRUE(Manager().SaveData(role, "//BodyDir/BodySave_"));
    EXPECT_EQ(Manager().ReadData<LocalRoleData>("//BodyDir/BodySave_7.data")->NickName, "Renamed");

    LocalRoomData room = SampleRoom();
    // A prefix without a leading slash still lands inside the data folder.
    ASSERT_TRUE(Manager().SaveData(room, "RoomSave_"));
    EXPECT_EQ(Manager().ReadData<LocalRoomData>("/RoomSave_0.data"), room);

    // The folder the room screen lists holds the characters and nothing else.
    EXPECT_EQ(Listing(root / "BodyDir"), std::vector<std::string>{"BodySave_7.data"});
    EXPECT_TRUE(log.empty());
}

TEST_F(LocalDataManagerTest, SavingIntoAMissingFolderFailsWithTheWriteLine) {
    EXPECT_FALSE(Manager().SaveData(SampleRole(), "//BodyDir/BodySave_"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Write:")) << log[0];
    EXPECT_NE(log[0].find("BodySave_7.data"), std::string::npos) << log[0];
    EXPECT_FALSE(fs::exists(root / "BodyDir"));
}

TEST_F(LocalDataManagerTest, AFailedSaveLeavesThePreviousFileWhole) {
    fs::create_directory(root / "BodyDir");
    ASSERT_TRUE(Manager().SaveData(SampleRole(), "//BodyDir/BodySave_"));
    // Nowhere to stage the new file.
    fs::remove_all(root / LocalDataManager::StagingFolder);
    // A plain file now holds the staging folder's name, so no file can be created beneath it. The
    // folder had to be removed first, as a file cannot be opened over a directory.
    std::ofstream(root / LocalDataManager::StagingFolder) << "in the way";
    LocalRoleData changed = SampleRole();
    changed.NickName = "Lost";
    EXPECT_FALSE(Manager().SaveData(changed, "//BodyDir/BodySave_"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Write:"));
    // The new contents never reached the real path, so the earlier character reads back unchanged.
    EXPECT_EQ(Manager().ReadData<LocalRoleData>("/BodyDir/BodySave_7.data"), SampleRole());
}

TEST_F(LocalDataManagerTest, ReadingGivesNothingForMissingMalformedOrForeignFiles) {
    const std::vector<uint8_t> role = LocalDataManager::Encode(SampleRole());
    // Half of a valid stream: the header is intact but the data stops early.
    std::vector<uint8_t> torn(role.begin(), role.begin() + static_cast<std::ptrdiff_t>(role.size() / 2));

    // A well-formed stream of a class that isn't ours.
    namespace nrbf = platform::nrbf;
    auto evil = std::make_shared<nrbf::ClassDef>(
        nrbf::ClassDef{"System.Diagnostics.Process", "", false, {{"StartInfo", nrbf::TypeRef::String()}}});
    auto process =
        std::make_shared<nrbf::OutObject>(nrbf::OutObject{evil, {nrbf::OutValue::Str("rm -rf /")}});

    // Our class names, wrong insides: a list that claims more elements than its array holds, and
    // a list that is the character itself.
    Bytes overcount = nrbftest::RoleFixture();
    // Counted back from the end: 1 closing byte, 16 for four 4-byte elements, 10 for the start of
    // the array record, and 8 for _size and _version. That lands on the low byte of _size, and the
    // offset holds only while the list's array is the last record.
    overcount.b[overcount.size() - 1 - 16 - 10 - 8] = 5;  // _size 3 -> 5
    Bytes cyclic;
    cyclic.Header().Library(2).U8(5).I32(1).Str("LocalRoleData").I32(5);
    cyclic.Str("BodyColor").Str("HairColor").Str("NickName").Str("roleData").Str("SaveNameID");
    // The values follow the field order: BodyColor 0, two null strings, roleData, then SaveNameID
    // 0. Ref(1) in the roleData place points to id 1, which is the character being read.
    cyclic.Raw({0, 1, 1, 2, 0}).U8(8).U8(8).I32(2).I32(0).Null().Null().Ref(1).I32(0).End();

    WriteBytes(root / "role.data", role);
    WriteBytes(root / "garbage.data", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    WriteBytes(root / "torn.data", torn);
    WriteBytes(root / "empty.data", {});
    WriteBytes(root / "process.data", nrbf::Encode(process));
    WriteBytes(root / "overcount.data", overcount.b);
    WriteBytes(root / "cyclic.data", cyclic.b);
    fs::create_directory(root / "folder.data");

    // The undamaged file must load, so the refusals below come from the contents and not from the
    // set-up. The same file read as a room gives nothing, because the class does not match.
    EXPECT_TRUE(Manager().ReadData<LocalRoleData>("/role.data"));
    EXPECT_FALSE(Manager().ReadData<LocalRoomData>("/role.data"));
    for (const char* name : {"/missing.data", "/garbage.data", "/torn.data", "/empty.data", "/process.data",
                             "/overcount.data", "/cyclic.data", "/folder.data"}) {
        EXPECT_FALSE(Manager().ReadData<LocalRoleData>(name)) << name;
        EXPECT_FALSE(Manager().ReadData<LocalRoomData>(name)) << name;
    }
    // Decode reports its reason through the optional second argument, here the patched count of 5
    // against the array's 4 slots.
    std::string why;
    EXPECT_FALSE(LocalDataManager::Decode<LocalRoleData>(overcount.span(), &why));
    EXPECT_NE(why.find("counts 5 elements in an array of 4"), std::string::npos) << why;
    // A file that is there but cannot be read is named with the reason; a missing one (and a
    // folder, which is not a save) is an ordinary answer and says nothing.
    std::string all;
    for (const auto& line : log) all += line + "\n";
    for (const char* name :
         {"garbage.data", "torn.data", "empty.data", "process.data", "overcount.data", "cyclic.data"})
        EXPECT_NE(all.find(std::string(name) + " cannot be read ("), std::string::npos) << name << "\n"
                                                                                        << all;
    EXPECT_EQ(all.find("missing.data"), std::string::npos) << all;
    EXPECT_EQ(all.find("folder.data"), std::string::npos) << all;
}

TEST_F(LocalDataManagerTest, NullObjectsInASavedRoomAreLeftOutNotFatal) {
    // The room fixture with the second object's slot emptied: [item, null, null, null].
    Bytes x;
    x.Header().Library(2);
    x.U8(5).I32(1).Str("LocalRoomData").I32(3).Str("BGID").Str("localRoomDataItems").Str("SaveNameID");
    x.Raw({0, 3, 0}).U8(8).Str(nrbftest::kItemList).U8(8).I32(2).I32(5).Ref(3).I32(0);
    x.U8(4).I32(3).Str(nrbftest::kItemList).I32(3).Str("_items").Str("_size").Str("_version");
    // The list claims 2 elements in an array of 4, so the null in the second slot counts as an
    // element and the last two are spare.
    x.Raw({4, 0, 0}).Str("LocalRoomDataItem[]").I32(2).Raw({8, 8}).Ref(4).I32(2).I32(2);
    // Ref(5) fills the first slot, and the pair 13, 3 is a run of three nulls, which makes up the
    // array's length of 4.
    x.U8(7).I32(4).U8(0).I32(1).I32(4).U8(4).Str("LocalRoomDataItem").I32(2).Ref(5).U8(13).U8(3);
    x.U8(5).I32(5).Str("LocalRoomDataItem").I32(6);
    x.Str("posX").Str("posY").Str("type").Str("ID").Str("Text").Str("SaveNameID");
    x.Raw({0, 0, 4, 0, 1, 0}).Raw({11, 11}).Str("RoomMoveType").I32(2).Raw({8, 8}).I32(2);
    x.F32(1.0f).F32(2.0f).U8(5).I32(-6).Str("RoomMoveType").I32(1).Str("value__").U8(0).U8(8).I32(2).I32(3);
    x.I32(17).Null().I32(0).End();
    auto room = LocalDataManager::Decode<LocalRoomData>(x.span());
    ASSERT_TRUE(room);
    // One item is left of the claimed two: the null is dropped and the real object keeps its place
    // at the front.
    ASSERT_EQ(room->localRoomDataItems->Count(), 1);
    EXPECT_EQ((*room->localRoomDataItems)[0].type, RoomMoveType::Decorate);
    EXPECT_EQ((*room->localRoomDataItems)[0].ID, 17);
}

// A save killed at any moment leaves the complete old file or the complete new one.
TEST_F(LocalDataManagerTest, KilledMidSaveLeavesOldOrNewFile) {
    fs::create_directory(root / "BodyDir");
    LocalRoleData a = SampleRole();
    LocalRoleData b = SampleRole();
    b.NickName = std::string(4000, 'b');  // a larger file takes several writes
    for (int i = 0; i < 500; ++i) b.RoleDataIDList().Add(i);
    ASSERT_TRUE(Manager().SaveData(a, "//BodyDir/BodySave_"));

    // The fixed seed repeats the same series of delays, from 0 to 3000 microseconds, though the
    // exact point of each kill still varies.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> delay(0, 3000);
    for (int round = 0; round < 30; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test runner, so it loops until it is killed. Saves
        // alternate between b and a, so both replacements can be interrupted.
        if (child == 0) {
            // Tell the parent once saves are under way, then keep saving until killed.
            for (int i = 0;; ++i) {
                LocalDataManager::Instance().SaveData(i % 2 ? a : b, "//BodyDir/BodySave_");
                if (i == 0) (void)!write(ready[1], "x", 1);
            }
        }
        // With the parent's write end closed, read returns 0 if the child dies early, instead of
        // waiting for ever.
        close(ready[1]);
        char x;
        ASSERT_EQ(read(ready[0], &x, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(delay(rng)));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure the child is gone before the file is read, so no save can still be
        // running.
        waitpid(child, &status, 0);
        auto saved = Manager().ReadData<LocalRoleData>("/BodyDir/BodySave_7.data");
        ASSERT_TRUE(saved) << "round " << round;
        EXPECT_TRUE(*saved == a || *saved == b) << "round " << round;
    }
    // After 30 kills the folder still holds just the save, so no half-written file was left beside
    // it.
    EXPECT_EQ(Listing(root / "BodyDir"), std::vector<std::string>{"BodySave_7.data"});
}
