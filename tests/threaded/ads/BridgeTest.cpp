// The advert bridge on a real Java machine running our demo network.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "ads/TovikSDKAndroid.h"
#include "engine/Log.h"
#include "threaded/ads/JavaTestSupport.h"

using javatest::DemoSettings;
using javatest::PumpUntil;
using platform::java::JavaClass;
using platform::java::JavaObject;
using platform::java::JavaRuntime;
using platform::java::MainThreadQueue;

namespace {

const std::string kReward = "0123456789abcdef0123456789abcdef";
const std::string kBanner = "fedcba9876543210fedcba9876543210";

struct Recorder {
    std::vector<std::string> events;
    void Install() {
        TovikSDKBase::onAdload = [this](const std::string& t, const std::string& id) { events.push_back("loaded " + t + " " + id); };
        TovikSDKBase::onError = [this](const std::string& t, const std::string& m) { events.push_back("error " + t + " " + m); };
        TovikSDKBase::onReward = [this](const std::string& id, const std::string&) { events.push_back("reward " + id); };
        TovikSDKBase::onClosed = [this](const std::string& t, const std::string& id, const std::string&) {
            events.push_back("closed " + t + " " + id);
        };
        TovikSDKBase::onClicked = [this](const std::string& t, const std::string& id) { events.push_back("click " + t + " " + id); };
    }
};

// Runs first in this program: the machine is still starting while the calls are made.
TEST(JavaBridge, CallsMadeWhileJavaStartsWaitAndRunInOrder) {
    TovikSDKBase::ClearSlots();
    DemoSettings("loadDelayMs=0\n");
    javatest::StartJava();
    auto& rt = JavaRuntime::Instance();
    const bool wasReady = rt.ReadyOnMain();
    std::vector<std::string> order;
    TovikSDKAndroid::init([&](bool ok, const std::string&) { order.push_back(ok ? "init ok" : "init failed"); });
    Recorder rec;
    rec.Install();
    TovikSDKAndroid::registCallBack();
    TovikSDKAndroid::initRewardedVideoAd({kReward});
    EXPECT_FALSE(TovikSDKAndroid::IsLoadedAd(kReward));  // nothing can have loaded yet
    ASSERT_TRUE(rt.WaitStarted(60)) << rt.UnavailableReason();
    ASSERT_TRUE(PumpUntil([&] { return !order.empty() && !rec.events.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"init ok"});
    EXPECT_EQ(rec.events, std::vector<std::string>{"loaded rewardVideo " + kReward});
    EXPECT_TRUE(TovikSDKAndroid::IsLoadedAd(kReward));
    EXPECT_FALSE(TovikSDKAndroid::UsingEditor());
    if (wasReady) std::cout << "(the machine was already up: the waiting path was not exercised)\n";
}

TEST(JavaBridge, TheAdvertProxyKeepsTheHandlersOfItsRegistration) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    DemoSettings("loadDelayMs=0\n");
    Recorder registered;
    registered.Install();
    TovikSDKAndroid::registCallBack();
    int later = 0;
    TovikSDKBase::onAdload = [&](const std::string&, const std::string&) { ++later; };
    TovikSDKAndroid::initBannerAd({kBanner});
    ASSERT_TRUE(PumpUntil([&] { return !registered.events.empty(); }));
    EXPECT_EQ(registered.events, std::vector<std::string>{"loaded banner " + kBanner});
    EXPECT_EQ(later, 0);
}

TEST(JavaBridge, ErrorsReachTheGameWithoutTheirCode) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    Recorder rec;
    rec.Install();
    TovikSDKAndroid::registCallBack();
    DemoSettings("loadDelayMs=0\nnoFill=true\n");
    TovikSDKAndroid::initInterstitialAd({kBanner});
    ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
    EXPECT_EQ(rec.events, std::vector<std::string>{"error interstitial no fill"});
    DemoSettings("loadDelayMs=0\n");
}

TEST(JavaBridge, TheInitSlotIsSharedAndAFailureLosesItsCode) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    DemoSettings("initFails=true\n");
    std::vector<std::string> first, second;
    TovikSDKAndroid::init([&](bool ok, const std::string& m) { first.push_back((ok ? "ok " : "failed ") + m); });
    // The newest listener takes every later outcome, including the earlier request's.
    TovikSDKAndroid::checkSDKInited([&](bool ok, const std::string& m) { second.push_back((ok ? "ok " : "failed ") + m); });
    ASSERT_TRUE(PumpUntil([&] { return second.size() == 2; }));
    EXPECT_TRUE(first.empty());
    std::sort(second.begin(), second.end());
    // The check reports whether an earlier init of this run succeeded; the new init fails.
    EXPECT_EQ(second[0], "failed demo network set to fail its init");
    EXPECT_TRUE(second[1] == "ok " || second[1] == "failed not initialised") << second[1];
    DemoSettings("");
}

