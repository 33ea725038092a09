/*
 * Connects the advert layer to the game: it prepares the Java runtime, delays the start of
 * adverts, and offers script commands that drive and await them. RegisterAdsComponents must run
 * first; it stores the runtime options in pendingJava and hands StartSdks to GameLanuch. When that
 * hook is called, StartSdks attaches the callback pump and lets a frame pass before StartAdverts
 * brings up Java, then the settings, then the SDKs. The script commands act through the
 * AdsController singleton and read the shared counters of AdsEvents.
 */
#include "ads/AdsComponents.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "ads/AdsFacade.h"
#include "ads/Analytics.h"
#include "ads/DemoAdvertPanel.h"
#include "ads/NativeDemoNetwork.h"
#include "ads/TovikSDKAndroid.h"
#include "ads/TovikSDKIOSProxy.h"
#include "data/CommonData.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Template.h"
#include "platform/java/JavaRuntime.h"
#include "platform/java/MainThreadQueue.h"
#include "shell/GameLanuch.h"

// Created on first use and shared by every caller. Nothing here resets the counts, so
// ads-wait-event compares with totals since the program started.
AdsEventCounts& AdsEvents() {
    static AdsEventCounts counts;
    return counts;
}

// Work queued for the main thread by Java waits until this runs, so without a live pump those
// callbacks are not delivered from here. The demo branch is dropped where the constant is false,
// but it must still compile there.
void JavaCallbackPump::Update() {
    platform::java::MainThreadQueue::Java().Drain();
    if constexpr (kNativeDemoNetwork) TovikSDKNativeDemo::Pump();
}

namespace {
// Looks up with find, because operator[] would add an empty entry for a missing key; a missing key
// gives an empty string.
std::string GlobalText(const std::string& key) {
    auto& table = CommonData::Instance().GlobalTable;
    auto it = table.find(key);
    return it == table.end() ? std::string() : it->second.param1;
}

// The Java runtime starts once the start screen's first frame is out: starting a virtual machine
// spawns a dozen threads and compiles, which on a two-core phone would take its time from the
// launch frames. Nothing waits for it before then.
std::optional<platform::java::RuntimeOptions> pendingJava;

void StartJava() {
    // Moving the options out leaves the optional still filled, so the reset is what makes a second
    // call do nothing.
    if (pendingJava) platform::java::JavaRuntime::Instance().Start(std::move(*pendingJava));
    pendingJava.reset();
}

// The advert layer decides at its start whether it talks to Java, so it starts with the machine.
void StartAdverts() {
    StartJava();
    // The settings and both AFSDK values are filled in before Init, so they are in place when the
    // SDKs start.
    AdsController::Instance().settings = AdsSettings::Load();
    AFSDK::devKey = AdsController::Instance().settings.attributionDevKey;
    AFSDK::appId = GlobalText("AppId");
    SDKManager::Instance().Init();
}

// Waits for the next frame and then for its end, so the start-up work falls after that frame's own
// work.
engine::Routine StartAdvertsAfterTheNextFrame() {
    co_await engine::NextFrame();
    co_await engine::EndOfFrame();
    StartAdverts();
}

void StartSdks() {
    // Without a GameLanuch there is no node to carry the pump or the routine, so everything starts
    // at once, without the delay.
    if (!GameLanuch::_instance) {
        StartAdverts();
        return;
    }
    // The check keeps a single pump on the node if this is called again. It is added before the
    // routine starts, so it is there when the first callbacks arrive.
    if (!GameLanuch::_instance->node()->GetComponent<JavaCallbackPump>())
        GameLanuch::_instance->node()->AddComponent<JavaCallbackPump>();
    (void)GameLanuch::_instance->StartRoutine(StartAdvertsAfterTheNextFrame(), "StartAdverts");
}
}  // namespace

void RegisterAdsComponents(const AdsStartOptions& options) {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<TovikSDKIOSProxy>("TovikSDKIOSProxy");
    registry.Register<JavaCallbackPump>("JavaCallbackPump");

    // A backend that is already set is kept, so a caller who wants another one must install it
    // before this function runs.
    if (!AFSDK::backend) AFSDK::backend = MakeJavaAttributionBackend();
    if (!ThinkingSDK::backend) ThinkingSDK::backend = MakeJavaEventAnalyticsBackend();
    GameLanuch::startSdks = StartSdks;

    auto& runtime = platform::java::JavaRuntime::Instance();
    // Registered before the StartJava call at the end of this function, which can fail straight
    // away and must find someone to tell.
    runtime.OnUnavailable([](const std::string& reason) {
        if constexpr (kNativeDemoNetwork) {
            engine::Log::Info("ads: adverts come from the built-in demo network (" + reason + ")");
            return;
        }
        engine::Log::Warning("ads: no Java runtime for the advert network (" + reason +
                             "): adverts and analytics run without an SDK, and no advert can be shown");
    });
    TovikSDKAndroid::RegisterNatives();
    DemoAdvertPanel::RegisterNatives();
    platform::java::RuntimeOptions java;
    // With a resource root of "res" this is res/java/wardrobe-ads.jar. The extra entries follow
    // it.
    java.classPath.push_back(
        (std::filesystem::path(options.resourceRoot) / "java" / "wardrobe-ads.jar").string());
    for (const auto& jar : options.extraClassPath) java.classPath.push_back(jar);
    java.dataFolder = options.dataFolder;
    // The demo network prints each call the game makes into it when the game's debug log is on.
    if (engine::Log::Enabled(engine::LogLevel::Debug))
        java.extraOptions.push_back("-Dwardrobe.debugLog=true");
    // When both reasons apply, the platform's replaces the switch's, as it is assigned last.
    if (options.noJava) java.disabledReason = "switched off with --no-java";
    if constexpr (kNativeDemoNetwork) java.disabledReason = "there is no Java machine on this platform";
    // Has to be stored before the call below, since StartJava takes its options only from here.
    pendingJava = std::move(java);
    if (options.noJava || kNativeDemoNetwork) StartJava();  // only reports that there is none
}

