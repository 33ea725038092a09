// The ads facade where no advert SDK is reachable (no Java runtime in this program): what the
// player sees when no video is ready, and how the facade reacts to SDK events.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ads/AdsFacade.h"
#include "ads/AdsSettings.h"
#include "ads/Analytics.h"
#include "ads/TovikSDKAndroid.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "shell/GameLanuch.h"
#include "shell/ToastTip.h"
#include "unit/ads/LogCapture.h"
#include "unit/shell/PanelTestScene.h"

namespace {

// Keeps the event names only, since these tests do not look at values. The unnamed namespace lets
// the class share its name with the recorder in AnalyticsTest.cpp without a clash at link time.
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
};

// Builds a facade on the shipped settings over a panel scene, with every event slot and shared
// instance reset first. Tests act as the SDK by calling the static slots directly, then look at
// the panels, the log, the shared flags and the recorded events.
class FacadeWithoutSdkTest : public paneltest::PanelScene {
protected:
    void SetUp() override {
        PanelScene::SetUp();
        TovikSDKBase::ClearSlots();
        ADS_Tovik::ResetHandlers();
        AFSDK::ResetInstance();
        attribution = std::make_shared<RecordingAttribution>();
        AFSDK::backend = attribution;
        AdsController::ResetInstance();
        std::vector<std::string> problems;
        // The settings must be in place before Init, which copies the placement ids from them into
        // the facade.
        AdsController::Instance().settings = AdsSettings::Parse(
            *engine::Resources::ReadFile(std::string(WARDROBE_RES_DIR) + "/Table/sdk_settings.json"),
            problems);
        // If the table has problems the test body is skipped, but TearDown still runs and resets
        // the shared state.
        ASSERT_TRUE(problems.empty());
        ads = std::make_shared<ADS_Tovik>();
        AdsController::Instance().Init(ads);
    }
    // The slots, handlers and backend are static, so they would otherwise stay in place for the
    // next test. The scene goes last, after the objects set up on top of it.
    void TearDown() override {
        AdsController::ResetInstance();
        ADS_Tovik::ResetHandlers();
        TovikSDKBase::ClearSlots();
        AFSDK::backend.reset();
        AFSDK::ResetInstance();
        PanelScene::TearDown();
    }
    std::shared_ptr<ADS_Tovik> ads;
    std::shared_ptr<RecordingAttribution> attribution;
};

TEST_F(FacadeWithoutSdkTest, NoVideoReadyShowsTheToastAndLeavesTheInterstitialTimerAlone) {
    ASSERT_TRUE(TovikSDKAndroid::UsingEditor());
    // Marks an interstitial as due, so the check further down can tell whether the failed video
    // request changed that.
    CommonData::Instance().canPlayInsert = true;
    bool ran = false;
    // The return value reports that no video started; the callback is the player's reward and must
    // not run.
    EXPECT_FALSE(ads->PlayStimulateAds([&] { ran = true; }, ""));
    // Lets the scene run for a moment so that the toast is open before it is looked up.
    Advance(0.2);
    auto* toast = Panels().Get<ToastTip>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->panelTransform->Get("Text").GetComponent<engine::Text>()->text(),
              LanguageManager::Text(10033));
    // Only a video that really played may put off the next interstitial; the failed request leaves
    // it due.
    EXPECT_TRUE(CommonData::Instance().canPlayInsert);
    EXPECT_FALSE(ran);
    // A reward event with no video started does nothing beyond its log line.
    LogCapture log;
    // The slot is filled, since Init installed the handlers, so this reaches the facade. The
    // failed request must not have left its callback waiting, or this event would pay the player
    // for a video that was never shown.
    TovikSDKBase::onReward("anything", "{}");
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.Has("tovik_sdk : adRewarded|anything, extraJson:{}"));
    EXPECT_TRUE(attribution->events.empty());
}

TEST_F(FacadeWithoutSdkTest, InitFillsThePlacementListsFromTheSettingsAndInstallsTheHandlersOnce) {
    const auto& s = AdsController::Instance().settings;
    EXPECT_EQ(ads->tovikRewardVideoIds, s.rewardVideoIds);
    ASSERT_EQ(ads->tovikFullScreenVideoIds.size(), 1u);
    // Interstitials have no ids of their own here: the facade uses the full-screen video list for
    // both.
    EXPECT_EQ(ads->tovikInterstitialIds, ads->tovikFullScreenVideoIds);
    EXPECT_EQ(ads->tovikNativeExpressIds.size(), 2u);
    for (const auto* list : {&ads->tovikRewardVideoIds, &ads->tovikBannerIds, &ads->tovikSplashIds})
        ASSERT_EQ(list->size(), 1u);
    // An empty std::function converts to false, so this shows that Init has filled the three
    // slots.
    EXPECT_TRUE(TovikSDKBase::onReward && TovikSDKBase::onClosed && TovikSDKBase::onAdload);

    auto other = std::make_shared<ADS_Tovik>();
    // The second Init is ignored: the first facade stays in place and the new one does not even
    // get its placement ids.
    AdsController::Instance().Init(other);
    EXPECT_EQ(AdsController::Instance().AdsInstance, ads);
    EXPECT_TRUE(other->tovikRewardVideoIds.empty());
}

