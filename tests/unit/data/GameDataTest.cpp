#include "data/GameData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/EventCenter.h"
#include "data/PrefsData.h"
#include "platform/PrefsStore.h"
#include "support/TempFolder.h"

namespace {

// Listens for the whole of its scope, so a failing check cannot leave a dangling listener behind.
struct MusicRecorder {
    // The table keeps this object's address, so a recorder must stay where it was built until its
    // destructor removes it.
    MusicRecorder() { EventCenter::AddListener(EventType::Music, this, &MusicRecorder::OnMusic); }
    ~MusicRecorder() { EventCenter::RemoveListener(EventType::Music, this, &MusicRecorder::OnMusic); }
    std::vector<bool> heard;
    void OnMusic(bool on) { heard.push_back(on); }
};

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshTempFolder("game-data");
        platform::PrefsStore::Open(dir + "/prefs.sqlite");
    }
    void TearDown() override {
        platform::PrefsStore::CloseDefault();
        std::filesystem::remove_all(dir);
    }
    void Restart() {
        platform::PrefsStore::CloseDefault();
        platform::PrefsStore::Open(dir + "/prefs.sqlite");
    }
    PrefsData& prefs = PrefsData::Instance();
    std::string dir;
};

TEST_F(GameDataTest, EmptyStoreReadsAsAFreshPlayer) {
    GameData data;
    EXPECT_EQ(data.BodySaveSum(), 0);
    EXPECT_EQ(data.RoomPos(), 0);
    EXPECT_TRUE(data.MusicSwitch());
    EXPECT_TRUE(data.GetDressItem().empty());
    EXPECT_TRUE(data.GetRoomItem().empty());
    EXPECT_EQ(data.GetBookSuit(5), 0);
}

TEST_F(GameDataTest, ProgressSurvivesARestart) {
    {
        GameData data;
        data.SetBodySaveSum(data.BodySaveSum() + 1);
        data.SetBodySaveSum(data.BodySaveSum() + 1);
        data.SetRoomPos(120);
        // A second reward for an unlocked item (another video, a late one) stores nothing more.
        data.SetDressItem(12);
        data.SetDressItem(12);
        data.SetDressItem(7);
        data.SetDressItem(12);
        data.SetRoomItem(3001);
        data.SetRoomItem(3001);
        for (int i = 0; i < 3; ++i) data.SetBookSuit(3);
        data.SetMusicSwitch(false);
    }
    Restart();
    GameData data;
    EXPECT_EQ(data.BodySaveSum(), 2);
    EXPECT_EQ(data.RoomPos(), 120);
    EXPECT_EQ(prefs.GetString("DressItem", ""), "12,7");
    EXPECT_EQ(data.GetDressItem(), (std::vector<int>{12, 7}));
    EXPECT_EQ(data.GetRoomItem(), (std::vector<int>{3001}));
    EXPECT_EQ(prefs.GetInt("BookAdsID3", 0), 3);
    EXPECT_EQ(data.GetBookSuit(3), 3);
    EXPECT_EQ(data.GetBookSuit(30), 0);
    EXPECT_FALSE(data.MusicSwitch());
}

// The counters are read from the store once; later changes behind their back are not seen.
TEST_F(GameDataTest, CountersAreReadOnceThenCached) {
    prefs.SetInt("BodySaveSum", 4);
    prefs.SetInt("RoomPos", 40);
    GameData data;
    // These first reads fill the cached values, so they must come before the store is changed
    // below.
    EXPECT_EQ(data.BodySaveSum(), 4);
    EXPECT_EQ(data.RoomPos(), 40);
    prefs.SetInt("BodySaveSum", 9);
    prefs.SetInt("RoomPos", 90);
    EXPECT_EQ(data.BodySaveSum(), 4);
    EXPECT_EQ(data.RoomPos(), 40);
}

TEST_F(GameDataTest, RoomPosStartsAgainAtThreeHundred) {
    GameData data;
    // From 300 upwards the position becomes 0, not the remainder: 450 gives 0 and not 150. Values
    // below that, negative ones included, are kept as they are.
    for (auto [set, expected] : {std::pair{299, 299}, {300, 0}, {450, 0}, {0, 0}, {-20, -20}}) {
        data.SetRoomPos(set);
        EXPECT_EQ(data.RoomPos(), expected) << set;
        // The default differs from each expected value, so a key that was never written can't
        // pass.
        EXPECT_EQ(prefs.GetInt("RoomPos", 12345), expected) << set;
    }
    // Each new room object moves the next one by 10: 0, 10, ..., 290, then back to 0.
    data.SetRoomPos(0);
    // Twenty-nine steps reach 290; the thirtieth would set 300 and so gives 0.
    for (int step = 0; step < 30; ++step) data.SetRoomPos(data.RoomPos() + 10);
    EXPECT_EQ(data.RoomPos(), 0);
}

TEST_F(GameDataTest, MusicSwitchIsStoredInvertedAndAnnouncedOnEveryAssignment) {
    MusicRecorder recorder;
    GameData data;

    data.SetMusicSwitch(false);
    // Off is stored as 1 and on as 0; the default of -1 would show that nothing was written.
    EXPECT_EQ(prefs.GetInt("MusicSwitch", -1), 1);
    // Once off, the copy answers without asking the store.
    prefs.SetInt("MusicSwitch", 0);
    EXPECT_FALSE(data.MusicSwitch());

    data.SetMusicSwitch(true);
    // Repeats the same value on purpose of the last check: an assignment that changes nothing is
    // announced too.
    data.SetMusicSwitch(true);
    EXPECT_EQ(prefs.GetInt("MusicSwitch", -1), 0);
    // While on, the store has the last word.
    prefs.SetInt("MusicSwitch", 1);
    EXPECT_FALSE(data.MusicSwitch());

    // Three assignments give three entries. The two direct writes to the store are not announced.
    EXPECT_EQ(recorder.heard, (std::vector<bool>{false, true, true}));
}

}  // namespace
