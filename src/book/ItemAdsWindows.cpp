/*
 * Offers a rewarded video for a single item. Inited looks up the picture and wires the two
 * buttons, and OnShow stores the reward callback and puts up the item's thumbnail. The Yes button
 * passes that callback on to the advert layer, so the window itself grants nothing.
 */
#include "book/ItemAdsWindows.h"

#include "ads/AdsFacade.h"
#include "assets/LoaderManager.h"
#include "book/RewardArgs.h"
#include "data/LanguageManager.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"

void ItemAdsWindows::OnInit() {
    PanelPath = "Windows/ItemAdsWindow";
    panelOrder = PanelOrder::CanvasWindows;
    cacheType = CacheType::Cache;
}

void ItemAdsWindows::Inited() {
    engine::Node& bg = panelTransform->Get("bg");
    adsItem = bg.Get("grid/show").GetComponent<engine::Image>();
    // Both click handlers hold the window weakly: a click that comes after it is gone finds null
    // and does nothing.
    engine::Weak<ItemAdsWindows> self = this;
    OnClickEventForButton(bg.Get("Yes").GetComponent<engine::Button>(), [self] {
        if (ItemAdsWindows* w = self.Get()) w->PlayAds();
    });
    OnClickEventForButton(bg.Get("Close").GetComponent<engine::Button>(), [self] {
        if (ItemAdsWindows* w = self.Get()) w->Close();
    });
    InitText();
}

void ItemAdsWindows::InitText() {
    engine::Node& bg = panelTransform->Get("bg");
    bg.Get("Text").GetComponent<engine::Text>()->SetText(LanguageManager::Text(10032));
    bg.Get("Yes/Text").GetComponent<engine::Text>()->SetText(LanguageManager::Text(10034));
}

void ItemAdsWindows::OnShow(const std::vector<std::any>& para) {
    // The first argument must be exactly a std::function<void()>; a bare lambda stored in the any
    // makes the cast throw, as a missing argument makes at() throw.
    CallBack = std::any_cast<std::function<void()>>(para.at(0));
    engine::Image* picture = adsItem.Get();
    if (!picture) return;
    picture->SetSprite(RewardArgs::Thumbnail(para.at(1), para.at(2), para.at(3)));
}

void ItemAdsWindows::PlayAds() {
    const auto& ads = AdsController::Instance().AdsInstance;
    // Without an advert layer (a run without SDKs) nothing can be shown: the player hears the same
    // "not ready" toast a missing video gives, and the window stays.
    if (!ads) {
        AdsController::Instance().ShowLoading("");
        return;
    }
    // When PlayStimulateAds returns false the window stays open with its callback kept, so Yes can
    // be pressed again.
    if (ads->PlayStimulateAds(CallBack, "")) Close();
}
