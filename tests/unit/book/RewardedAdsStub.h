#pragma once
// A stand-in for the ads SDK behind the facade: a rewarded video is ready or not (then the facade's
// loading toast shows, as with the real SDK), and the reward callback is kept for the test to call.
#include <string>
#include <utility>

#include "ads/AdsFacade.h"

namespace booktest {

class RewardedAdsStub : public IAds {
public:
    explicit RewardedAdsStub(bool videoReady) : ready(videoReady) {}
    bool ready;
    int asked = 0;
    Callback last;
    void InitAds() override {}
    bool PlayStimulateAds(Callback callBack, const std::string&) override {
        ++asked;
        if (!ready) {
            AdsController::Instance().ShowLoading("");
            return false;
        }
        last = std::move(callBack);
        return true;
    }
    void PlayInsertAds(Callback, const std::string&) override {}
    void ShowBanner(int) override {}
    void HideBanner() override {}
    void JumpToPrivacyPolicyView() override {}
    void JumpToUserAgreementView() override {}
};

}  // namespace booktest
