// The advert bridge on a real Java machine running our demo network.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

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

// Hex strings long enough to stand out in a failure message. kBanner doubles as the interstitial
// id in the no-fill test, where the id is not part of what is recorded.
const std::string kReward = "0123456789abcdef0123456789abcdef";
const std::string kBanner = "fedcba9876543210fedcba9876543210";

// Collects what the SDK slots are called with as plain lines, so a test can compare one whole list
// and catch a missing, extra or misplaced event together. The handlers capture this object's
// address, so events go to the object Install was called on, even if it is copied later.
struct Recorder {
    std::vector<std::string> events;
    // Replaces whatever the five slots held. Call it before registCallBack, because the Java-side
    // proxy works with the handlers it finds at registration and not with ones assigned
    // afterwards.
    void Install() {
        TovikSDKBase::onAdload = [this](const std::string& t, const std::string& id) {
            events.push_back("loaded " + t + " " + id);
        };
        TovikSDKBase::onError = [this](const std::string& t, const std::string& m) {
            events.push_back("error " + t + " " + m);
        };
        // The last argument is left out of the line here and in onClosed, so the expected strings
        // in the tests need only the type and the id.
        TovikSDKBase::onReward = [this](const std::string& id, const std::string&) {
            events.push_back("reward " + id);
        };
        TovikSDKBase::onClosed = [this](const std::string& t, const std::string& id, const std::string&) {
            events.push_back("closed " + t + " " + id);
        };
        TovikSDKBase::onClicked = [this](const std::string& t, const std::string& id) {
            events.push_back("click " + t + " " + id);
        };
    }
};

// Runs first in this program: the machine is still starting while the calls are made.
TEST(JavaBridgeTest, CallsMadeWhileJavaStartsWaitAndRunInOrder) {
    TovikSDKBase::ClearSlots();
    // Written before Java starts, so the very first load already has no delay. Without it the
    // network would use its default of 800 ms.
    DemoSettings("loadDelayMs=0\n");
    javatest::StartJava();
    auto& rt = JavaRuntime::Instance();
    // Sampled straight after the start request, as it may change at any moment after that. It
    // decides only the note printed at the end; the expectations hold whichever way it turns out.
    const bool wasReady = rt.ReadyOnMain();
    std::vector<std::string> order;
    TovikSDKAndroid::init(
        [&](bool ok, const std::string&) { order.push_back(ok ? "init ok" : "init failed"); });
    // Installed before registCallBack for the proxy to pick it up, and both come before the load,
    // whose outcome would otherwise have no handler to go to.
    Recorder rec;
    rec.Install();
    TovikSDKAndroid::registCallBack();
    TovikSDKAndroid::initRewardedVideoAd({kReward});
    EXPECT_FALSE(TovikSDKAndroid::IsLoadedAd(kReward));  // nothing can have loaded yet
    // The calls above have returned without Java being needed. If the machine cannot start, the
    // test stops here with the reason instead of running into a vague timeout in the pump below.
    ASSERT_TRUE(rt.WaitStarted(60)) << rt.UnavailableReason();
    // Waits for both lists, because the init outcome and the load event arrive separately. Waiting
    // for just one would let the other be compared while still empty.
    ASSERT_TRUE(PumpUntil([&] { return !order.empty() && !rec.events.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"init ok"});
    EXPECT_EQ(rec.events, std::vector<std::string>{"loaded rewardVideo " + kReward});
    EXPECT_TRUE(TovikSDKAndroid::IsLoadedAd(kReward));
    EXPECT_FALSE(TovikSDKAndroid::UsingEditor());
    if (wasReady) std::cout << "(the machine was already up: the waiting path was not exercised)\n";
}

TEST(JavaBridgeTest, TheAdvertProxyKeepsTheHandlersOfItsRegistration) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    DemoSettings("loadDelayMs=0\n");
    Recorder registered;
    registered.Install();
    TovikSDKAndroid::registCallBack();
    int later = 0;
    // Swaps the slot after registration. The banner loaded next must still be reported to
    // `registered`, and this counter must stay at 0; a proxy that looked up the slot at each event
    // would do the opposite.
    TovikSDKBase::onAdload = [&](const std::string&, const std::string&) { ++later; };
    TovikSDKAndroid::initBannerAd({kBanner});
    ASSERT_TRUE(PumpUntil([&] { return !registered.events.empty(); }));
    EXPECT_EQ(registered.events, std::vector<std::string>{"loaded banner " + kBanner});
    EXPECT_EQ(later, 0);
}