TEST_F(FacadeWithoutSdkTest, ClicksAreReportedByAdvertType) {
    // The reported name does not always follow the advert type: a rewarded video counts as a
    // native click, while a real nativeExpress click sends nothing. The level events appear
    // because this is the first click of each reported kind.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"rewardVideo", {"native_click", "native_click_level_1"}},
        {"interstitial", {"inters_click", "inters_click_level_1"}},
        {"banner", {"banner_click", "banner_click_level_1"}},
        {"splash", {}},
        {"nativeExpress", {}},
        {"fullScreenVideo", {}},
    };
    for (const auto& [type, expected] : cases) {
        attribution->events.clear();
        TovikSDKBase::onClicked(type, "p");
        EXPECT_EQ(attribution->events, expected) << type;
    }
}

TEST_F(FacadeWithoutSdkTest, ClosesClearTheInterstitialGateOnlyForInterstitials) {
    CommonData::Instance().canPlayInsert = true;
    // Closing a rewarded video sends no event and leaves the gate alone; the interstitial close
    // below is what clears it.
    TovikSDKBase::onClosed("rewardVideo", "p", "");
    EXPECT_TRUE(CommonData::Instance().canPlayInsert);  // no interstitial shown yet: nothing changes
    EXPECT_TRUE(attribution->events.empty());
    TovikSDKBase::onClosed("interstitial", "p", "");
    EXPECT_FALSE(CommonData::Instance().canPlayInsert);
}

TEST_F(FacadeWithoutSdkTest, NoInterstitialLoadedKeepsItDue) {
    CommonData::Instance().canPlayInsert = true;
    // The empty callback is allowed. With no advert loaded the request ends without effect, so the
    // interstitial stays due for the next chance.
    ads->PlayInsertAds({}, "");
    EXPECT_TRUE(CommonData::Instance().canPlayInsert);
    EXPECT_TRUE(attribution->events.empty());
}

// Each SDK event the facade handles writes one line, letter for letter, whatever else it does.
TEST_F(FacadeWithoutSdkTest, EveryAdvertEventWritesItsLogLineLetterForLetter) {
    // The lines do not carry every argument: an error line leaves out the advert type and a close
    // line gives only the placement id. An empty extra still leaves its label at the end of the
    // line.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { TovikSDKBase::onAdload("rewardVideo", "p1"); }, "tovik_sdk : adloaded|rewardVideo|p1"},
        {[] { TovikSDKBase::onReward("p1", R"({"demo":true})"); },
         R"(tovik_sdk : adRewarded|p1, extraJson:{"demo":true})"},
        {[] { TovikSDKBase::onReward("p1", ""); }, "tovik_sdk : adRewarded|p1, extraJson:"},
        {[] { TovikSDKBase::onError("banner", "no fill"); }, "tovik_sdk : AdError|no fill"},
        {[] { TovikSDKBase::onClosed("interstitial", "p2", R"({"watched":false})"); },
         R"(tovik_sdk : AdClosed|p2, extraJson:{"watched":false})"},
        {[] { TovikSDKBase::onClicked("splash", "p3"); }, "tovik_sdk : AdClicked|splash|p3"},
        {[] { TovikSDKBase::onClicked("banner", "p4"); }, "tovik_sdk : AdClicked|banner|p4"},
    };
    for (const auto& [event, line] : cases) {
        // A new capture for each event, compared as a whole list, fails on an additional line as
        // well as on a wrong one.
        LogCapture log;
        event();
        EXPECT_EQ(log.lines, std::vector<std::string>{line});
    }
}

