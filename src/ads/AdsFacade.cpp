/*
 * Starts the advert SDK, requests adverts, and turns the SDK's callbacks into counts, game actions
 * and attribution events. InitAds copies the placement ids once, hooks the SDK's static callbacks
 * to this object and starts a routine that spreads the loading over several frames, so the
 * settings must be filled before Init. A show request keeps the caller's action in a member and
 * puts a handler in a class-wide slot; the SDK's later reward or close callback runs that slot.
 */
#include "ads/AdsFacade.h"

#include "ads/AdsComponents.h"
#include "ads/Analytics.h"
#include "ads/TovikSDKAndroid.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "engine/Log.h"
#include "shell/GameLanuch.h"
#include "shell/PanelController.h"
#include "shell/ToastTip.h"

namespace {
// Element 0 of a placement list; an empty list (a settings table without that kind) names no
// advert, which the SDK reports as not loaded.
std::string First(const std::vector<std::string>& ids) {
    return ids.empty() ? std::string() : ids.front();
}
}  // namespace

void AdsController::Init(std::shared_ptr<IAds> adsCommon) {
    // The first instance wins: a later call returns here, drops its argument and does not start
    // the SDK again.
    if (AdsInstance) return;
    AdsInstance = std::move(adsCommon);
    AdsInstance->InitAds();
}

void AdsController::ShowLoading(const std::string&) {
    PanelController::Instance().Open<ToastTip>({ToastType::LangID, 10033});
}

// The slots are static and their lambdas hold a bare this, so they must not run once the object
// that filled them is gone.
void ADS_Tovik::ResetHandlers() {
    rewardedCallback = {};
    closedCallback = {};
}

void ADS_Tovik::InitAds() {
    const AdsSettings& s = AdsController::Instance().settings;
    tovikRewardVideoIds = s.rewardVideoIds;
    tovikFullScreenVideoIds = s.fullScreenVideoIds;
    tovikInterstitialIds = s.interstitialIds;
    tovikBannerIds = s.bannerIds;
    tovikNativeExpressIds = s.nativeExpressIds;
    tovikSplashIds = s.splashIds;

    TovikSDKAndroid::enableAnalyticsPlatform(TovikSDKBase::ANALYTICS_PLATFORM_TOVIKANALYTICS, true);
    // The success flag is only logged; both loads are requested either way, and Inited requests
    // them again later.
    TovikSDKAndroid::init([this](bool success, const std::string& message) {
        engine::Log::Info(std::string("TovikSdk init callback isSuccess:") + (success ? "True" : "False") +
                          ", message:" + message);
        TovikSDKAndroid::initRewardedVideoAd(tovikRewardVideoIds);
        TovikSDKAndroid::initFullScreenVideoAd(tovikFullScreenVideoIds);
    });
    // These hooks are static and capture this, so the object has to outlive them; AdsController's
    // shared pointer keeps it alive. They are filled before registCallBack.
    TovikSDKBase::onAdload = [this](const std::string& t, const std::string& id) { AdLoaded(t, id); };
    TovikSDKBase::onReward = [this](const std::string& id, const std::string& extra) {
        AdRewarded(id, extra);
    };
    TovikSDKBase::onError = [this](const std::string& t, const std::string& m) { AdError(t, m); };
    TovikSDKBase::onClosed = [this](const std::string& t, const std::string& id, const std::string& extra) {
        AdClosed(t, id, extra);
    };
    TovikSDKBase::onClicked = [this](const std::string& t, const std::string& id) { AdClicked(t, id); };
    TovikSDKAndroid::registCallBack();
    // Without a routine host Inited does not run, and the only loads requested are the two in the
    // init callback above.
    if (engine::Behaviour* host = RoutineHost::Get())
        initedRoutine = host->StartRoutine(Inited(), "ADS_Tovik.Inited");
}

// Waits one second, then makes its SDK requests on separate frames so that they do not all land in
// one. The id lists are read as each step runs, so they and this object must still exist then.
engine::Routine ADS_Tovik::Inited() {
    co_await engine::Seconds(1.0f);
    TovikSDKAndroid::onAppResume();
    co_await engine::NextFrame();
    TovikSDKAndroid::checkSDKInited(
        [this](bool, const std::string&) { TovikSDKAndroid::initAndShowSplashAd(First(tovikSplashIds)); });
    co_await engine::NextFrame();
    TovikSDKAndroid::initRewardedVideoAd(tovikRewardVideoIds);
    co_await engine::NextFrame();
    TovikSDKAndroid::initBannerAd(tovikBannerIds);
    co_await engine::NextFrame();
    TovikSDKAndroid::initFullScreenVideoAd(tovikFullScreenVideoIds);
    co_await engine::NextFrame();
    TovikSDKAndroid::initAndShowSplashAd(First(tovikSplashIds));
    co_await engine::NextFrame();
    TovikSDKAndroid::initInterstitialAd(tovikInterstitialIds);
}