TEST(JavaBridgeTest, ErrorsReachTheGameWithoutTheirCode) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    Recorder rec;
    rec.Install();
    TovikSDKAndroid::registCallBack();
    // Has to be in place before the load below, since it is what makes that load end in an error.
    // The handler gets just the message, so the expected line ends in "no fill" with no number.
    DemoSettings("loadDelayMs=0\nnoFill=true\n");
    TovikSDKAndroid::initInterstitialAd({kBanner});
    ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
    EXPECT_EQ(rec.events, std::vector<std::string>{"error interstitial no fill"});
    // The settings outlive the test because the tests share one Java machine, so a network that
    // fills its requests is put back for the next one.
    DemoSettings("loadDelayMs=0\n");
}

TEST(JavaBridgeTest, TheInitSlotIsSharedAndAFailureLosesItsCode) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    DemoSettings("initFails=true\n");
    std::vector<std::string> first, second;
    TovikSDKAndroid::init(
        [&](bool ok, const std::string& m) { first.push_back((ok ? "ok " : "failed ") + m); });
    // The newest listener takes every later outcome, including the earlier request's.
    TovikSDKAndroid::checkSDKInited(
        [&](bool ok, const std::string& m) { second.push_back((ok ? "ok " : "failed ") + m); });
    // Two outcomes are due, one for init and one for the check, and both land in `second`:
    // checkSDKInited replaced the listener in the shared slot before either was delivered.
    ASSERT_TRUE(PumpUntil([&] { return second.size() == 2; }));
    EXPECT_TRUE(first.empty());
    // The two outcomes may come in either order. Sorting puts the new init's failure first in both
    // cases: "failed demo..." sorts before "failed not initialised" and also before "ok ". A
    // success carries an empty message, which is why "ok " ends in a space.
    std::sort(second.begin(), second.end());
    // The check reports whether an earlier init of this run succeeded; the new init fails.
    EXPECT_EQ(second[0], "failed demo network set to fail its init");
    EXPECT_TRUE(second[1] == "ok " || second[1] == "failed not initialised") << second[1];
    DemoSettings("");
}

// demo_ads.properties is read key by key: a line Java's properties reader cannot take (a broken
// \u escape) falls back to its default alone, as any other bad value does, and every other key
// still holds.
TEST(JavaBridgeTest, OneMalformedEscapeInTheDemoSettingsFallsBackAlone) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    // A Java helper that reports the settings as the demo network reads them, in a fixed key
    // order, so one string comparison covers all six values.
    JavaClass probe("com/tovik/ads/api/DemoSettingsProbe");
    // What each key falls back to when it is absent or unreadable. The last case, a text that ends
    // in the middle of an escape, must give exactly this.
    const std::string defaults =
        "loadDelayMs=800 advertSeconds=5 noFill=false failOnShow=false closeBeforeReward=false "
        "initFails=false";
    // In the third case the broken key matches no setting, and advertSeconds joins its two lines
    // into a value with a broken escape, so it falls back to 5 while loadDelayMs = 7 is kept. In
    // the fourth, the two escapes spell "12", the continued line drops its leading spaces so 1 and
    // 5 give 15, the comment line is ignored despite its broken escape, and a colon separates key
    // and value as well as an equals sign does.
    const struct {
        const char* properties;
        std::string read;
    } cases[] = {
        {"loadDelayMs=40\nadvertSeconds=\\u00zz\nnoFill=true\n",
         "loadDelayMs=40 advertSeconds=5 noFill=true failOnShow=false closeBeforeReward=false "
         "initFails=false"},
        {"noFill=\\u12\nloadDelayMs=40\nfailOnShow=true\n",
         "loadDelayMs=40 advertSeconds=5 noFill=false failOnShow=true closeBeforeReward=false "
         "initFails=false"},
        // A broken key, and a broken value carried over a continued line, take only their own key.
        {"\\uXYZWcolour=red\nadvertSeconds=\\\n    1\\u0\ninitFails=true\nloadDelayMs = 7\n",
         "loadDelayMs=7 advertSeconds=5 noFill=false failOnShow=false closeBeforeReward=false "
         "initFails=true"},
        // Well-formed escapes and continuations read as before.
        {"advertSeconds=\\u0031\\u0032\nloadDelayMs=1\\\n  5\n# advertSeconds=\\uzz in a "
         "comment\ncloseBeforeReward:true\n",
         "loadDelayMs=15 advertSeconds=12 noFill=false failOnShow=false closeBeforeReward=true "
         "initFails=false"},
        {"advertSeconds=\\u", defaults},
    };
    for (const auto& c : cases) {
        // Each call replaces the whole settings text, so no key carries over from the case before:
        // initFails=true in the third case is back to false in the fourth, which does not mention
        // it.
        DemoSettings(c.properties);
        EXPECT_EQ(probe.CallStatic<std::string>("describe", "()Ljava/lang/String;"), c.read) << c.properties;
    }
    DemoSettings("loadDelayMs=0\n");
}

