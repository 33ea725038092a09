// The demo advert network without Java (the browser's): the same behaviour as the Java demo
// network, driven here by hand on the desktop where it is built too.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "ads/NativeDemoNetwork.h"

namespace {

// Plays both sides of the native demo advert network: the fixture supplies the settings and stands
// in for the screen, the analytics log and the game's listeners. Each report is flattened into a
// string, so a test can compare a whole run, order included. A test adjusts the settings, calls an
// init or show operation, runs frames until delayed work falls due, and reports by hand what a
// player would do to the advert. The hooks and listeners are static and shared between tests, so
// the fixture clears them before and after each one. The settings parser is tested without the
// fixture.
const std::string kVideo = "0123456789abcdef0123456789abcdef";

struct Shown {
    std::string id, type;
    int seconds = 0, closeAfter = 0;
};

// Records what the network tells the game and draws, with settings chosen by the test.
class NativeDemoTest : public ::testing::Test {
protected:
    // Read afresh through settingsSource, which returns a copy on each call, so a test can change
    // a field between two operations.
    DemoNetworkSettings settings;
    std::vector<std::string> events;
    std::vector<Shown> shown;
    std::vector<std::string> records;

    void SetUp() override {
        TovikSDKNativeDemo::Reset();
        TovikSDKBase::ClearSlots();
        // With no delay, tests that don't care about loading time need only a few milliseconds of
        // frames.
        settings.loadDelayMs = 0;
        TovikSDKNativeDemo::settingsSource = [this] { return settings; };
        TovikSDKNativeDemo::showSink = [this](const std::string& id, const std::string& type, int s, int c) {
            shown.push_back({id, type, s, c});
        };
        TovikSDKNativeDemo::recordSink = [this](const std::string& line) { records.push_back(line); };
        TovikSDKBase::onAdload = [this](const std::string& t, const std::string& id) {
            events.push_back("loaded " + t + " " + id);
        };
        TovikSDKBase::onReward = [this](const std::string& id, const std::string& extra) {
            events.push_back("rewarded " + id + " " + extra);
        };
        TovikSDKBase::onError = [this](const std::string& t, const std::string& m) {
            events.push_back("error " + t + " " + m);
        };
        TovikSDKBase::onClosed = [this](const std::string& t, const std::string& id,
                                        const std::string& extra) {
            events.push_back("closed " + t + " " + id + " " + extra);
        };
        TovikSDKBase::onClicked = [this](const std::string& t, const std::string& id) {
            events.push_back("clicked " + t + " " + id);
        };
        TovikSDKNativeDemo::registCallBack();
    }
    void TearDown() override {
        TovikSDKNativeDemo::Reset();
        // The hooks capture this fixture, which is destroyed after TearDown, so they must not
        // outlive it.
        TovikSDKNativeDemo::settingsSource = nullptr;
        TovikSDKNativeDemo::showSink = nullptr;
        TovikSDKNativeDemo::recordSink = nullptr;
        TovikSDKBase::ClearSlots();
    }
    // Frames until `ms` of real time have passed.
    void RunFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Checking the time after the work means even a zero duration pumps once.
        do {
            TovikSDKNativeDemo::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        // Catches work that fell due during the last sleep, after the loop's final Pump.
        TovikSDKNativeDemo::Pump();
    }
};

TEST_F(NativeDemoTest, AVideoLoadsAfterItsDelayAndPaysOutOnlyWhenWatchedToTheEnd) {
    // SetUp left this at zero, which would leave no time in which the advert is still unloaded.
    settings.loadDelayMs = 120;
    TovikSDKNativeDemo::initRewardedVideoAd({kVideo});
    TovikSDKNativeDemo::Pump();
    EXPECT_FALSE(TovikSDKNativeDemo::IsLoadedAd(kVideo)) << "loaded before its delay";
    RunFor(200);
    ASSERT_TRUE(TovikSDKNativeDemo::IsLoadedAd(kVideo));
    EXPECT_EQ(events, std::vector<std::string>{"loaded rewardVideo " + kVideo});

    settings.advertSeconds = 7;
    TovikSDKNativeDemo::showVideoAd(kVideo);
    // No frame runs between the show and this check, so the advert must be drawn within the call
    // itself.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].seconds, 7);
    EXPECT_EQ(shown[0].closeAfter, 0);
    EXPECT_FALSE(TovikSDKNativeDemo::IsLoadedAd(kVideo)) << "a shown advert is used up";

    TovikSDKNativeDemo::DemoAdvertClicked(kVideo);
    TovikSDKNativeDemo::DemoAdvertWatched(kVideo);
    TovikSDKNativeDemo::DemoAdvertWatched(kVideo);  // reported twice, paid once
    TovikSDKNativeDemo::DemoAdvertClosed(kVideo);
    TovikSDKNativeDemo::DemoAdvertClosed(kVideo);  // a second close of the same advert is nothing
    // Lowered from 120 so that the reload following the close fits into the 20 ms of frames below.
    settings.loadDelayMs = 0;
    RunFor(20);
    EXPECT_EQ(events,
              (std::vector<std::string>{"loaded rewardVideo " + kVideo, "clicked rewardVideo " + kVideo,
                                        "rewarded " + kVideo + " {\"demo\":true}",
                                        "closed rewardVideo " + kVideo + " {\"watched\":true}",
                                        "loaded rewardVideo " + kVideo}))
        << "a closed advert loads again";
}

TEST_F(NativeDemoTest, ClosingEarlyForfeitsTheRewardAndTheSettingsFailAsAsked) {
    TovikSDKNativeDemo::initRewardedVideoAd({kVideo});
    RunFor(5);
    TovikSDKNativeDemo::showVideoAd(kVideo);
    TovikSDKNativeDemo::DemoAdvertClosed(kVideo);
    RunFor(5);
    // Guards the index below: events[0] is the first load and events[1] the close; the reload may
    // add a third.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], "closed rewardVideo " + kVideo + " {\"watched\":false}");
    for (const auto& e : events) EXPECT_EQ(e.find("rewarded"), std::string::npos) << e;

    // Skipping halfway, as the settings ask: the advert is told to close itself at half time.
    settings.closeBeforeReward = true;
    settings.advertSeconds = 6;
    // This second show needs the advert that reloaded by itself after the early close.
    ASSERT_TRUE(TovikSDKNativeDemo::IsLoadedAd(kVideo));
    TovikSDKNativeDemo::showVideoAd(kVideo);
    ASSERT_EQ(shown.size(), 2u);
    // Half of the 6 seconds; the first test, without closeBeforeReward, expects 0 here.
    EXPECT_EQ(shown[1].closeAfter, 3);

    events.clear();
    settings = {};
    // Resetting the settings also brought back the default delay of 800 ms, far longer than the 5
    // ms run below.
    settings.loadDelayMs = 0;
    settings.noFill = true;
    TovikSDKNativeDemo::initFullScreenVideoAd({kVideo});
    RunFor(5);
    EXPECT_EQ(events, std::vector<std::string>{"error fullScreenVideo no fill"});

    events.clear();
    TovikSDKNativeDemo::showFullScreenVideoAd("ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(events, std::vector<std::string>{
                          "error fullScreenVideo no advert loaded for ffffffffffffffffffffffffffffffff"});
}