// Returns true once the SDK has been asked to show the video; the reward comes later through
// AdRewarded. If nothing is loaded, the player gets the toast, callBack is dropped and the result
// is false.
bool ADS_Tovik::PlayStimulateAds(Callback callBack, const std::string& stimulateID) {
    const std::string id = First(tovikRewardVideoIds);
    if (id.empty() || !TovikSDKAndroid::IsLoadedAd(id)) {
        AdsController::Instance().ShowLoading(stimulateID);
        return false;
    }
    // Changed only after the loaded check, so a refused request leaves the timer and the flag
    // alone. The launch object may not exist, hence the null test.
    if (GameLanuch::_instance) GameLanuch::_instance->insertTimer = 0;
    CommonData::Instance().canPlayInsert = false;
    AdsController::Instance().StartPlayStimulate(stimulateID);
    // The action and its handler are in place before showVideoAd, so even a reward reported during
    // that call would find them.
    tempStimulateAction = std::move(callBack);
    rewardedCallback = [this] { RewardVideoRewardedCallback(); };
    engine::Log::Info("TovikSDKDemo try to show:" + id);
    TovikSDKAndroid::showVideoAd(id);
    return true;
}

// The event is counted before the handler test, so script waits see a reward that no request was
// waiting for.
void ADS_Tovik::AdRewarded(const std::string& tovikPlacementId, const std::string& extraJson) {
    ++AdsEvents().rewarded;
    engine::Log::Info("tovik_sdk : adRewarded|" + tovikPlacementId + ", extraJson:" + extraJson);
    if (rewardedCallback) rewardedCallback();
}

void ADS_Tovik::RewardVideoRewardedCallback() {
    if (tempStimulateAction) tempStimulateAction();
    AFSDK::Instance().WatchRewardAdsFinish();
}

// Unlike PlayStimulateAds, this gives up silently: with no loaded advert there is no toast and
// callBack is dropped. It shows the first full-screen video id, not an entry of
// tovikInterstitialIds.
void ADS_Tovik::PlayInsertAds(Callback callBack, const std::string&) {
    const std::string id = First(tovikFullScreenVideoIds);
    if (id.empty() || !TovikSDKAndroid::IsLoadedAd(id)) return;
    TovikSDKAndroid::showFullScreenVideoAd(id);
    tempIntersAction = std::move(callBack);
    closedCallback = [this] { IntersVideoRewardedCallback(); };
    AFSDK::Instance().WatchIntersAdsFinish();
}

void ADS_Tovik::AdClosed(const std::string& adType, const std::string& tovikPlacementId,
                         const std::string& extraJson) {
    ++AdsEvents().closed;
    // A rewarded video's closing raises both closed and rewardedClosed, so a script can wait for
    // either.
    if (adType == TovikSDKBase::ADS_TYPE_REWARDED) ++AdsEvents().rewardedClosed;
    engine::Log::Info("tovik_sdk : AdClosed|" + tovikPlacementId + ", extraJson:" + extraJson);
    if (closedCallback) closedCallback();
    if (adType == TovikSDKBase::ADS_TYPE_REWARDED) return;
    if (adType == TovikSDKBase::ADS_TYPE_INTERSTITIAL) {
        CommonData::Instance().canPlayInsert = false;
        if (tempIntersAction) tempIntersAction();
    }
}

void ADS_Tovik::IntersVideoRewardedCallback() {
    CommonData::Instance().canPlayInsert = false;
    if (tempIntersAction) tempIntersAction();
    AFSDK::Instance().WatchRewardAdsFinish();
}

void ADS_Tovik::AdLoaded(const std::string& adType, const std::string& tovikPlacementId) {
    ++AdsEvents().loaded;
    engine::Log::Info("tovik_sdk : adloaded|" + adType + "|" + tovikPlacementId);
}

void ADS_Tovik::AdError(const std::string&, const std::string& errorMessage) {
    ++AdsEvents().error;
    engine::Log::Info("tovik_sdk : AdError|" + errorMessage);
}

void ADS_Tovik::AdClicked(const std::string& adType, const std::string& tovikPlacementId) {
    ++AdsEvents().clicked;
    engine::Log::Info("tovik_sdk : AdClicked|" + adType + "|" + tovikPlacementId);
    // A type outside these three is counted and logged but sends no attribution event.
    if (adType == TovikSDKBase::ADS_TYPE_REWARDED)
        AFSDK::Instance().ClickAds(AFSDK::AdsType::native_click);
    else if (adType == TovikSDKBase::ADS_TYPE_INTERSTITIAL)
        AFSDK::Instance().ClickAds(AFSDK::AdsType::inters_click);
    else if (adType == TovikSDKBase::ADS_TYPE_BANNER)
        AFSDK::Instance().ClickAds(AFSDK::AdsType::banner_click);
}

// Position 1 means the bottom of the screen and any other value the top. Nothing happens until the
// banner has loaded, and isFirst stays true until one is shown.
void ADS_Tovik::ShowBanner(int pos) {
    const std::string id = First(tovikBannerIds);
    if (id.empty() || !TovikSDKAndroid::IsLoadedAd(id)) return;
    TovikSDKAndroid::showBannerAd(id, pos == 1 ? BannerPosition::BOTTOM : BannerPosition::TOP);
    isFirst = false;
}

void ADS_Tovik::HideBanner() {
    TovikSDKAndroid::hideBannerAd(First(tovikBannerIds));
}

// Only tells the SDK of a pause; the hooks and handlers stay in place.
void ADS_Tovik::Destory() {
    TovikSDKAndroid::onAppPause();
}