TEST(JavaBridgeTest, UiThreadOperationsRunOnTheActivitysThread) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    std::string uiThread;
    // The work runs later on the activity's thread, with that thread's own JNIEnv. A JNIEnv
    // belongs to one thread, so the one passed in is used rather than one kept from outside.
    TovikSDKAndroid::RunOnUIThread([&](JNIEnv* env) {
        // Read the Java thread's name through JNI to be sure this is the activity's thread.
        jclass threadClass = env->FindClass("java/lang/Thread");
        jmethodID current = env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
        jobject thread = env->CallStaticObjectMethod(threadClass, current);
        jmethodID getName = env->GetMethodID(threadClass, "getName", "()Ljava/lang/String;");
        auto name = static_cast<jstring>(env->CallObjectMethod(thread, getName));
        // Converted to a C++ string here, because the jstring is a local reference that is good
        // only on this thread and during this call.
        std::string n = platform::java::ToString(env, name);
        // The result goes through the main thread's queue instead of being assigned directly,
        // since the main thread keeps reading uiThread in the loop below and an unguarded write
        // from here would race with it. `n` is copied, as this function has ended by the time the
        // queue runs.
        MainThreadQueue::Java().Push([&uiThread, n] { uiThread = n; });
    });
    ASSERT_TRUE(PumpUntil([&] { return !uiThread.empty(); }));
    EXPECT_EQ(uiThread, "ui");
    EXPECT_NE(TovikSDKAndroid::CurrentThread(), "");
}

// Every Android operation, one row each (two where an argument changes the call): what it writes
// to the debug log, and what reaches the Java SDK class, read back from the demo network's call
// log. A Java entry reads "THREAD METHOD(ARGS)" (studio.wardrobe.desktop.SdkCallLog); THREAD is
// "main" for the calling thread and "ui" for the activity's UI thread.
struct Operation {
    // Put in the scoped trace, so a failed comparison names its row. Rows for the same method
    // differ after a comma or in the brackets.
    std::string name;
    std::function<void()> call;
    // Compared whole and in order, with nothing filtered out by level. An empty list therefore
    // claims that the operation writes no line at all.
    std::vector<std::string> log;
    // Also compared whole and in order. Its size is the number of calls JavaCallsOf waits for, so
    // a row with an empty list skips the long wait and gets just the short one that catches stray
    // calls.
    std::vector<std::string> java;
    std::function<void()> check = {};    // after the Java calls have arrived
    std::function<void()> prepare = {};  // before; neither its log lines nor its calls count
};

const std::string kVersionLine = "tovik ad TovikSDK version: 1.6.3";

// A static inside the function, so the Java class is looked up on first use, when the tests have
// the machine ready, and not while the program's globals are being set up.
JavaClass& CallLog() {
    static JavaClass log("studio/wardrobe/desktop/SdkCallLog");
    return log;
}

