#pragma once
// The one place the game asks for adverts. Screens call IAds through AdsController; ADS_Tovik
// drives the publisher's SDK through TovikSDKAndroid and forwards advert events to the
// attribution reporter.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsSettings.h"
#include "core/SingleTon.h"
#include "engine/Routine.h"

class IAds {
public:
    using Callback = std::function<void()>;
    virtual ~IAds() = default;
    virtual void InitAds() = 0;
    virtual bool PlayStimulateAds(Callback callBack, const std::string& stimulateID) = 0;
    virtual void PlayInsertAds(Callback callBack, const std::string& insertID) = 0;
    virtual void ShowBanner(int pos) = 0;
    virtual void HideBanner() = 0;
    virtual void JumpToPrivacyPolicyView() = 0;
    virtual void JumpToUserAgreementView() = 0;
};

class AdsController : public SingleTon<AdsController> {
public:
    std::shared_ptr<IAds> AdsInstance;
    // The shipped placement ids and keys; read when the SDKs start.
    AdsSettings settings;

    void Init(std::shared_ptr<IAds> adsCommon);
    // The toast saying the rewarded video is still loading (text 10033).
    void ShowLoading(const std::string& stimulateID);
    void StartPlayStimulate(const std::string&) {}
    void PlaySucceed(const std::string&) {}
    void OnClickRewardVideo() {}
    void OnCloseRewardVideo() {}
};

class ADS_Tovik : public IAds {
public:
    using TovikRewardedCallback = std::function<void()>;
    using TovikAdClosedCallback = std::function<void()>;

    Callback tempStimulateAction;
    Callback tempIntersAction;
    bool isFirst = true;
    std::vector<std::string> tovikRewardVideoIds;
    std::vector<std::string> tovikFullScreenVideoIds;
    std::vector<std::string> tovikInterstitialIds;
    std::vector<std::string> tovikBannerIds;
    std::vector<std::string> tovikNativeExpressIds;
    std::vector<std::string> tovikSplashIds;
    static inline TovikRewardedCallback rewardedCallback;
    static inline TovikAdClosedCallback closedCallback;
    // The loading routine started by InitAds.
    engine::RoutineHandle initedRoutine;

    void InitAds() override;
    bool PlayStimulateAds(Callback callBack, const std::string& stimulateID) override;
    void PlayInsertAds(Callback callBack, const std::string& insertID) override;
    void ShowBanner(int pos) override;
    void HideBanner() override;
    void JumpToPrivacyPolicyView() override {}
    void JumpToUserAgreementView() override {}

    void AdLoaded(const std::string& adType, const std::string& tovikPlacementId);
    void AdRewarded(const std::string& tovikPlacementId, const std::string& extraJson);
    void AdError(const std::string& adType, const std::string& errorMessage);
    void AdClosed(const std::string& adType, const std::string& tovikPlacementId,
                  const std::string& extraJson);
    void AdClicked(const std::string& adType, const std::string& tovikPlacementId);

    engine::Routine Inited();
    void RewardVideoRewardedCallback();
    void IntersVideoRewardedCallback();
    void Destory();

    // Empties the two class-wide handlers (a test starting afresh; the game never does).
    static void ResetHandlers();
};
