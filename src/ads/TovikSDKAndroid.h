#pragma once
// The advert SDK wrapper over the Java class com.tovik.ads.api.TovikAdSdk. On Android the Java side
// is the publisher's SDK in the activity's machine; on the desktop it is our demo network in the
// machine the game starts. While that machine is still starting, calls wait in order; where there
// is none, every call behaves as TovikSDKEditor's.
#include <memory>
#include <string>
#include <vector>

#include "ads/TovikSDKBase.h"
#include "platform/java/JavaBridge.h"

// Game-side ends of the Java listener proxies.
class TovikSDKListenerProxy {
public:
    TovikSDKBase::TovikAdLoaded adLoaded;
    TovikSDKBase::TovikRewarded rewarded;
    TovikSDKBase::TovikAdError adError;
    TovikSDKBase::TovikAdClosed adClosed;
    TovikSDKBase::TovikAdClicked adClicked;
};

class TovikSDKInitListenerProxy {
public:
    // Carried for the SDK's sake; nothing fills or reads them.
    TovikSDKBase::TovikSDKInitSucess sucess;
    TovikSDKBase::TovikSDKInitError error;
};

class TovikRecordSDKInitListenerProxy {
public:
    TovikSDKBase::TovikRecordStarted recordStarded;
    TovikSDKBase::TovikRecordStoped recordStoped;
};

class ShareListenerPoxy {};

class TovikSDKAndroid : public TovikSDKBase {
public:
    // The Java classes the bridge reaches, by their JNI names.
    static constexpr const char* kSdkClass = "com/tovik/ads/api/TovikAdSdk";
#ifdef __ANDROID__
    // Our Android port's player class, which keeps the activity in its static "currentActivity".
    static constexpr const char* kPlayerClass = "studio/wardrobe/android/GamePlayer";
    static constexpr const char* kActivityType = "Landroid/app/Activity;";
#else
    static constexpr const char* kPlayerClass = "studio/wardrobe/desktop/GamePlayer";
    static constexpr const char* kActivityType = "Lstudio/wardrobe/desktop/DesktopActivity;";
#endif

    // Registers the proxies' native methods with the Java runtime; once, before it starts.
    static void RegisterNatives();
    // True when there is no Java side to talk to (not started, or it could not start).
    static bool UsingEditor();

    static void enableAnalyticsPlatform(const std::string& platform, bool isEnable);
    static void init();
    static void init(TovikInitListenerFn listener);
    static void checkSDKInited(TovikInitListenerFn listener);
    static void setUserId(const std::string& userId);
    static void setShouldVerifyRewarded();
    static void registCallBack();
    static void logMode();
    static void initBannerAd(const std::vector<std::string>& ids);
    static void initInterstitialAd(const std::vector<std::string>& ids);
    static void initRewardedVideoAd(const std::vector<std::string>& ids);
    static void initFullScreenVideoAd(const std::vector<std::string>& ids);
    static void initNativeExpressAd(const std::vector<std::string>& ids, int width, int height,
                                    TovikNativeExpressStyle style);
    static void initAndShowSplashAd(const std::string& ids);
    static void showBannerAd(const std::string& tovikPlacementId, BannerPosition position);
    static void hideBannerAd(const std::string& tovikPlacementId);
    static void showInterstitialAd(const std::string& tovikPlacementId);
    static void showVideoAd(const std::string& tovikPlacementId);
    static void showFullScreenVideoAd(const std::string& tovikPlacementId);
    static void setNativeExpressPosition(const std::string& tovikPlacementId, int x, int y);
    static void showNativeExpressAd(const std::string& tovikPlacementId);
    static void hideNativeExpressAd(const std::string& tovikPlacementId);
    static void onAppResume();
    static void onAppPause();
    static bool IsLoadedAd(const std::string& tovikPlacementId);
    static void sendEvent(const std::string& customEvent);
    static void sendEvent(const std::string& customEvent, const std::map<std::string, std::string>& dic);
    static void initRecorder(TovikRecorderInitListenerFn listener);
    static void registRecorderCallback();
    static void startRecorder();
    static void stopRecorder(TovikRecordCallbackFn callback);
    static bool isSupported2Share(SharePlatform) {
        return false;
    }
    static void share(SharePlatform, ShareType, const ShareContentInfo&, TovikShareListenerFn) {}
    static std::string CurrentThread();
    // Runs `r` on the Android UI thread (the desktop activity's "ui" thread).
    static void RunOnUIThread(std::function<void(JNIEnv*)> r);

    // The advert proxy registered last (tests look at what it copied).
    static std::shared_ptr<TovikSDKListenerProxy> RegisteredProxy();
};

class TovikAdSDK : public TovikSDKAndroid {};