// A final newline adds no empty entry and an empty text gives an empty list: "a\nb\n" gives two
// lines and "" gives none. Counting calls by the size of the result depends on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The Java name of the calling thread.
std::string JavaThreadName() {
    JavaObject thread =
        JavaClass("java/lang/Thread").CallStatic<JavaObject>("currentThread", "()Ljava/lang/Thread;");
    return thread.Call<std::string>("getName", "()Ljava/lang/String;");
}

// The calls that reach Java within a while of `op`, with the main thread's name put back as "main".
std::vector<std::string> JavaCallsOf(const std::function<void()>& op, size_t expected) {
    // The space is part of what is matched, so that a thread called "Thread-1" is not mistaken for
    // the start of "Thread-12".
    const std::string mainName = JavaThreadName() + " ";
    // Empties the log, so calls made by the row before or by `prepare` are not counted as this
    // operation's.
    CallLog().CallStatic<std::string>("take", "()Ljava/lang/String;");
    op();
    // Calls passed to the UI thread arrive after `op` returns, hence the wait. It reads with
    // "recent", which leaves the entries in place for the final "take". The result is not checked:
    // if too few calls arrive, the caller's comparison shows which are missing.
    PumpUntil(
        [&] {
            return Lines(CallLog().CallStatic<std::string>("recent", "()Ljava/lang/String;")).size() >=
                   expected;
        },
        10);
    // A little longer, for a call that should not be there.
    PumpUntil([] { return false; }, 0.05);
    std::vector<std::string> calls = Lines(CallLog().CallStatic<std::string>("take", "()Ljava/lang/String;"));
    // Only a name at the very start of an entry is replaced, so the same text inside an argument
    // is left alone. If the calling thread is named "Thread-0", "Thread-0 openDebugLog()" becomes
    // "main openDebugLog()", while entries beginning with "ui" stay as they are.
    for (std::string& c : calls)
        if (c.rfind(mainName, 0) == 0) c = "main " + c.substr(mainName.size());
    return calls;
}

