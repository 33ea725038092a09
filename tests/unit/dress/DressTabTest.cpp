// Switching category tabs: pages and highlights, the swatch grid on the hair tabs only, and the
// interstitial asked for exactly when one is due.
#include <gtest/gtest.h>

#include "DressScene.h"
#include "ads/AdsFacade.h"
#include "dress/DressHorizontalItem.h"
#include "dress/DressVerticalItem.h"
#include "engine/Selectable.h"

namespace dresstest {
namespace {

// Stands in for the advert layer: it counts the interstitials asked for and shows nothing. Since
// it never runs a callback, anything that should happen when an advert closes does not happen in
// these tests.
class CountingAds : public IAds {
public:
    int inserts = 0;
    void InitAds() override {}
    bool PlayStimulateAds(Callback, const std::string&) override { return false; }
    void PlayInsertAds(Callback callBack, const std::string& id) override {
        ++inserts;
        // The tab hands over no callback, so the switch cannot depend on one being run.
        EXPECT_FALSE(callBack);
        EXPECT_EQ(id, "");
    }
    void ShowBanner(int) override {}
    void HideBanner() override {}
    void JumpToPrivacyPolicyView() override {}
    void JumpToUserAgreementView() override {}
};

class DressTabsTest : public DressSceneTest {
protected:
    void SetUp() override {
        DressSceneTest::SetUp();
        ads = std::make_shared<CountingAds>();
        AdsController::Instance().AdsInstance = ads;
        engine::Node& canvas = eng->SceneRoot().Get("Canvas");
        auto& data = DressData::Instance();
        for (BigEquipType c : {BigEquipType::Body, BigEquipType::FrontHair, BigEquipType::Trosers}) {
            engine::Node* page = canvas.CreateChild("Page");
            page->AddComponent<engine::CanvasGroup>();
            page->CreateChild("Viewport")->CreateChild("Content");
            data.DressVerticalGroup()[c] = std::make_shared<DressVerticalItem>(page, c);
            engine::Node* tab = canvas.CreateChild("Tab");
            // The tab's background starts disabled, so Lit() is false until the tab is selected.
            tab->AddComponent<engine::Image>()->SetEnabled(false);
            tab->AddComponent<engine::Button>();
            tab->CreateChild("Image")->AddComponent<engine::Image>();
            data.DressHorizontal()[c] = std::make_shared<DressHorizontalItem>(tab, c);
            // Only the body page starts shown, and below only the body tab is lit, so a test
            // begins with exactly one category open.
            data.DressVerticalGroup()[c]->SetCanvasActive(c == BigEquipType::Body);
        }
        data.DressHorizontal()[BigEquipType::Body]->SetBGActive(true);
    }
    void TearDown() override {
        // The controller is reached through a static Instance(), so without the reset the counting
        // layer would carry over into the next test.
        AdsController::ResetInstance();
        DressSceneTest::TearDown();
    }
    void ClickTab(BigEquipType c) {
        DressData::Instance()
            .DressHorizontal()
            .at(c)
            ->transform->GetComponent<engine::Button>()
            ->onClick.Invoke();
    }
    // A page counts as shown only when it is both fully opaque and active in the hierarchy; either
    // one alone is not enough.
    bool PageShown(BigEquipType c) {
        auto* page = DressData::Instance().DressVerticalGroup().at(c).get();
        return page->canvasGroup->alpha() == 1.f && page->transform->ActiveInHierarchy();
    }
    bool Lit(BigEquipType c) { return DressData::Instance().DressHorizontal().at(c)->bg->enabled(); }
    // Shared with AdsController, so the count stays readable after a test drops the controller's
    // pointer.
    std::shared_ptr<CountingAds> ads;
};

TEST_F(DressTabsTest, ATabShowsItsPageAloneAndAsksForAnInterstitialOnlyWhenOneIsDue) {
    using B = BigEquipType;
    ClickTab(B::Trosers);
    EXPECT_EQ(DressData::Instance().currentOpenGroup, B::Trosers);
    EXPECT_TRUE(PageShown(B::Trosers));
    EXPECT_FALSE(PageShown(B::Body));
    EXPECT_TRUE(Lit(B::Trosers));
    EXPECT_FALSE(Lit(B::Body));
    EXPECT_EQ(ads->inserts, 0) << "none due";
    EXPECT_EQ(DressData::Instance()
                  .DressHorizontal()
                  .at(B::Trosers)
                  ->transform->Get("Image")
                  .GetComponent<engine::Image>()
                  ->sprite()
                  ->name,
              CommonData::Instance().DressPath.at(9).picName);

    // Nothing here clears this flag again: CountingAds only counts. That is why the next two
    // clicks each ask for an advert, taking the count from 0 to 1 and then to 2.
    CommonData::Instance().canPlayInsert = true;
    ClickTab(B::Trosers);
    EXPECT_TRUE(PageShown(B::Trosers)) << "the open tab again hides and shows the same page";
    EXPECT_TRUE(Lit(B::Trosers));
    EXPECT_EQ(ads->inserts, 1);
    ClickTab(B::FrontHair);
    EXPECT_EQ(ads->inserts, 2) << "still due: the facade clears it when an advert closes";
    // Drops only the controller's reference, so the next click meets an empty advert pointer while
    // an interstitial is still due.
    AdsController::Instance().AdsInstance.reset();
    ClickTab(B::Body);
    EXPECT_TRUE(PageShown(B::Body)) << "no advert layer: the switch still happens";
}

}  // namespace
}  // namespace dresstest
