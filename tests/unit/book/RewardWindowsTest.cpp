// The unlock, congratulation and rate-award windows on the game's UI root with the shipped
// templates and atlases; the ads facade is a stand-in that says whether a video was ready.
#include <gtest/gtest.h>

#include "../shell/PanelTestScene.h"
#include "RewardedAdsStub.h"
#include "ads/AdsFacade.h"
#include "book/AdsCongratulaPanel.h"
#include "book/BookComponents.h"
#include "book/ItemAdsWindows.h"
#include "book/RateAwardPanel.h"
#include "book/Tools.h"
#include "data/CommonData.h"
#include "data/GameData.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "engine/Graphic.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "shell/GameLanuch.h"
#include "shell/ToastTip.h"

namespace {

class RewardWindowsTest : public paneltest::PanelScene {
protected:
    void SetUp() override {
        PanelScene::SetUp();
        ads = std::make_shared<booktest::RewardedAdsStub>(false);
        AdsController::Instance().AdsInstance = ads;
    }
    void TearDown() override {
        AdsController::ResetInstance();
        PanelScene::TearDown();
    }
    static void Press(PanelBase* p, const char* path) {
        p->panelTransform->Get(path).GetComponent<engine::Button>()->onClick.Invoke();
    }
    // Strict on purpose of the checks below: a missing panel, one still fading (alpha not exactly
    // 1) and a closed one kept in the cache all count as not shown.
    static bool Shown(PanelBase* p) { return p && p->canvasGroup->alpha() == 1.f && !p->isCaching; }
    // A missing Image or sprite gives an empty name, so the comparison fails with a readable
    // message instead of a null access.
    static std::string SpriteOf(PanelBase* p, const char* path) {
        auto* img = p->panelTransform->Get(path).GetComponent<engine::Image>();
        return img && img->sprite() ? img->sprite()->name : "";
    }
    std::shared_ptr<booktest::RewardedAdsStub> ads;
    int rewards = 0;
    // The callback captures the fixture by pointer, so it must not be run after the case has
    // ended.
    std::function<void()> Reward() {
        return [this] { ++rewards; };
    }
};

TEST_F(RewardWindowsTest, TheUnlockWindowShowsTheRightThumbnailAndStaysOpenWhileNoVideoIsReady) {
    struct Case {
        int category, id, isRoom;
        const char* sprite;
    };
    // A dress hair, then a room background and a room decoration by the last argument.
    for (const Case c : {Case{2, 2009, 0, "2009"}, Case{2, 20003, 1, "20003"}, Case{3, 30001, 1, "30001"}}) {
        auto* w = Panels().Open<ItemAdsWindows>({Reward(), c.category, c.id, c.isRoom});
        EXPECT_EQ(SpriteOf(w, "bg/grid/show"), c.sprite) << c.id;
    }
    auto* w = Panels().Open<ItemAdsWindows>({Reward(), BigEquipType::FrontHair, 2009, 0});
    EXPECT_EQ(w->panelTransform->Get("bg/Text").GetComponent<engine::Text>()->text(),
              LanguageManager::Text(10032));
    EXPECT_EQ(w->panelTransform->Get("bg/Yes/Text").GetComponent<engine::Text>()->text(),
              LanguageManager::Text(10034));

    w->PlayAds();
    EXPECT_TRUE(Shown(w)) << "no video: the window stays";
    auto* toast = Panels().Get<ToastTip>();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->panelTransform->Get("Text").GetComponent<engine::Text>()->text(),
              LanguageManager::Text(10033));
    ads->ready = true;
    w->PlayAds();
    EXPECT_FALSE(Shown(w)) << "the video is up: the window goes";
    EXPECT_EQ(rewards, 0);
    ads->last();
    EXPECT_EQ(rewards, 1) << "the reward reaches the cell that opened the window";
}

