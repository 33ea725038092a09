// The suit book on the game's UI root with the shipped tables and templates, the ads facade a
// stand-in that hands out the reward callback; and SharePic's file names and clean-up.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "../shell/PanelTestScene.h"
#include "RewardedAdsStub.h"
#include "ads/AdsFacade.h"
#include "book/BookPanel.h"
#include "book/SharePic.h"
#include "data/GameData.h"
#include "engine/Format.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "platform/DataFolder.h"
#include "shell/ToastTip.h"

namespace {

// Each case gets its own stub with a video ready. The fixture and the controller share ownership
// of it, so a case can flip ready or take last after the panel has been opened. The controller is
// reset while the scene still stands, then the scene is torn down.
class BookTest : public paneltest::PanelScene {
protected:
    void SetUp() override {
        PanelScene::SetUp();
        ads = std::make_shared<booktest::RewardedAdsStub>(true);
        AdsController::Instance().AdsInstance = ads;
    }
    void TearDown() override {
        AdsController::ResetInstance();
        PanelScene::TearDown();
    }
    BookPanel* Open() { return Panels().Open<BookPanel>(); }
    // Reads the text from the node rather than the stored count, so a label that isn't refreshed
    // fails the check.
    static std::string Progress(BookItem& item) {
        return item.transform->Get("ToBuy/AdsText").GetComponent<engine::Text>()->text();
    }
    // Needs both halves: the buy button active and the dress hidden. An item showing both, or
    // neither, counts as not locked.
    static bool Locked(BookItem& item) {
        return item.BuyButton->ActiveSelf() && !item.OneDress->ActiveSelf();
    }
    // Runs the click handlers directly, with no pointer event or frame in between. The node must
    // carry a Button.
    static void Press(engine::Node* button) { button->GetComponent<engine::Button>()->onClick.Invoke(); }
    std::shared_ptr<booktest::RewardedAdsStub> ads;
};

TEST_F(BookTest, ListsOnlySuitsAndCountsEachRewardUntilTheEntryUnlocks) {
    BookPanel* book = Open();
    ASSERT_TRUE(book);
    std::vector<int> ids;
    // The vectors are compared in order below, so BookDict has to yield its keys in the same order
    // as the table rows.
    for (const auto& [id, item] : book->BookDict) ids.push_back(id);
    // The shipped table, read here on its own: its rows of kind Suit (0), in id order.
    std::ifstream in(std::string(WARDROBE_RES_DIR) + "/Table/deploy_book.json");
    const auto table = nlohmann::json::parse(in);
    std::vector<int> suits;
    for (const auto& row : table)
        if (row["isSuit"] == 0) suits.push_back(row["ID"]);
    // Guards the next check: if the table held nothing but suits, the lists would match even
    // without any filtering.
    ASSERT_LT(suits.size(), table.size()) << "the shipped book has rows of other kinds";
    EXPECT_EQ(ids, suits) << "rows of kind Dress or Room are not listed";
    EXPECT_EQ(book->panelTransform->Get("BG/Head/Text").GetComponent<engine::Text>()->text(),
              LanguageManager::Text(10012));
    EXPECT_FALSE(Locked(*book->BookDict.at(1))) << "a suit needing no video is open at once";

    // Suit 5 needs three: the text follows each reward, the third unlocks it.
    BookItem& five = *book->BookDict.at(5);
    // The loop below is written for exactly three videos, so a changed table stops the case here.
    ASSERT_EQ(five.m_table.AdvUnlockNum, 3);
    // Four passes for three rewards: the state is checked at 0, 1, 2 and 3 watched, and the pass
    // at 3 leaves before pressing again. The entry is locked at 0 to 2 and open at 3.
    for (int watched = 0; watched <= 3; ++watched) {
        EXPECT_EQ(Progress(five), engine::FormatPattern(LanguageManager::Text(10053), 3, watched, 3));
        EXPECT_EQ(Locked(five), watched < 3) << watched;
        if (watched == 3) break;
        Press(five.BuyButton.Get());
        ASSERT_TRUE(ads->last);
        // Taking the callback empties last, so the check in the next pass can succeed only if the
        // new press asked for another video.
        auto reward = std::exchange(ads->last, {});
        reward();
    }
    EXPECT_EQ(CommonData::Instance().GameData().GetBookSuit(5), 3);
    EXPECT_EQ(CommonData::Instance().GameData().GetBookSuit(3), 0) << "counts are per entry";
}

TEST_F(BookTest, NoVideoChangesNothingAndARewardAfterTheBookHasGoneStillCounts) {
    BookPanel* book = Open();
    // With ready false the stub shows the loading toast and returns false without keeping a
    // callback, so no count can follow.
    ads->ready = false;
    Press(book->BookDict.at(2)->BuyButton.Get());
    EXPECT_EQ(CommonData::Instance().GameData().GetBookSuit(2), 0);
    auto* toast = Panels().Get<ToastTip>();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->panelTransform->Get("Text").GetComponent<engine::Text>()->text(),
              LanguageManager::Text(10033));