std::vector<Operation> Operations() {
    // Rows that begin with this check both halves of a hand-over: the calling thread passes a
    // runnable to the activity, then the SDK call itself appears under "ui".
    const std::string onUi = "main activity.runOnUiThread(NativeRunnable)";
    // Does nothing but is not an empty std::function, so a slot that holds it tests true. The rows
    // that check for a stored listener need that.
    auto noop = [](bool, const std::string&) {};
    // The rows run in this order and share the static slots. init(listener) leaves
    // TovikInitListener filled, so the checkSDKInited row empties it in `prepare`; otherwise its
    // check could pass on the listener left from the row before.
    std::vector<Operation> ops = {
        {"enableAnalyticsPlatform",
         [] { TovikSDKAndroid::enableAnalyticsPlatform("tovikanalytics", true); },
         {"tovik enableAnalyticsPlatform. platform: tovikanalytics isEnable: True"},
         {R"(main enableAnalyticsPlatform("tovikanalytics", true))"}},
        {"enableAnalyticsPlatform, off",
         [] { TovikSDKAndroid::enableAnalyticsPlatform("umeng", false); },
         {"tovik enableAnalyticsPlatform. platform: umeng isEnable: False"},
         {R"(main enableAnalyticsPlatform("umeng", false))"}},
        {"init()",
         [] { TovikSDKAndroid::init(); },
         {"tovik ad TovikSDKAndroid init with no callback", kVersionLine,
          "tovik ad TovikSDKAndroid init with callback"},
         {"main setJsonConfigFromLocal()", "main init(activity, TovikSDKInitListenerProxy)"},
         [] { EXPECT_FALSE(TovikSDKBase::TovikInitListener); }},
        {"init(listener)",
         [noop] { TovikSDKAndroid::init(noop); },
         {kVersionLine, "tovik ad TovikSDKAndroid init with callback"},
         {"main init(activity, TovikSDKInitListenerProxy)"},
         [] { EXPECT_TRUE(TovikSDKBase::TovikInitListener); }},
        {"checkSDKInited",
         [noop] { TovikSDKAndroid::checkSDKInited(noop); },
         {},
         {"main checkSDKInited(TovikSDKInitListenerProxy)"},
         [] { EXPECT_TRUE(TovikSDKBase::TovikInitListener); },
         [] { TovikSDKBase::TovikInitListener = {}; }},
        {"setUserId",
         [] { TovikSDKAndroid::setUserId("u7"); },
         {"tovik ad TovikSDKAndroid setUserId :u7. Must be called before initialization if necessary！"},
         {R"(main setUserId("u7"))"}},
        {"setShouldVerifyRewarded",
         [] { TovikSDKAndroid::setShouldVerifyRewarded(); },
         {"tovik ad TovikSDKAndroid setShouldVerifyRewarded . Must be called before initialization if "
          "necessary！"},
         {"main setShouldVerifyRewarded()"}},
        {"registCallBack",
         [] { TovikSDKAndroid::registCallBack(); },
         {"toviks ad TovikSDKAndroid registCallBack"},
         {"main setAdsListener(TovikSDKListenerProxy)"}},
        {"logMode", [] { TovikSDKAndroid::logMode(); }, {}, {"main openDebugLog()"}},
        {"initBannerAd",
         [] {
             // Each id becomes its own Java call and its own log line, in list order. The next row
             // passes an empty list and expects neither.
             TovikSDKAndroid::initBannerAd({"b1", "b2"});
         },
         {"tovik ad TovikSDKAndroid initBannerAd idsb1", "tovik ad TovikSDKAndroid initBannerAd idsb2"},
         {R"(main loadBannerAds("b1"))", R"(main loadBannerAds("b2"))"}},
        {"initBannerAd, no ids", [] { TovikSDKAndroid::initBannerAd({}); }, {}, {}},
        {"initInterstitialAd",
         [] { TovikSDKAndroid::initInterstitialAd({"i1"}); },
         {"tovik ad TovikSDKAndroid initInterstitialAd idsi1"},
         {R"(main loadInterstitialAds("i1"))"}},
        {"initRewardedVideoAd",
         [] { TovikSDKAndroid::initRewardedVideoAd({"r1"}); },
         {"tovik ad TovikSDKAndroid initRewardedVideoAd idsr1"},
         {R"(main loadRewardVideoAds("r1"))"}},
        {"initFullScreenVideoAd",
         [] { TovikSDKAndroid::initFullScreenVideoAd({"f1"}); },
         {"tovik ad TovikSDKAndroid initRewardedVideoAd ids:f1"},
         {R"(main loadFullScreenVideoAds("f1"))"}},
        {"initNativeExpressAd",
         [] {
             // A style is built anew for each id, so two ids make four Java entries: radius(12),
             // the load of n1, radius(12) again, then the load of n2.
             TovikSDKAndroid::initNativeExpressAd({"n1", "n2"}, 300, 200, TovikNativeExpressStyle{12});
         },
         {"tovik ad TovikSDKAndroid initNativeExpressAd idsn1",
          "tovik ad TovikSDKAndroid initNativeExpressAd idsn2"},
         {"main NativeExpressStyle.radius(12)",
          R"(main loadNativeExpressAd("n1", 300, 200, NativeExpressStyle(radius=12)))",
          "main NativeExpressStyle.radius(12)",
          R"(main loadNativeExpressAd("n2", 300, 200, NativeExpressStyle(radius=12)))"}},
        {"initAndShowSplashAd",
         [] { TovikSDKAndroid::initAndShowSplashAd("s1"); },
         {"tovik ad TovikSDKAndroid initSplashAd ids s1"},
         {onUi, R"(ui loadAndShowSplashAd("s1"))"}},
        {"showBannerAd, bottom",
         [] { TovikSDKAndroid::showBannerAd("b1", BannerPosition::BOTTOM); },
         {"tovik ad TovikSDKAndroid showBannerAd idsb1"},
         {onUi, R"(ui showBannerAds(activity, "b1", BannerPosition.BOTTOM))"}},
        {"showBannerAd, top",
         [] { TovikSDKAndroid::showBannerAd("b2", BannerPosition::TOP); },
         {"tovik ad TovikSDKAndroid showBannerAd idsb2"},
         {onUi, R"(ui showBannerAds(activity, "b2", BannerPosition.TOP))"}},
        {"hideBannerAd",
         [] { TovikSDKAndroid::hideBannerAd("b1"); },
         {"tovik ad TovikSDKAndroid hideBannerAd idsb1"},
         {onUi, "ui hideBanner()"}},
        // Shown ids that never loaded: the network answers with an error and draws nothing.
        {"showInterstitialAd",
         [] { TovikSDKAndroid::showInterstitialAd("i-none"); },
         {"tovik ad TovikSDKAndroid showInterstitialAd idsi-none"},
         {onUi, R"(ui showInterstitialAds("i-none", activity))"}},
        {"showVideoAd",
         [] { TovikSDKAndroid::showVideoAd("r-none"); },
         {"tovik ad TovikSDKAndroid showVideoAd idsr-none"},
         {onUi, R"(ui showRewardVideoAds("r-none", activity))"}},
        {"showFullScreenVideoAd",
         [] { TovikSDKAndroid::showFullScreenVideoAd("f-none"); },
         {"tovik ad TovikSDKAndroid showFullScreenVideoAd idsf-none"},
         {onUi, R"(ui showFullScreenVideoAds("f-none", activity))"}},
        {"setNativeExpressPosition",
         [] { TovikSDKAndroid::setNativeExpressPosition("n1", 4, -5); },
         {"tovik ad TovikSDKAndroid setNativeExpressPosition idsn1"},
         {R"(main setNativeExpressPosition("n1", 4, -5))"}},
        {"showNativeExpressAd",
         [] { TovikSDKAndroid::showNativeExpressAd("n1"); },
         {"tovik ad TovikSDKAndroid showNativeExpressAd idsn1"},
         {onUi, R"(ui showNativeExpressAd("n1", activity))"}},
        {"hideNativeExpressAd",
         [] { TovikSDKAndroid::hideNativeExpressAd("n1"); },
         {"tovik ad TovikSDKAndroid hideNativeExpressAd idsn1"},
         {onUi, "ui hideNativeExpressAd()"}},
        {"onAppResume", [] { TovikSDKAndroid::onAppResume(); }, {}, {"main onAppResume(activity)"}},
        {"onAppPause", [] { TovikSDKAndroid::onAppPause(); }, {}, {"main onAppPause(activity)"}},
        {"IsLoadedAd, not loaded",
         [] { EXPECT_FALSE(TovikSDKAndroid::IsLoadedAd("r-none")); },
         {},
         {R"(main isLoaded("r-none"))"}},
        {"IsLoadedAd, loaded",
         [] { EXPECT_TRUE(TovikSDKAndroid::IsLoadedAd("r-ready")); },
         {},
         {R"(main isLoaded("r-ready"))"},
         {},
         [] {
             DemoSettings("loadDelayMs=0\n");
             TovikSDKAndroid::initRewardedVideoAd({"r-ready"});
             // Asks the Java class directly until the advert is there, so the row's own IsLoadedAd
             // call can expect true at once. These polls leave no trace in the result, because
             // JavaCallsOf empties the call log before it runs the operation.
             ASSERT_TRUE(PumpUntil([] {
                 return JavaClass(TovikSDKAndroid::kSdkClass)
                     .CallStatic<bool>("isLoaded", "(Ljava/lang/String;)Z", "r-ready");
             }));
         }},
        {"sendEvent(name)",
         [] { TovikSDKAndroid::sendEvent("level_up"); },
         {"tovik_sdk customEvent:level_up"},
         {R"(main sendCustomEvent("level_up"))"}},
        {"sendEvent(name, dic)",
         [] {
             // The dictionary is logged as compact JSON on a line of its own, and Java receives
             // the same text as its second argument. The call log puts string arguments in quotes,
             // hence the escaped quotes in the expected Java entry.
             TovikSDKAndroid::sendEvent("level_up", {{"level", "3"}, {"mode", "suit"}});
         },
         {"tovik_sdk customEvent:level_up", R"({"level":"3","mode":"suit"})"},
         {R"(main sendCustomEvent("level_up", "{\"level\":\"3\",\"mode\":\"suit\"}"))"}},
        {"initRecorder",
         [] { TovikSDKAndroid::initRecorder([](bool) {}); },
         {},
         {"main initRecorder(activity, TovikRecordSDKInitListenerProxy)"},
         [] { EXPECT_TRUE(TovikSDKBase::TovikRecorderInitListener); }},
        {"registRecorderCallback",
         [] { TovikSDKAndroid::registRecorderCallback(); },
         {"tovik_sdk toviks ad TovikSDKAndroid registRecorderCallback"},
         {}},
        {"startRecorder", [] { TovikSDKAndroid::startRecorder(); }, {}, {"main startRecorder()"}},
        {"stopRecorder",
         [] { TovikSDKAndroid::stopRecorder([](const std::string&) {}); },
         {},
         {"main stopRecorder()"},
         [] { EXPECT_TRUE(TovikSDKBase::TovikRecordCallback); }},
        {"isSupported2Share",
         [] { EXPECT_FALSE(TovikSDKAndroid::isSupported2Share(SharePlatform::DOUYIN)); },
         {},
         {}},
        {"share",
         [] { TovikSDKAndroid::share(SharePlatform::DOUYIN, ShareType::VIDEO, ShareContentInfo{}, {}); },
         {},
         {}},
        {"CurrentThread",
         [] {
             const std::string here = TovikSDKAndroid::CurrentThread();
             std::string there;
             // Joined at once, so `there` is complete before it is compared and the second thread
             // never outlives the locals it refers to. The checks ask for digits only, a different
             // value on another thread and the same value when asked again on this one.
             std::thread([&] { there = TovikSDKAndroid::CurrentThread(); }).join();
             EXPECT_FALSE(here.empty());
             EXPECT_EQ(here.find_first_not_of("0123456789"), std::string::npos) << here;
             EXPECT_NE(here, there);
             EXPECT_EQ(here, TovikSDKAndroid::CurrentThread());
         },
         {},
         {}},
        // The runnable notes where it ran in the same log.
        {"RunOnUIThread",
         [] {
             TovikSDKAndroid::RunOnUIThread([](JNIEnv* env) {
                 // JavaCallsOf has already used CallLog() on the main thread before this runs, so
                 // the class is not looked up for the first time from the UI thread.
                 jclass log = CallLog().Get(env);
                 jmethodID record =
                     env->GetStaticMethodID(log, "record", "(Ljava/lang/String;[Ljava/lang/Object;)V");
                 jstring name = env->NewStringUTF("runnable");
                 // The Java method takes variable arguments, which JNI passes as an Object array.
                 // A length of 0 makes the entry read "runnable()", with empty brackets.
                 jobjectArray none = env->NewObjectArray(0, env->FindClass("java/lang/Object"), nullptr);
                 env->CallStaticVoidMethod(log, record, name, none);
             });
         },
         {},
         {onUi, "ui runnable()"}},
    };
    return ops;
}

// Each row on its own, with every slot empty so that the network's answers reach nobody.
void RunOperations(const std::function<void(const Operation&, const std::vector<std::string>& log,
                                            const std::vector<std::string>& java)>& compare) {
    TovikSDKBase::ClearSlots();
    // Registered after the slots are emptied, so the new proxy takes over empty handlers and the
    // answers to the shows and loads below call nothing from an earlier test.
    TovikSDKAndroid::registCallBack();
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        if (op.prepare) {
            // Runs before the log sink is set, which keeps its lines out of the comparison. A
            // fatal failure inside only leaves the lambda, so this macro is what stops the
            // remaining rows.
            ASSERT_NO_FATAL_FAILURE(op.prepare());
        }
        std::vector<std::string> log;
        // Lines can come from the UI thread while the main thread is still waiting in JavaCallsOf,
        // so adding to `log` needs a lock.
        std::mutex logMutex;
        const engine::LogLevel before = engine::Log::Level();
        engine::Log::SetLevel(engine::LogLevel::Debug);
        // Every level: a Java error while calling (a wrong name or signature) is a warning line.
        engine::Log::SetSink([&](engine::LogLevel, std::string_view l) {
            std::lock_guard lock(logMutex);
            log.emplace_back(l);
        });
        const std::vector<std::string> java = JavaCallsOf(op.call, op.java.size());
        // The sink refers to `log` and `logMutex`, which end with this turn of the loop, so it is
        // taken away before the list is compared and before either goes.
        engine::Log::SetSink({});
        engine::Log::SetLevel(before);
        compare(op, log, java);
        if (op.check) op.check();
        CallLog().CallStatic<void>("print", "(Z)V", false);  // logMode turns the network's printing on
    }
    // Runs callbacks that are still queued now, so they do not turn up in the next test's first
    // pump.
    MainThreadQueue::Java().Drain();
    DemoSettings("");
    TovikSDKBase::ClearSlots();
}