TEST_F(NativeDemoTest, InitReportsItsOutcomeAndEventsBecomeAnalyticsRecords) {
    std::vector<std::string> outcomes;
    TovikSDKNativeDemo::init(
        [&](bool ok, const std::string& message) { outcomes.push_back((ok ? "ok " : "failed ") + message); });
    RunFor(80);
    // Set after a successful init: the last outcome below shows that a later failure leaves the
    // network uninitialised.
    settings.initFails = true;
    TovikSDKNativeDemo::init(
        [&](bool ok, const std::string& message) { outcomes.push_back((ok ? "ok " : "failed ") + message); });
    RunFor(80);
    TovikSDKNativeDemo::checkSDKInited(
        [&](bool ok, const std::string& message) { outcomes.push_back((ok ? "ok " : "failed ") + message); });
    RunFor(5);
    // A success carries an empty message, hence "ok " with its trailing space.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok ", "failed demo network set to fail its init",
                                                  "failed not initialised"}));

    TovikSDKNativeDemo::sendEvent("suit_unlocked", {{"suit", "7"}});
    TovikSDKNativeDemo::sendEvent("opened");
    ASSERT_EQ(records.size(), 2u);
    const auto first = nlohmann::json::parse(records[0]);
    EXPECT_EQ(first["service"], "tovik");
    EXPECT_EQ(first["event"], "suit_unlocked");
    EXPECT_EQ(first["properties"], (nlohmann::json{{"suit", "7"}}));
    EXPECT_TRUE(first["time"].is_number());
    // An event sent without properties leaves the key out instead of writing an empty object.
    EXPECT_FALSE(nlohmann::json::parse(records[1]).contains("properties"));
}

TEST(NativeDemoSettingsTest, ThePropertiesFileIsReadAsTheJavaNetworkReadsIt) {
    std::vector<std::string> problems;
    // Covers both separators, spaces around them, both comment marks and a capitalised TRUE.
    auto s = DemoNetworkSettings::Parse(
        "# tester's settings\nloadDelayMs = 250\nadvertSeconds: 3\nnoFill=TRUE\n"
        "failOnShow=yes\n! another comment\ncloseBeforeReward=true\n",
        problems);
    EXPECT_EQ(s.loadDelayMs, 250);
    EXPECT_EQ(s.advertSeconds, 3);
    EXPECT_TRUE(s.noFill);
    EXPECT_FALSE(s.failOnShow) << "only \"true\" is true";
    EXPECT_TRUE(s.closeBeforeReward);
    EXPECT_FALSE(s.initFails);
    // Even failOnShow=yes raises no problem: it simply reads as false.
    EXPECT_TRUE(problems.empty());

    // Out of range or not a number: the default stays, and the tester is told.
    s = DemoNetworkSettings::Parse("loadDelayMs=60001\nadvertSeconds=5s\n", problems);
    // 60001 is one past the upper limit, so it is replaced by the default and not clamped to
    // 60000.
    EXPECT_EQ(s.loadDelayMs, 800);
    EXPECT_EQ(s.advertSeconds, 5);
    // The default advertSeconds is also 5, so only this count shows that "5s" was refused and not
    // read as 5.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "loadDelayMs=60001 is not a number in 0..60000; using 800");
}

}  // namespace
