// The ads facade against the demo network on a real Java machine, with the game's panels: the
// paths an unlock button and a tab switch take.
#include <gtest/gtest.h>

#include "ads/AdsComponents.h"
#include "ads/AdsFacade.h"
#include "ads/Analytics.h"
#include "engine/Resources.h"
#include "threaded/ads/JavaTestSupport.h"
#include "unit/ads/LogCapture.h"
#include "unit/shell/PanelTestScene.h"

namespace {

// Stands in for the attribution service and keeps the event names in the order sent. The
// properties are dropped and the set-up calls do nothing, so the tests can count events without
// any network.
class RecordingAttribution : public IAttributionBackend {
public:
    std::vector<std::string> events;
    void SetDevKey(const std::string&) override {}
    void EnableImeiCollection(bool) override {}
    void EnableAndroidIdCollection(bool) override {}
    void SetAppId(const std::string&) override {}
    void Start(const std::string&) override {}
    void SendEvent(const std::string& name, const std::map<std::string, std::string>&) override {
        events.push_back(name);
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
};

class FacadeOnDemoNetworkTest : public paneltest::PanelScene {
protected:
    void SetUp() override {
        PanelScene::SetUp();
        ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
        javatest::DemoSettings("loadDelayMs=0\nadvertSeconds=2\n");
        // The slots, the facade's handlers and the AFSDK instance are static and outlast a test,
        // so they are cleared before the new backend and facade are put in place.
        TovikSDKBase::ClearSlots();
        ADS_Tovik::ResetHandlers();
        AFSDK::ResetInstance();
        attribution = std::make_shared<RecordingAttribution>();
        AFSDK::backend = attribution;
        root->AddComponent<JavaCallbackPump>();
        AdsController::ResetInstance();
        std::vector<std::string> problems;
        // Settings go in before Init, which reads the advert ids the tests use from them. The
        // facade's id lists are read only after Init, and at(0) throws on an empty list, so a
        // missing id fails here rather than in a later wait.
        AdsController::Instance().settings = AdsSettings::Parse(
            *engine::Resources::ReadFile(std::string(WARDROBE_RES_DIR) + "/Table/sdk_settings.json"),
            problems);
        ads = std::make_shared<ADS_Tovik>();
        AdsController::Instance().Init(ads);
        rewardId = ads->tovikRewardVideoIds.at(0);
        fullId = ads->tovikFullScreenVideoIds.at(0);
    }
    void TearDown() override {
        // Anything still on screen is closed so the network is left without an advert showing.
        if (auto* p = Panels().Get<DemoAdvertPanel>()) p->CloseAdvert();
        AdsController::ResetInstance();
        ADS_Tovik::ResetHandlers();
        TovikSDKBase::ClearSlots();
        // The AFSDK backend is static too, so the recorder is let go here and does not collect
        // events from a later test.
        AFSDK::backend.reset();
        AFSDK::ResetInstance();
        PanelScene::TearDown();
        javatest::DemoSettings("");
    }
    // Runs engine frames while waiting, since the advert panel and its countdown advance only with
    // frames. Returns false if `done` does not come true in time. The 1 ms sleep leaves the Java
    // threads room to work between frames.
    bool Frames(const std::function<bool()>& done, double seconds = 20) {
        return javatest::PumpUntil(done, seconds, [this] {
            eng->RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // Requests nothing itself: it waits for the load that the facade's Init has started.
    bool Loaded(const std::string& id) {
        return Frames([&] { return TovikSDKAndroid::IsLoadedAd(id); });
    }
    // Looked up anew each time and not kept, because the panel goes away when its advert closes.
    // Null means that no advert is on screen.
    DemoAdvertPanel* Advert() { return Panels().Get<DemoAdvertPanel>(); }

    std::shared_ptr<ADS_Tovik> ads;
    std::shared_ptr<RecordingAttribution> attribution;
    std::string rewardId, fullId;
};

TEST_F(FacadeOnDemoNetworkTest, AWatchedRewardedVideoPaysOutOnceAndCloses) {
    ASSERT_TRUE(Loaded(rewardId));
    // Set to true first, so the false expected after PlayStimulateAds shows that starting a
    // rewarded video clears it, before the advert is even on screen.
    CommonData::Instance().canPlayInsert = true;
    int rewards = 0;
    ASSERT_TRUE(ads->PlayStimulateAds([&] { ++rewards; }, ""));
    EXPECT_FALSE(CommonData::Instance().canPlayInsert);
    ASSERT_TRUE(Frames([&] { return Advert() != nullptr; }));
    EXPECT_EQ(Advert()->advertId(), rewardId);
    ASSERT_TRUE(Frames([&] { return rewards > 0; }));
    EXPECT_GE(Now(), 2.0);  // not before the countdown ran out
    const int closedBefore = AdsEvents().closed;
    Advert()->CloseAdvert();
    ASSERT_TRUE(Frames([&] { return AdsEvents().closed > closedBefore; }));
    // Time for a second payout to show itself: without it, a reward repeated on closing could
    // arrive after the count was checked.
    Advance(0.5);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(attribution->Count("rewardAdsPersonalValue"), 1);
}

// The facade's own lines at start-up and when it shows a video, as the demo network answers.
TEST_F(FacadeOnDemoNetworkTest, TheInitOutcomeAndTheShownVideoAreLoggedLetterForLetter) {
    // A copy, because ResetInstance in the loop discards the controller that holds these settings.
    const AdsSettings settings = AdsController::Instance().settings;
    for (const bool fails : {false, true}) {
        javatest::DemoSettings(fails ? "loadDelayMs=0\ninitFails=true\n" : "loadDelayMs=0\n");
        // Created before Init so the outcome line cannot be missed. A success has an empty
        // message, so its expected line ends right after "message:".
        LogCapture log;
        AdsController::ResetInstance();
        AdsController::Instance().settings = settings;
        ads = std::make_shared<ADS_Tovik>();
        AdsController::Instance().Init(ads);
        const std::string line =
            fails ? "TovikSdk init callback isSuccess:False, message:demo network set to fail its init"
                  : "TovikSdk init callback isSuccess:True, message:";
        EXPECT_TRUE(Frames([&] { return log.Has(line); }, 10)) << line;
    }
    javatest::DemoSettings("loadDelayMs=0\n");
    ASSERT_TRUE(Loaded(rewardId));
    LogCapture log;
    ASSERT_TRUE(ads->PlayStimulateAds({}, ""));
    EXPECT_TRUE(log.Has("TovikSDKDemo try to show:" + rewardId));
}

TEST_F(FacadeOnDemoNetworkTest, ARewardedVideoClosedBeforeTheEndPaysNothing) {
    javatest::DemoSettings("loadDelayMs=0\nadvertSeconds=4\ncloseBeforeReward=true\n");
    ASSERT_TRUE(Loaded(rewardId));
    int rewards = 0;
    const int closedBefore = AdsEvents().closed;
    ASSERT_TRUE(ads->PlayStimulateAds([&] { ++rewards; }, ""));
    ASSERT_TRUE(Frames([&] { return AdsEvents().closed > closedBefore; }));
    // The close alone does not prove that nothing is paid, so time runs on to give a late reward
    // the chance to appear.
    Advance(3);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(attribution->Count("rewardAdsPersonalValue"), 0);
}

TEST_F(FacadeOnDemoNetworkTest, AfterAnInterstitialEveryCloseClearsTheGateAndCountsAFinishedVideo) {
    ASSERT_TRUE(Loaded(fullId));
    CommonData::Instance().canPlayInsert = true;
    ads->PlayInsertAds({}, "");
    EXPECT_EQ(attribution->Count("IntersdAdsPersonalValue"), 1);
    ASSERT_TRUE(Frames([&] { return Advert() != nullptr; }));
    EXPECT_TRUE(CommonData::Instance().canPlayInsert);  // due until the advert closes
    int closed = AdsEvents().closed;
    Advert()->CloseAdvert();  // an interstitial may be closed at once
    ASSERT_TRUE(Frames([&] { return AdsEvents().closed > closed; }));
    EXPECT_FALSE(CommonData::Instance().canPlayInsert);
    // Closing the interstitial is counted under the rewarded video's event name, in addition to
    // the IntersdAdsPersonalValue sent when it was requested.
    EXPECT_EQ(attribution->Count("rewardAdsPersonalValue"), 1);

    // A rewarded video closed early now also clears the gate and counts once more.
    ASSERT_TRUE(Loaded(rewardId));
    ASSERT_TRUE(ads->PlayStimulateAds({}, ""));
    ASSERT_TRUE(Frames([&] { return Advert() != nullptr; }));
    // Starting the rewarded video has already cleared the gate, so it is set again here. The false
    // checked below can then come only from the close, which also raises the count from 1 to 2.
    CommonData::Instance().canPlayInsert = true;
    closed = AdsEvents().closed;
    Advert()->CloseAdvert();
    ASSERT_TRUE(Frames([&] { return AdsEvents().closed > closed; }));
    EXPECT_FALSE(CommonData::Instance().canPlayInsert);
    EXPECT_EQ(attribution->Count("rewardAdsPersonalValue"), 2);
}

TEST_F(FacadeOnDemoNetworkTest, AFailedShowUnlocksNothing) {
    javatest::DemoSettings("loadDelayMs=0\nfailOnShow=true\n");
    ASSERT_TRUE(Loaded(rewardId));
    int rewards = 0;
    const int errors = AdsEvents().error;
    // The load succeeds and the request is accepted, so this returns true. The failure arrives
    // later as an error event, which is why the next line waits for the error count to rise.
    ASSERT_TRUE(ads->PlayStimulateAds([&] { ++rewards; }, ""));
    ASSERT_TRUE(Frames([&] { return AdsEvents().error > errors; }));
    Advance(1);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(Advert(), nullptr);
}

}  // namespace