TEST(AdsSettingsTableTest, AcceptsWellFormedIdsAndNamesEveryRejectedRow) {
    std::vector<std::string> problems;
    // Only the first row is good. The others fail in turn for upper-case hex digits, too few
    // digits, a short key, an unknown name and a name that is not a string, which makes the five
    // problems counted below. A bad row leaves its own setting empty and does not stop the rest
    // from being read.
    const auto s = AdsSettings::Parse(R"([
        {"stringID":"TovikRewardVideoId","param1":"0123456789abcdef0123456789abcdef"},
        {"stringID":"TovikBannerId","param1":"0123456789ABCDEF0123456789ABCDEF"},
        {"stringID":"TovikSplashId","param1":"0123"},
        {"stringID":"AttributionDevKey","param1":"short"},
        {"stringID":"Mystery","param1":"x"},
        {"stringID":7}
    ])",
                                      problems);
    EXPECT_EQ(s.rewardVideoIds, std::vector<std::string>{"0123456789abcdef0123456789abcdef"});
    EXPECT_TRUE(s.bannerIds.empty());
    EXPECT_TRUE(s.splashIds.empty());
    EXPECT_TRUE(s.attributionDevKey.empty());
    EXPECT_EQ(problems.size(), 5u);

    problems.clear();
    // Text that is not JSON gives empty settings and one message for the whole table instead of an
    // exception.
    EXPECT_TRUE(AdsSettings::Parse("{not a table", problems).rewardVideoIds.empty());
    EXPECT_EQ(problems, std::vector<std::string>{"the table is not a JSON array"});
}

TEST(AdsSettingsTableTest, TheShippedTableHasDistinctIdsOfEveryKind) {
    std::vector<std::string> problems;
    const auto s = AdsSettings::Parse(
        *engine::Resources::ReadFile(std::string(WARDROBE_RES_DIR) + "/Table/sdk_settings.json"), problems);
    EXPECT_TRUE(problems.empty());
    // A set drops repeats, so the same id used in two lists would lower the count. The expected
    // six are two native express ids and one for each of the other four kinds.
    std::set<std::string> ids;
    for (const auto* list :
         {&s.rewardVideoIds, &s.fullScreenVideoIds, &s.bannerIds, &s.nativeExpressIds, &s.splashIds})
        ids.insert(list->begin(), list->end());
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(s.attributionDevKey.size(), 22u);
}

// Writes each backend call as one line of text, so a single list shows which operation was chosen,
// with what value and in which order.
class RecordingEvents : public IEventAnalyticsBackend {
public:
    std::vector<std::string> calls;
    void CreateConfig(const std::string& app, const std::string&) override {
        calls.push_back("config " + app);
    }
    void UserSetOnce(const std::string& k, const std::any& v) override {
        calls.push_back("once " + k + "=" + Text(v));
    }
    void UserSet(const std::string& k, const std::any& v) override {
        calls.push_back("set " + k + "=" + Text(v));
    }
    void UserAdd(const std::string& k, const std::any& v) override {
        calls.push_back("add " + k + "=" + Text(v));
    }
    void Track(const std::string& name, const std::map<std::string, std::any>* values) override {
        // A null pointer means an event without properties and adds no number; otherwise the
        // number of properties follows the name.
        calls.push_back("track " + name + (values ? " " + std::to_string(values->size()) : ""));
    }
    static std::string Text(const std::any& v) {
        // any_cast on a pointer gives null unless the stored type matches exactly, so a value
        // stored as a plain const char* would show as "?" here.
        if (auto* s = std::any_cast<std::string>(&v)) return *s;
        if (auto* i = std::any_cast<int>(&v)) return std::to_string(*i);
        return "?";
    }
};

TEST(ThinkingSDKTest, PropertiesGoToTheirOperationAndStartUpSetsTheChannelOnce) {
    auto backend = std::make_shared<RecordingEvents>();
    ThinkingSDK::backend = backend;
    // InitAnalytics takes the app id from the shared settings, so it has to be set before that
    // call.
    AdsController::Instance().settings.analyticsAppId = "app";
    ThinkingSDK sdk;
    sdk.InitAnalytics();
    sdk.SetProperty("level", 3, PropertyType::Replace);
    sdk.SetProperty("coins", 5, PropertyType::Add);
    // 9 is none of the operations used here; such a property is dropped without a backend call,
    // which is why "odd" is missing from the list below.
    sdk.SetProperty("odd", 1, static_cast<PropertyType>(9));
    sdk.EventTrack("RewardItem", {{"Dress", 1203}});
    sdk.EventTrack("Opened");
    EXPECT_EQ(backend->calls,
              (std::vector<std::string>{"config app", "once Lunet_Channel=Tovik", "set level=3",
                                        "add coins=5", "track RewardItem 1", "track Opened"}));
    // Both the backend and the changed settings are shared by the process, so they are put back
    // for later tests.
    ThinkingSDK::backend.reset();
    AdsController::ResetInstance();
}

}  // namespace