TEST(JavaBridgeTest, EveryAndroidOperationCallsItsJavaMethodWithItsArguments) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    RunOperations([](const Operation& op, const std::vector<std::string>&,
                     const std::vector<std::string>& java) { EXPECT_EQ(java, op.java); });
}

TEST(JavaBridgeTest, LogLinesNameEveryOperationLetterForLetter) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    RunOperations([](const Operation& op, const std::vector<std::string>& log,
                     const std::vector<std::string>&) { EXPECT_EQ(log, op.log); });
    // The event reached the demo network's analytics file.
    ASSERT_TRUE(PumpUntil(
        [] {
            // Opened afresh on each poll, to see what Java has written since the last one. A file
            // that does not exist yet reads as empty text, so the wait simply goes on. The event
            // searched for comes from the sendEvent row with a dictionary.
            std::ifstream in(javatest::JavaDataFolder() / "analytics.jsonl");
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return all.find(R"("event":"level_up","properties":{"level":"3","mode":"suit"})") !=
                   std::string::npos;
        },
        10));
}

TEST(JavaBridgeTest, TheRecorderReportsThroughItsSlot) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    std::vector<bool> ready;
    TovikSDKAndroid::initRecorder([&](bool r) { ready.push_back(r); });
    ASSERT_TRUE(PumpUntil([&] { return !ready.empty(); }));
    EXPECT_EQ(ready, std::vector<bool>{false});  // the desktop has no recorder
}

