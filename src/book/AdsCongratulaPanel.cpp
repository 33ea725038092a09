/*
 * Shows a reward's picture with a turning shine and twinkling stars, and runs the caller's
 * follow-up once the panel closes. Inited wires the buttons and starts the star routine, OnShow
 * fills in the picture and queues the follow-up, and OnClosed runs the queue.
 */
#include "book/AdsCongratulaPanel.h"

#include "book/RewardArgs.h"
#include "data/LanguageManager.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "shell/CommonObject.h"

void AdsCongratulaPanel::OnInit() {
    PanelPath = "Windows/AdsCongratulaWindow";
    panelOrder = PanelOrder::CanvasWindows;
}

void AdsCongratulaPanel::Inited() {
    engine::Node& bg = panelTransform->Get("BG");
    showImage = bg.Get("item").GetComponent<engine::Image>();
    // The button handlers hold the panel weakly, so a click after it is gone does nothing.
    engine::Weak<AdsCongratulaPanel> self = this;
    auto close = [self] {
        if (AdsCongratulaPanel* p = self.Get()) p->Close();
    };
    OnClickEventForButton(bg.Get("Close").GetComponent<engine::Button>(), close);
    OnClickEventForButton(bg.Get("YesButton").GetComponent<engine::Button>(), close);
    rota = bg.Find("shan");
    std::vector<engine::Weak<engine::Image>> stars;
    if (engine::Node* starRoot = bg.Find("star")) {
        std::vector<engine::Image*> found;
        starRoot->GetComponentsInChildren<engine::Image>(found);
        for (engine::Image* img : found)
            if (img->IsActiveAndEnabled()) stars.emplace_back(img);
    }
    (void)StartRoutine(Flash(std::move(stars)), "Flash");
    bg.Get("YesButton/Text").GetComponent<engine::Text>()->SetText(LanguageManager::Text(10016));
}

void AdsCongratulaPanel::OnShow(const std::vector<std::any>& para) {
    CommonObject::Play(SoundEffect::Unlock);
    if (engine::Image* picture = showImage.Get())
        picture->SetSprite(RewardArgs::Thumbnail(para.at(0), para.at(1), para.at(2)));
    if (para.size() > 3)
        if (const auto* then = std::any_cast<std::function<void()>>(&para[3]); then && *then)
            afterClose_.push_back(*then);
}

void AdsCongratulaPanel::OnClosed() {
    // The queue is emptied before the calls run, so a follow-up that shows this panel again queues
    // for the next close without disturbing this loop.
    auto calls = std::move(afterClose_);
    afterClose_.clear();
    for (auto& call : calls) call();
}

void AdsCongratulaPanel::Update() {
    if (engine::Node* shine = rota.Get()) shine->SetLocalRotation(shine->localRotation() + kShineStep);
}

// Takes the list by value because the routine outlives the caller's local vector.
engine::Routine AdsCongratulaPanel::Flash(std::vector<engine::Weak<engine::Image>> stars) {
    for (auto& star : stars) {
        // The wait comes before the check, so a star that has gone still takes up its delay, and
        // the third star starts after three delays.
        co_await engine::Seconds(kStarDelay);
        engine::Image* img = star.Get();
        if (!img) continue;
        engine::Tweens::Fade(img, 0.f, kStarFade)->SetLoops(-1, engine::LoopType::Yoyo).SetLink(this);
        ++twinkling_;
    }
}