TEST_F(RewardWindowsTest, ClosingTheUnlockWindowCallsNothingAndAReopeningReplacesTheCallback) {
    auto* w = Panels().Open<ItemAdsWindows>({Reward(), 2, 2009, 0});
    Press(w, "bg/Close");
    Advance(0.3);
    EXPECT_FALSE(Shown(w));
    EXPECT_EQ(ads->asked, 0);
    int other = 0;
    EXPECT_EQ(Panels().Open<ItemAdsWindows>({std::function<void()>([&] { ++other; }), 2, 2010, 0}), w)
        << "kept, not rebuilt";
    ads->ready = true;
    w->PlayAds();
    ads->last();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(rewards, 0);
    EXPECT_THROW(Panels().Open<ItemAdsWindows>({2, 2009, 0}), std::bad_any_cast) << "no callback";
}

TEST_F(RewardWindowsTest, TheCongratulationTurnsItsShineEachFrameAndStartsItsStarsOneByOne) {
    auto* c = Panels().Open<AdsCongratulaPanel>({BigEquipType::FrontHair, 2009, 0});
    EXPECT_EQ(SpriteOf(c, "BG/item"), "2009");
    EXPECT_EQ(c->panelTransform->Get("BG/YesButton/Text").GetComponent<engine::Text>()->text(),
              LanguageManager::Text(10016));
    engine::Node& shine = c->panelTransform->Get("BG/shan");
    const float before = shine.localRotation();
    eng->RunFrame();
    eng->RunFrame();
    EXPECT_FLOAT_EQ(shine.localRotation(), before - 10.f) << "5 degrees clockwise per frame";

    std::vector<engine::Image*> stars;
    c->panelTransform->Get("BG/star").GetComponentsInChildren<engine::Image>(stars);
    ASSERT_GE(stars.size(), 3u);
    // One star every 0.1 s: after 0.15 s one more than after 0.05 s, all of them after n x 0.1 s.
    const int early = c->twinkling();
    Advance(0.1);
    EXPECT_EQ(c->twinkling(), early + 1);
    Advance(0.1 * static_cast<double>(stars.size()));
    EXPECT_EQ(c->twinkling(), static_cast<int>(stars.size()));
    // Every star goes down and back up, over and over.
    for (engine::Image* star : stars) {
        float lo = 1, hi = 0;
        for (int i = 0; i < 14; ++i) {
            eng->RunFrame();
            lo = std::min(lo, star->color().a);
            hi = std::max(hi, star->color().a);
        }
        EXPECT_LT(lo, 0.2f);
        EXPECT_GT(hi, 0.8f);
    }

    Press(c, "BG/YesButton");
    Advance(0.3);
    EXPECT_EQ(Panels().Get<AdsCongratulaPanel>(), nullptr) << "made anew each time, gone when closed";
}

// What the opener asked to happen once the window is closed (the item put on) happens then, once,
// for every reward the window showed; not before.
TEST_F(RewardWindowsTest, WhatComesAfterTheCongratulationRunsOnceItIsClosed) {
    std::vector<int> after;
    auto then = [&after](int id) { return std::function<void()>([&after, id] { after.push_back(id); }); };
    Panels().Open<AdsCongratulaPanel>({BigEquipType::Shoes, 13007, 0, then(13007)});
    auto* c = Panels().Open<AdsCongratulaPanel>({BigEquipType::Eye, 4007, 0, then(4007)});
    Advance(1.0);
    EXPECT_TRUE(after.empty()) << "nothing while the window shows";
    Press(c, "BG/Close");
    Advance(0.3);
    EXPECT_EQ(after, (std::vector<int>{13007, 4007}));
    EXPECT_EQ(Panels().Get<AdsCongratulaPanel>(), nullptr);
    // Without a fourth argument the window is as it was.
    c = Panels().Open<AdsCongratulaPanel>({BigEquipType::Eye, 4008, 0});
    Press(c, "BG/YesButton");
    Advance(0.3);
    EXPECT_EQ(after.size(), 2u);
}