// The commands outlive this call, so they capture the helpers below by value. Bad arguments and
// timeouts are reported by throwing std::runtime_error.
std::vector<std::pair<std::string, AdsScriptCommand>> AdsScriptCommands() {
    using Clock = std::chrono::steady_clock;
    // Comparing `used` with the length rejects trailing text such as "5s". Errors from stod are
    // swallowed, so that every bad input, including "nan" and 601, ends in the one message below.
    auto seconds = [](const std::string& text) {
        try {
            size_t used = 0;
            const double s = std::stod(text, &used);
            if (used == text.size() && s >= 0 && s <= 600) return s;
        } catch (...) {
        }
        throw std::runtime_error("\"" + text + "\" is not a number of seconds (0 to 600)");
    };
    // The condition is tested before the clock, so one that already holds returns without running
    // a frame. Calling `frame` is what lets the game move on between tests.
    auto waitUntil = [](double limit, const std::function<void()>& frame, const std::function<bool()>& done,
                        const std::string& what) {
        const auto end = Clock::now() + std::chrono::duration<double>(limit);
        while (!done()) {
            if (Clock::now() > end) throw std::runtime_error("timed out waiting for " + what);
            frame();
        }
    };
    // Looked up when a command runs, not when the list is built, because the facade appears only
    // after the delayed start.
    auto facade = []() -> IAds& {
        auto& ads = AdsController::Instance().AdsInstance;
        if (!ads) throw std::runtime_error("the ads facade has not started yet");
        return *ads;
    };
    std::vector<std::pair<std::string, AdsScriptCommand>> out;
    out.emplace_back("ads-reward",
                     [facade](const std::vector<std::string>& args, const std::function<void()>&) {
                         if (!args.empty()) throw std::runtime_error("ads-reward takes no arguments");
                         // The return value says only whether a video was shown. The reward is
                         // counted separately, in the callback, and "ads-wait-event
                         // reward-callback" can wait for it.
                         const bool shown = facade().PlayStimulateAds(
                             [] {
                                 ++AdsEvents().rewardCallback;
                                 engine::Log::Info("script: the reward callback ran (" +
                                                   std::to_string(AdsEvents().rewardCallback) + ")");
                             },
                             "");
                         engine::Log::Info(std::string("script: ads-reward ") +
                                           (shown ? "showed a rewarded video" : "found no video ready"));
                     });
    out.emplace_back("ads-insert",
                     [facade](const std::vector<std::string>& args, const std::function<void()>&) {
                         if (!args.empty()) throw std::runtime_error("ads-insert takes no arguments");
                         facade().PlayInsertAds({}, "");
                     });
    out.emplace_back(
        "ads-wait-ready", [=](const std::vector<std::string>& args, const std::function<void()>& frame) {
            if (args.size() != 1) throw std::runtime_error("ads-wait-ready takes SECONDS");
            waitUntil(
                seconds(args[0]), frame,
                [] {
                    // Read afresh on each test, so the wait also covers settings not loaded yet.
                    // The check for an empty list guards front(), and only the first ID counts.
                    auto& s = AdsController::Instance().settings;
                    return !s.rewardVideoIds.empty() && TovikSDKAndroid::IsLoadedAd(s.rewardVideoIds.front());
                },
                "a rewarded video to load");
        });
    out.emplace_back("ads-wait-java",
                     [=](const std::vector<std::string>& args, const std::function<void()>& frame) {
                         if (args.size() != 1) throw std::runtime_error("ads-wait-java takes SECONDS");
                         auto& runtime = platform::java::JavaRuntime::Instance();
                         // Either outcome ends the wait successfully, so a script that needs Java
                         // cannot take this as proof that it started.
                         waitUntil(
                             seconds(args[0]), frame,
                             [&runtime] { return runtime.ReadyOnMain() || runtime.UnavailableOnMain(); },
                             "the Java machine to start or fail");
                     });
    out.emplace_back(
        "ads-wait-event", [=](const std::vector<std::string>& args, const std::function<void()>& frame) {
            if (args.size() != 3) throw std::runtime_error("ads-wait-event takes KIND COUNT SECONDS");
            const std::string& kind = args[0];
            // Picks the counter as a pointer to member, so one condition serves all kinds; an
            // unknown kind gives null and is refused before use.
            int AdsEventCounts::*field = kind == "loaded"            ? &AdsEventCounts::loaded
                                         : kind == "rewarded"        ? &AdsEventCounts::rewarded
                                         : kind == "closed"          ? &AdsEventCounts::closed
                                         : kind == "rewarded-closed" ? &AdsEventCounts::rewardedClosed
                                         : kind == "clicked"         ? &AdsEventCounts::clicked
                                         : kind == "error"           ? &AdsEventCounts::error
                                         : kind == "reward-callback" ? &AdsEventCounts::rewardCallback
                                                                     : nullptr;
            if (!field)
                throw std::runtime_error(
                    "unknown advert event \"" + kind +
                    "\" (loaded, rewarded, closed, rewarded-closed, clicked, error, reward-callback)");
            // Uses the parser for seconds, so counts are also limited to 0 to 600. As totals are
            // compared, "closed 2" after one closed advert waits for one more.
            const double count = seconds(args[1]);
            waitUntil(
                seconds(args[2]), frame, [field, count] { return AdsEvents().*field >= count; },
                std::to_string(static_cast<int>(count)) + " " + kind + " events");
        });
    return out;
}
