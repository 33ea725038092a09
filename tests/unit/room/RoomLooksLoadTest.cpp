// Looks beside a room's record as the room screen meets them: they apply to the objects they were
// written for, are left out for objects a record rewritten without them has put in their place, a
// damaged file leaves the objects as placed (kept until the room is saved again), and a room of
// objects as placed writes none.
#include <fstream>

#include "RoomScene.h"
#include "data/LocalDataManager.h"
#include "data/RoomLooks.h"
#include "engine/Log.h"
#include "room/RoomItems.h"
#include "room/RoomMoveItem.h"

namespace {

class RoomLooksLoadTest : public roomtest::RoomScene {
protected:
    void WriteRoom(const std::vector<std::pair<RoomMoveType, int>>& objects) {
        LocalRoomData room;
        room.BGID = CommonData::Instance().GetGlobalInt("DefaultBGID");
        for (auto [type, id] : objects) {
            LocalRoomDataItem item;
            item.type = type;
            item.ID = id;
            room.localRoomDataItems->Add(item);
        }
        ASSERT_TRUE(LocalDataManager::Instance().SaveData(room, "RoomSave_"));
    }
    void WriteLooks(const RoomLooks& looks) {
        const auto bytes = RoomLooksFile::Encode(looks);
        std::ofstream(dataDir / "RoomSave_0.looks", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    RoomMoveItem& Object(size_t i) { return *Content().GetChild(i)->GetComponent<RoomMoveItem>(); }
};

TEST_F(RoomLooksLoadTest, LooksApplyOnlyToTheObjectsTheyWereWrittenFor) {
    // An older build replaced the first object and added one: the looks file still names the
    // objects of before.
    WriteRoom(
        {{RoomMoveType::Word, 50004}, {RoomMoveType::Decorate, 30004}, {RoomMoveType::Decorate, 30008}});
    WriteLooks({{{RoomMoveType::Decorate, 30012, 2.0f, 45.0f, true},
                 {RoomMoveType::Decorate, 30004, 1.5f, -20.0f, true}}});
    ASSERT_TRUE(OpenRoom());
    ASSERT_EQ(Content().ChildCount(), 3u);
    EXPECT_FALSE(Object(0).Look().Changed());
    EXPECT_EQ(Object(1).Look(), (RoomObjectLook{RoomMoveType::Decorate, 30004, 1.5f, -20.0f, true}));
    EXPECT_FLOAT_EQ(Content().GetChild(1)->localScale().x, -1.5f);
    EXPECT_FALSE(Object(2).Look().Changed());
    // Saved again, the file matches the record once more.
    Object(2).SetLook(0.5f, 90.0f, false);
    CloseRoom();
    auto bytes = LocalDataManager::ReadSideFile("RoomSave_0.looks", 4096);
    ASSERT_TRUE(bytes);
    const auto looks = RoomLooksFile::Decode(*bytes);
    ASSERT_TRUE(looks);
    ASSERT_EQ(looks->items.size(), 3u);
    EXPECT_EQ(looks->items[0].key, 50004);
    EXPECT_EQ(looks->items[2], (RoomObjectLook{RoomMoveType::Decorate, 30008, 0.5f, 90.0f, false}));
}

TEST_F(RoomLooksLoadTest, ADamagedLooksFileLeavesTheObjectsAsPlacedAndAPlacedRoomWritesNone) {
    WriteRoom({{RoomMoveType::Decorate, 30004}});
    // Nine entries announced, a few bytes there.
    std::ofstream(dataDir / "RoomSave_0.looks", std::ios::binary)
        << std::string("WSRL\x01\x14\0\0\x09\0\0\0 cut short", 22);
    std::vector<std::string> warnings;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
    });
    ASSERT_TRUE(OpenRoom());
    ASSERT_EQ(Content().ChildCount(), 1u);
    EXPECT_FALSE(Object(0).Look().Changed());
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("RoomSave_0.looks is left out"), std::string::npos) << warnings[0];
    // Nothing changed: nothing written, the damaged file stays for whoever looks into it.
    eng->PostFocus(false);
    eng->RunFrame();
    EXPECT_TRUE(std::filesystem::exists(dataDir / "RoomSave_0.looks"));
    // Moved, but nothing sized or turned: the record is written and the looks file goes.
    Content().GetChild(0)->SetAnchoredPosition({12, 34});
    CloseRoom();
    EXPECT_FALSE(std::filesystem::exists(dataDir / "RoomSave_0.looks"));
    EXPECT_EQ(SavedRoom()->localRoomDataItems->Items()[0].posX, 12);
}

}  // namespace
