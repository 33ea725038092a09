/*
 * Checks the typed accessors that sit on top of the string preferences, against a real store file
 * in a temporary folder. The fixture opens a new store before each test and closes and deletes it
 * afterwards, so a key that a test has not written is truly absent. Values written through a typed
 * setter are also read back as raw strings, which pins the stored text format as well as the round
 * trip.
 */
#include "data/PrefsData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/PrefsStore.h"
#include "support/TempFolder.h"

namespace {

class PrefsDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshTempFolder("prefs-data");
        platform::PrefsStore::Open(dir + "/prefs.sqlite");
    }
    void TearDown() override {
        // The store is closed before its folder goes, so the database file is not deleted while
        // open.
        platform::PrefsStore::CloseDefault();
        std::filesystem::remove_all(dir);
    }
    // Bound when the fixture is constructed, so the instance is obtained before SetUp opens this
    // test's store.
    PrefsData& prefs = PrefsData::Instance();
    std::string dir;
};

TEST_F(PrefsDataTest, ListsAreCommaJoinedDecimalsOldestFirst) {
    EXPECT_TRUE(prefs.GetIntList("DressItem").empty());
    prefs.SetList("DressItem", 12);
    prefs.SetList("DressItem", -7);
    prefs.SetList("DressItem", 12);
    EXPECT_EQ(prefs.GetString("DressItem", ""), "12,-7,12");
    EXPECT_EQ(prefs.GetIntList("DressItem"), (std::vector<int>{12, -7, 12}));
    EXPECT_TRUE(prefs.GetIntList("RoomItem").empty());
}

TEST_F(PrefsDataTest, MalformedListTextRaisesNamingKeyAndText) {
    // One bad piece refuses the whole list: "1," ends in an empty piece, and 4294967296 is 2^32,
    // too large for an int. Empty text that was stored is an error, while a key never stored gives
    // an empty list.
    for (const char* text : {"", "1,,2", "1,", "1,x", "12 7", "4294967296", "0x10"}) {
        SCOPED_TRACE(text);
        prefs.SetString("RoomItem", text);
        try {
            prefs.GetIntList("RoomItem");
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("RoomItem"), std::string::npos) << what;
            // The quotes make even the empty text findable: for "" the search is for two quotes
            // side by side.
            EXPECT_NE(what.find(std::string("\"") + text + "\""), std::string::npos) << what;
        }
    }
    // The integer parser's own leniency: blanks around a piece and a sign.
    prefs.SetString("RoomItem", " 3,+4,-5 ");
    EXPECT_EQ(prefs.GetIntList("RoomItem"), (std::vector<int>{3, 4, -5}));
}

TEST_F(PrefsDataTest, BigIntegersAreKeptAsDecimalText) {
    // Far beyond 64 bits, so it survives only if no step passes through a built-in integer.
    const std::string huge = "-123456789012345678901234567890123456789";
    prefs.SetBigInt("Coins", BigInteger::Parse(huge));
    EXPECT_EQ(prefs.GetString("Coins", ""), huge);
    EXPECT_EQ(prefs.GetBigInt("Coins", "0"), BigInteger::Parse(huge));

    // The default is text that goes through the same parser as a stored value: blanks, plus sign
    // and leading zeros are accepted and dropped. A malformed default therefore throws, as checked
    // below.
    EXPECT_EQ(prefs.GetBigInt("Absent", " +000420 ").ToString(), "420");
    EXPECT_EQ(BigInteger::Parse("-0").ToString(), "0");
    EXPECT_EQ(BigInteger(INT64_MIN).ToString(), "-9223372036854775808");
    EXPECT_LT(BigInteger::Parse("-99999999999999999999"), BigInteger(-5));
    EXPECT_LT(BigInteger(5), BigInteger::Parse("10000000000000000000000"));

    EXPECT_THROW(prefs.GetBigInt("Absent", "12a"), std::invalid_argument);
    prefs.SetString("Coins", "1e5");
    EXPECT_THROW(prefs.GetBigInt("Coins", "0"), std::invalid_argument);
}

}  // namespace