TEST_F(RewardWindowsTest, ARoomItemsCongratulationShowsTheRoomThumbnailAndNoStarsStartNoFades) {
    auto* c = Panels().Open<AdsCongratulaPanel>({RoomMoveType::Bg, 20003, 1});
    EXPECT_EQ(SpriteOf(c, "BG/item"), "20003");
    Advance(1.0);
    const int twinkling = c->twinkling();
    const size_t fades = eng->Tweens().ActiveCount();
    const int routines = eng->Routines().RunningCount(c);
    // No stars: the routine ends at once. A star gone before its turn: skipped, nothing fades.
    (void)c->StartRoutine(c->Flash({}), "NoStars");
    eng->RunFrame();
    EXPECT_EQ(eng->Routines().RunningCount(c), routines) << "a flash without stars keeps nothing running";
    engine::Node* gone = c->panelTransform->Get("BG").CreateChild("GoneStar");
    engine::Image* star = gone->AddComponent<engine::Image>();
    (void)c->StartRoutine(c->Flash({engine::Weak<engine::Image>(star)}), "GoneStar");
    engine::Node::Destroy(gone);
    Advance(0.5);
    EXPECT_EQ(c->twinkling(), twinkling);
    EXPECT_EQ(eng->Tweens().ActiveCount(), fades);
    EXPECT_EQ(eng->Routines().RunningCount(c), routines);
}

// The player may leave the dress screen and open it again while the video plays: the reward then
// unlocks the cell of the screen open now, and a second reward for the item stores nothing more.
TEST_F(RewardWindowsTest, ALateRewardUnlocksTheCellOfTheDressScreenOpenNowAndStoresTheItemOnce) {
    ads->ready = true;
    DressJsonObject row;
    row.ID = 2009;
    row.BigEquipTypeID = BigEquipType::FrontHair;
    row.isUnlock = true;
    auto lockedCell = [&row] {
        auto cell = std::make_shared<DressItem>(row);
        DressData::Instance().DressAllLockItem[row.ID] = cell;
        cell->SetAdsItem(true);
        return cell;
    };
    auto first = lockedCell();
    first->OnClickItem();
    auto* w = Panels().Get<ItemAdsWindows>();
    ASSERT_TRUE(w);
    w->PlayAds();
    ASSERT_TRUE(ads->last);
    auto reward = ads->last;
    // Left and opened again: a new registry and a new cell for the same item.
    first.reset();
    DressData::ResetInstance();
    auto now = lockedCell();
    reward();
    EXPECT_FALSE(now->isAdsItem) << "the open screen's cell is unlocked";
    EXPECT_TRUE(Panels().Get<AdsCongratulaPanel>()) << "and the player is congratulated there";
    reward();
    EXPECT_EQ(CommonData::Instance().GameData().GetDressItem(), std::vector<int>{2009});
    now.reset();
    DressData::ResetInstance();
}

TEST_F(RewardWindowsTest, TheRateAwardOpensFromTheLaunchHookAndItsButtonClosesIt) {
    RegisterBookComponents();
    ASSERT_TRUE(GameLanuch::openRateAward);
    GameLanuch::openRateAward();
    auto* r = Panels().Get<RateAwardPanel>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->panelTransform->Parent(), &Layer("CanvasTips"));
    Press(r, "YesButton");
    Advance(0.3);
    EXPECT_EQ(Panels().Get<RateAwardPanel>(), nullptr);
    GameLanuch::openRateAward = nullptr;
}

TEST_F(RewardWindowsTest, TheStoreAddressComesFromTheSettings) {
    EXPECT_EQ(Tools::StoreAddress(), "market://details?id=studio.wardrobe.game");
    CommonData::Instance().GlobalTable.erase("StoreUrl");
    EXPECT_EQ(Tools::StoreAddress(), "");
    EXPECT_FALSE(Tools::OpenAppStore()) << "nothing to open is reported, not pretended";
}

}  // namespace
