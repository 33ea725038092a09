// The save records' direct writer and reader against the general NRBF writer and reader: the same
// bytes for every record, the same record for every stream, and streams of other layouts (untyped
// records, shared strings) still read through the general reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "data/LocalDataManager.h"
#include "unit/platform/nrbf/NrbfBytes.h"

namespace {

// Texts that exercise the writer's id bookkeeping: null, the one empty string met again and
// again, long ones whose length takes two prefix bytes, and non-ASCII.
std::optional<std::string> Text(std::mt19937& rng) {
    switch (rng() % 6) {
        case 0:
        case 1:
            return std::nullopt;
        case 2:
        case 3:
            return std::string();
        case 4:
            return std::string(100 + rng() % 300, 'x');
        default:
            return "Zoë 小雪 " + std::to_string(rng() % 1000);
    }
}

template <typename T>
SaveList<T> List(std::mt19937& rng, std::vector<T> items) {
    const auto count = static_cast<int32_t>(items.size());
    // Spare slots: none, one, a few, and runs past 255 (another null record).
    const int32_t spare[] = {0, 1, 3, 255, 256, 300};
    return SaveList<T>::FromStored(std::move(items), count + spare[rng() % 6],
                                   static_cast<int32_t>(rng() % 100));
}

LocalRoleData RandomRole(std::mt19937& rng) {
    LocalRoleData role;
    role.BodyColor = static_cast<int32_t>(rng());
    role.HairColor = Text(rng);
    role.NickName = Text(rng);
    if (rng() % 4) {
        std::vector<int32_t> ids(rng() % 40);
        for (int32_t& id : ids) id = static_cast<int32_t>(rng());
        role.roleData = List(rng, std::move(ids));
    }
    role.SaveNameID = static_cast<int32_t>(rng() % 50);
    return role;
}

LocalRoomData RandomRoom(std::mt19937& rng) {
    LocalRoomData room;
    room.BGID = static_cast<int32_t>(rng());
    room.localRoomDataItems.reset();
    if (rng() % 4) {
        std::vector<LocalRoomDataItem> items(rng() % 30);
        for (LocalRoomDataItem& item : items) {
            item.posX = std::bit_cast<float>(static_cast<uint32_t>(rng()));
            item.posY = static_cast<float>(static_cast<int32_t>(rng() % 2000) - 1000) / 4.0f;
            item.type = static_cast<RoomMoveType>(1 + rng() % 5);
            item.ID = static_cast<int32_t>(rng());
            item.Text = Text(rng);
            item.SaveNameID = static_cast<int32_t>(rng() % 50);
        }
        room.localRoomDataItems = List(rng, std::move(items));
    }
    room.SaveNameID = 0;
    return room;
}

template <typename T>
void ExpectSamePaths(const T& record) {
    const std::vector<uint8_t> direct = LocalDataManager::Encode(record);
    ASSERT_EQ(direct, LocalDataManager::EncodeGraph(record));
    const auto back = LocalDataManager::Decode<T>(direct);
    ASSERT_TRUE(back);
    EXPECT_EQ(LocalDataManager::Encode(*back), direct);
    const auto viaGraph = LocalDataManager::DecodeGraph<T>(direct);
    ASSERT_TRUE(viaGraph);
    EXPECT_EQ(LocalDataManager::Encode(*viaGraph), direct);
    // Damage anywhere sends the stream to the general reader, which must say the same.
    for (size_t at = 0; at < direct.size(); at += 1 + direct.size() / 40) {
        std::vector<uint8_t> bad = direct;
        bad[at] ^= 0x5A;
        const auto a = LocalDataManager::Decode<T>(bad), b = LocalDataManager::DecodeGraph<T>(bad);
        ASSERT_EQ(a.has_value(), b.has_value()) << "byte " << at;
        if (a) {
            EXPECT_EQ(LocalDataManager::Encode(*a), LocalDataManager::Encode(*b)) << "byte " << at;
        }
    }
}

}  // namespace

TEST(SaveDirectPathTest, WritesAndReadsWhatTheGeneralPathDoes) {
    std::mt19937 rng(20261224);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        ExpectSamePaths(RandomRole(rng));
        ExpectSamePaths(RandomRoom(rng));
    }
}

TEST(SaveDirectPathTest, OtherLayoutsAndBrokenTextGoToTheGeneralReader) {
    // Untyped fixtures, a string that is not UTF-8 (repaired to U+FFFD by the general reader).
    LocalRoleData role;
    role.NickName = std::string("ok\xC3", 3);
    const std::vector<uint8_t> bytes = LocalDataManager::EncodeGraph(role);
    const auto read = LocalDataManager::Decode<LocalRoleData>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->NickName, "ok\xEF\xBF\xBD");
    for (const auto& fixture : {nrbftest::RoleFixture(), nrbftest::RoomFixture()}) {
        const auto role2 = LocalDataManager::Decode<LocalRoleData>(fixture.span());
        const auto viaGraph = LocalDataManager::DecodeGraph<LocalRoleData>(fixture.span());
        EXPECT_EQ(role2.has_value(), viaGraph.has_value());
    }
}
