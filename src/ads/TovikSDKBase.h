/*
 * Gives the ads code one set of names that compile on every platform and do nothing unless a more
 * specific class declares its own. Nothing here is virtual: the class named at the call site
 * decides at compile time which body runs, so a call written against the base stays a no-op even
 * where the Android class has a real one. The callback slots are the shared state. They live once
 * in the base, so code that assigns a slot through one derived class and code that reads it
 * through another use the same object.
 */
#pragma once
// The wrapper over the publisher's advert SDK: shared constants, the callback slots the ads facade
// fills, and every operation as a class-level no-op with a default result. TovikSDKAndroid replaces
// the operations with calls into the Java SDK; TovikSDKIOS keeps the no-ops; TovikSDKEditor stands
// in where there is no SDK at all (development runs, a desktop without Java).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The numbers are written out, so reordering the names does not change them; as a scoped enum it
// needs an explicit cast to become an int.
enum class BannerPosition { TOP = 0, BOTTOM = 1 };
enum class SharePlatform { DOUYIN = 0 };
enum class ShareType { VIDEO = 0 };

struct TovikNativeExpressStyle {
    int radius = 0;
};

class TKShareHandler {
public:
    std::string callbackClassName;
    void setShareVideoPath(const std::string& name) { callbackClassName = name; }
    std::string getShareVideoPath() const { return callbackClassName; }
};

// Holds two independent strings, both empty until set; neither setter checks its argument or
// touches the other field.
class ShareContentInfo {
public:
    std::string shareVideoPath, callbackClassName;
    void setShareVideoPath(const std::string& videoPath) { shareVideoPath = videoPath; }
    std::string getShareVideoPath() const { return shareVideoPath; }
    void setCallbackClassName(const std::string& name) { callbackClassName = name; }
    std::string getCallbackClassName() const { return callbackClassName; }
};

// A derived class replaces an operation by declaring the same name, which hides every base
// overload of that name, not just the one with matching parameters.
class TovikSDKBase {
public:
    static inline const std::string SDK_VERSION = "1.6.3";
    // Use these constants rather than retyping the text, since the values do not follow the
    // constant names: ADS_TYPE_REWARDED is "rewardVideo" and ADS_TYPE_FULLSCREEN is
    // "fullScreenVideo".
    static inline const std::string ADS_TYPE_BANNER = "banner";
    static inline const std::string ADS_TYPE_INTERSTITIAL = "interstitial";
    static inline const std::string ADS_TYPE_REWARDED = "rewardVideo";
    static inline const std::string ADS_TYPE_FULLSCREEN = "fullScreenVideo";
    static inline const std::string ADS_TYPE_NATIVEEXPRESS = "nativeExpress";
    static inline const std::string ADS_TYPE_SPLASH = "splash";
    static inline const std::string GAMES_PLATFORM_SSGAME = "ssgame";
    static inline const std::string ANALYTICS_PLATFORM_TTTRACHER = "tttracker";
    static inline const std::string ANALYTICS_PLATFORM_UMENG = "umeng";
    static inline const std::string ANALYTICS_PLATFORM_TOVIKANALYTICS = "tovikanalytics";
    static inline const std::string ANALYTICS_PLATFORM_KUAISHOU = "kuaishou";
    static inline const std::string ANALYTICS_PLATFORM_RECLOUD = "recloud";

    using TovikInitListenerFn = std::function<void(bool success, const std::string& message)>;
    using TovikRecorderInitListenerFn = std::function<void(bool ready)>;
    using TovikShareListenerFn = std::function<void(bool success, int code, const std::string& message)>;
    using TovikRecordCallbackFn = std::function<void(const std::string& path)>;
    using TovikAdLoaded = std::function<void(const std::string& adType, const std::string& tovikPlacementId)>;
    using TovikRewarded =
        std::function<void(const std::string& tovikPlacementId, const std::string& extraJson)>;
    using TovikAdError = std::function<void(const std::string& adType, const std::string& errorMessage)>;
    using TovikAdClosed = std::function<void(const std::string& adType, const std::string& tovikPlacementId,
                                             const std::string& extraJson)>;
    using TovikAdClicked =
        std::function<void(const std::string& adType, const std::string& tovikPlacementId)>;
    using TovikRecordStarted = std::function<void()>;
    using TovikRecordStoped = std::function<void()>;
    using TovikFeedback = std::function<void(bool isSuccess, const std::string& errorMessage)>;
    using TovikSDKInitSucess = std::function<void()>;
    using TovikSDKInitError = std::function<void(const std::string& errorMessage)>;
    using TovikRecordFileRead = std::function<void(const std::string& videoPath)>;