TEST(JavaBridge, UiThreadOperationsRunOnTheActivitysThread) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    std::string uiThread;
    TovikSDKAndroid::RunOnUIThread([&](JNIEnv* env) {
        // Read the Java thread's name through JNI to be sure this is the activity's thread.
        jclass threadClass = env->FindClass("java/lang/Thread");
        jmethodID current = env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
        jobject thread = env->CallStaticObjectMethod(threadClass, current);
        jmethodID getName = env->GetMethodID(threadClass, "getName", "()Ljava/lang/String;");
        auto name = static_cast<jstring>(env->CallObjectMethod(thread, getName));
        std::string n = platform::java::ToString(env, name);
        MainThreadQueue::Java().Push([&uiThread, n] { uiThread = n; });
    });
    ASSERT_TRUE(PumpUntil([&] { return !uiThread.empty(); }));
    EXPECT_EQ(uiThread, "ui");
    EXPECT_NE(TovikSDKAndroid::CurrentThread(), "");
}

TEST(JavaBridge, LogLinesNameEveryOperationLetterForLetter) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    std::vector<std::string> lines;
    engine::Log::SetLevel(engine::LogLevel::Debug);
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view l) {
        if (level == engine::LogLevel::Debug) lines.emplace_back(l);
    });
    TovikSDKAndroid::enableAnalyticsPlatform("tovikanalytics", true);
    TovikSDKAndroid::setUserId("u7");
    TovikSDKAndroid::setShouldVerifyRewarded();
    TovikSDKAndroid::initFullScreenVideoAd({"f1"});
    TovikSDKAndroid::initNativeExpressAd({"n1"}, 300, 200, TovikNativeExpressStyle{12});
    TovikSDKAndroid::hideBannerAd("b1");
    TovikSDKAndroid::hideNativeExpressAd("n1");
    TovikSDKAndroid::setNativeExpressPosition("n1", 4, 5);
    TovikSDKAndroid::sendEvent("level_up", {{"level", "3"}});
    TovikSDKAndroid::registRecorderCallback();
    engine::Log::SetSink({});
    engine::Log::SetLevel(engine::LogLevel::Info);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "tovik enableAnalyticsPlatform. platform: tovikanalytics isEnable: True",
                         "tovik ad TovikSDKAndroid setUserId :u7. Must be called before initialization if necessary！",
                         "tovik ad TovikSDKAndroid setShouldVerifyRewarded . Must be called before initialization if necessary！",
                         "tovik ad TovikSDKAndroid initRewardedVideoAd ids:f1",
                         "tovik ad TovikSDKAndroid initNativeExpressAd idsn1",
                         "tovik ad TovikSDKAndroid hideBannerAd idsb1",
                         "tovik ad TovikSDKAndroid hideNativeExpressAd idsn1",
                         "tovik ad TovikSDKAndroid setNativeExpressPosition idsn1",
                         "tovik_sdk customEvent:level_up",
                         R"({"level":"3"})",
                         "tovik_sdk toviks ad TovikSDKAndroid registRecorderCallback",
                     }));
    // The event reached the demo network's analytics file.
    ASSERT_TRUE(PumpUntil([] {
        std::ifstream in(javatest::JavaDataFolder() / "analytics.jsonl");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.find(R"("event":"level_up","properties":{"level":"3"})") != std::string::npos;
    }, 10));
}

TEST(JavaBridge, TheRecorderReportsThroughItsSlot) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    std::vector<bool> ready;
    TovikSDKAndroid::initRecorder([&](bool r) { ready.push_back(r); });
    ASSERT_TRUE(PumpUntil([&] { return !ready.empty(); }));
    EXPECT_EQ(ready, std::vector<bool>{false});  // the desktop has no recorder
}

// A Java proxy whose game-side owner has gone delivers nothing, whether the owner went before
// the callbacks arrived or while they were waiting for the main thread.
TEST(JavaBridge, CallbacksForAListenerThatIsGoneReachNobody) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    JavaClass fire("studio/wardrobe/bridgetest/CallbackFire");
    JavaClass proxyClass("studio/wardrobe/bridge/TovikSDKListenerProxy");
    for (bool goneBeforeFiring : {true, false}) {
        int delivered = 0;
        auto owner = std::make_shared<TovikSDKListenerProxy>();
        owner->adLoaded = [&](const std::string&, const std::string&) { ++delivered; };
        const int64_t handle = platform::java::ProxyRegistry<TovikSDKListenerProxy>::Add(owner);
        JavaObject java = proxyClass.New("(J)V", handle);
        ASSERT_TRUE(java);
        if (goneBeforeFiring) owner.reset();
        fire.CallStatic<void>("fire", "(Lcom/tovik/ads/listener/IAdsListener;II)V", java, 2, 50);
        owner.reset();
        MainThreadQueue::Java().Drain();
        EXPECT_EQ(delivered, 0) << (goneBeforeFiring ? "gone before" : "gone while queued");
    }
}

}  // namespace