// A Java proxy whose game-side owner has gone delivers nothing, whether the owner went before
// the callbacks arrived or while they were waiting for the main thread.
TEST(JavaBridgeTest, CallbacksForAListenerThatIsGoneReachNobody) {
    ASSERT_NO_FATAL_FAILURE(javatest::ReadyJava());
    JavaClass fire("studio/wardrobe/bridgetest/CallbackFire");
    JavaClass proxyClass("studio/wardrobe/bridge/TovikSDKListenerProxy");
    // With true the owner is released before Java fires; with false it is alive while the
    // callbacks are queued and released before the queue runs. Nothing may be counted in either
    // case.
    for (bool goneBeforeFiring : {true, false}) {
        int delivered = 0;
        auto owner = std::make_shared<TovikSDKListenerProxy>();
        owner->adLoaded = [&](const std::string&, const std::string&) { ++delivered; };
        // Java is given only this number, never the C++ object, so the proxy does not keep its
        // owner alive and `owner` alone decides how long it lives here.
        const int64_t handle = platform::java::ProxyRegistry<TovikSDKListenerProxy>::Add(owner);
        JavaObject java = proxyClass.New("(J)V", handle);
        ASSERT_TRUE(java);
        if (goneBeforeFiring) owner.reset();
        fire.CallStatic<void>("fire", "(Lcom/tovik/ads/listener/IAdsListener;II)V", java, 2, 50);
        owner.reset();
        // Without this the count would stay at 0 merely because the queued callbacks had not run
        // yet, and the second case would prove nothing.
        MainThreadQueue::Java().Drain();
        EXPECT_EQ(delivered, 0) << (goneBeforeFiring ? "gone before" : "gone while queued");
    }
}

}  // namespace