    // Each slot starts empty, and calling an empty std::function throws std::bad_function_call, so
    // test a slot before invoking it. No lock guards them here.
    static inline TovikInitListenerFn TovikInitListener;
    static inline TovikRecorderInitListenerFn TovikRecorderInitListener;
    static inline TovikShareListenerFn TovikShareListener;
    static inline TovikRecordCallbackFn TovikRecordCallback;
    // The arguments are mostly plain strings, so a swapped pair still compiles. Loaded, closed and
    // clicked pass the ad type first and then the placement id; onReward starts with the placement
    // id and has no ad type; onError has no placement id.
    static inline TovikAdLoaded onAdload;
    static inline TovikRewarded onReward;
    static inline TovikAdError onError;
    static inline TovikAdClosed onClosed;
    static inline TovikAdClicked onClicked;
    static inline TovikRecordStarted recordStarted;
    static inline TovikRecordStoped recordStoped;
    static inline TovikFeedback onFeedback;

    // Empties every slot (a test starting afresh; the game never does).
    static void ClearSlots();

    static void printSDKVersion();
    static void enableAnalyticsPlatform(const std::string&, bool) {}
    static void init() {}
    static void init(TovikInitListenerFn) {}
    // The listener is dropped without being called or stored in TovikInitListener, so a caller
    // must not wait for an answer before going on.
    static void checkSDKInited(TovikInitListenerFn) {}
    static void setUserId(const std::string&) {}
    static void setShouldVerifyRewarded() {}
    static void registCallBack() {}
    static void logMode() {}
    static void initBannerAd(const std::vector<std::string>&) {}
    static void initInterstitialAd(const std::vector<std::string>&) {}
    static void initRewardedVideoAd(const std::vector<std::string>&) {}
    static void initFullScreenVideoAd(const std::vector<std::string>&) {}
    static void initNativeExpressAd(const std::vector<std::string>&, int, int, TovikNativeExpressStyle) {}
    static void initAndShowSplashAd(const std::string&) {}
    static void showBannerAd(const std::string&, BannerPosition) {}
    static void hideBannerAd(const std::string&) {}
    static void showInterstitialAd(const std::string&) {}
    // TovikSDKAndroid declares only the one-argument form, which hides this overload there: a
    // two-argument call compiles only when made through a class that does not redeclare the name.
    static void showInterstitialAd(const std::string&, const std::string& /*scence*/) {}
    static void showVideoAd(const std::string&) {}
    static void showVideoAd(const std::string&, const std::string& /*scence*/) {}
    static void showFullScreenVideoAd(const std::string&) {}
    static void setNativeExpressPosition(const std::string&, int, int) {}
    static void showNativeExpressAd(const std::string&) {}
    static void hideNativeExpressAd(const std::string&) {}
    static void onAppResume() {}
    static void onAppPause() {}
    // Always false, so a caller that checks this before showing an ad takes its "not loaded" path.
    static bool IsLoadedAd(const std::string&) { return false; }
    static void sendEvent(const std::string&) {}
    static void sendEvent(const std::string&, const std::map<std::string, std::string>&) {}
    static void initRecorder(TovikRecorderInitListenerFn) {}
    static void registRecorderCallback() {}
    static void startRecorder() {}
    // The callback is discarded, so no path is ever delivered, not even an empty one.
    static void stopRecorder(TovikRecordCallbackFn) {}
    static bool isSupported2Share(SharePlatform) { return false; }
    // The listener hears neither success nor failure; isSupported2Share answers false, so callers
    // can ask that first.
    static void share(SharePlatform, ShareType, const ShareContentInfo&, TovikShareListenerFn) {}
    static std::optional<std::string> getCustomConfigValue(const std::string&) { return std::nullopt; }
    // The second string is ignored and is not handed back as a fallback: a call with ("a", "b")
    // yields nullopt, not "b".
    static std::optional<std::string> getCustomConfigValue(const std::string&, const std::string&) {
        return std::nullopt;
    }
    static std::string CurrentThread() { return {}; }
    static void showRatingsOrFeedbackView() {}
    static void showRatingsView() {}
    static void sendFeedback(const std::string&, const std::string&, int) {}
};

// Adds no members, so its operations and slots are the base's own.
class TovikSDKIOS : public TovikSDKBase {};

class TovikSDKEditor : public TovikSDKBase {
public:
    // Only the version line: there is no SDK to initialise, and the listener is never called.
    static void init() { printSDKVersion(); }
    // Both forms of init are declared because either one alone would hide the other inherited
    // overload.
    static void init(TovikInitListenerFn) { printSDKVersion(); }
};