    ads->ready = true;
    Press(book->BookDict.at(2)->BuyButton.Get());
    // The callback is now held by the test alone, so it can be run after the panel that made it
    // has been destroyed.
    auto reward = std::exchange(ads->last, {});
    ASSERT_TRUE(reward);
    Panels().Close(BookPanel::Name());
    for (int i = 0; i < 60 * 6; ++i) eng->RunFrame();  // past the five seconds a closed book is kept
    // Makes sure the panel is really destroyed, not just cached; otherwise the late reward would
    // prove nothing.
    ASSERT_EQ(Panels().Find(BookPanel::Name()), nullptr);
    // The count has to reach GameData without touching the destroyed panel or its items.
    reward();
    EXPECT_EQ(CommonData::Instance().GameData().GetBookSuit(2), 1);
    // Built afresh, the book shows the kept count: suit 2 needed one video.
    EXPECT_FALSE(Locked(*Open()->BookDict.at(2)));
}

TEST_F(BookTest, SharePicNamesCarryNoColonsAndItsCleanUpTakesOnlyItsOwnPictures) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 11 is December and the name starts with
    // 25-12-2026.
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 25, t.tm_hour = 14, t.tm_min = 5, t.tm_sec = 9;
    EXPECT_EQ(SharePic::Instance().NameStem(t), "25-12-2026_14-05-09_screenshot");

    const std::filesystem::path data = platform::PersistentDataPath();
    // The first two must go, the second with a number after the stem. The others must stay: a
    // picture without the screenshot name, a save file, and a matching name one folder down.
    for (const char* name : {"25-12-2026_14-05-09_screenshot.png", "25-12-2026_14-05-09_screenshot_2.png",
                             "keep.png", "RoomSave_0.data", "sub/01-01-2026_00-00-00_screenshot.png"}) {
        // For the flat names the parent is the data folder itself; only the last name needs a new
        // folder.
        std::filesystem::create_directories((data / name).parent_path());
        // The temporary stream closes at the end of the statement, so each file is complete on
        // disk before the clean-up runs.
        std::ofstream(data / name) << "x";
    }
    SharePic::Instance().Clear_SavedScreenShots();
    EXPECT_FALSE(std::filesystem::exists(data / "25-12-2026_14-05-09_screenshot.png"));
    EXPECT_FALSE(std::filesystem::exists(data / "25-12-2026_14-05-09_screenshot_2.png"));
    EXPECT_TRUE(std::filesystem::exists(data / "keep.png"));
    EXPECT_TRUE(std::filesystem::exists(data / "RoomSave_0.data"));
    EXPECT_TRUE(std::filesystem::exists(data / "sub/01-01-2026_00-00-00_screenshot.png"))
        << "not in subfolders";
    SharePic::ResetInstance();
}

}  // namespace
