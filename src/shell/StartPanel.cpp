#include "shell/StartPanel.h"

#include "data/CommonData.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "platform/DataFolder.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"
#include "shell/ToastTip.h"

namespace {
// The room art is 1440 wide around the 1080 of the phone layout: tablets, whose canvases fit the
// height, see the strips beyond it instead of a cropped wardrobe.
constexpr engine::Vec2 kRoomSize{1440, 1920};

bool ChineseDevice() {
    const int lang = engine::Device::LanguageNumber();
    return lang == engine::Device::Chinese || lang == engine::Device::ChineseSimplified ||
           lang == engine::Device::ChineseTraditional;
}
}  // namespace

void StartPanel::OnInit() {
    PanelPath = "Panel/StartPanel";
    panelOrder = PanelOrder::Canvas;
    cacheType = CacheType::RealTime;
}

void StartPanel::Inited() {
    engine::Node& bg = panelTransform->Get("BG");
    auto* start = bg.Get("Start").GetComponent<engine::Button>();
    OnClickEventForButton(start, [] {
        if (onStart) onStart();
    });

    // A returning player goes home in one tap instead of through a new blank character.
    if (engine::Node* room = bg.Find("MyRoom"); room && hasRoom && onMyRoom && hasRoom()) {
        room->SetActive(true);
        bg.Get("Start").SetAnchoredPosition(kStartAboveRoom);
        if (auto* label = room->Get("Text").GetComponent<engine::Text>()) {
            auto& texts = CommonData::Instance().LanguageData;
            if (auto text = texts.find(kMyRoomText); text != texts.end()) label->SetText(text->second.text);
        }
        OnClickEventForButton(room->GetComponent<engine::Button>(), [] {
            if (onMyRoom) onMyRoom();
        });
    }

    const bool chinese = ChineseDevice();
    engine::Node& title = bg.Get(chinese ? "cn" : "en");
    Helper::UseTitleArtFor(engine::Device::LanguageNumber(), &title);
    title.SetActive(true);
    bg.Get(chinese ? "en" : "cn").SetActive(false);

    room_ = bg.Find("Room");
    Helper::Envelope(room_.Get(), kRoomSize);

    title_ = &title;
    titleRest_ = title.localPosition();
    arrow_ = bg.Find("Start/Arrow");
    if (arrow_) arrowRest_ = arrow_->localPosition();
    StartMotion();
}

// The title floats and the play arrow nudges forward: a still title screen reads as frozen.
void StartPanel::StartMotion() {
    lastTouch_ = engine::Engine::Current()->Clock().realtimeSinceStartup();
    if (titleFloat_ || arrowNudge_) return;
    if (engine::Node* title = title_.Get()) {
        engine::Tweens::Kill(title);
        title->SetLocalPosition(titleRest_);
        titleFloat_ = engine::Tweens::LocalMove(title, {titleRest_.x, titleRest_.y + 16}, 1.6f);
        titleFloat_->SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
    }
    if (engine::Node* arrow = arrow_.Get()) {
        engine::Tweens::Kill(arrow);
        arrow->SetLocalPosition(arrowRest_);
        arrowNudge_ = engine::Tweens::LocalMove(arrow, {arrowRest_.x + 10, arrowRest_.y}, 0.45f);
        arrowNudge_->SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
    }
}

// Both glide back to where they rest rather than stopping mid-air.
void StartPanel::SettleMotion() {
    for (auto* tween : {&titleFloat_, &arrowNudge_})
        if (*tween) {
            (*tween)->Kill();
            tween->reset();
        }
    if (engine::Node* title = title_.Get())
        engine::Tweens::LocalMove(title, titleRest_, 0.5f)->SetEase(engine::Ease::InOutSine);
    if (engine::Node* arrow = arrow_.Get())
        engine::Tweens::LocalMove(arrow, arrowRest_, 0.3f)->SetEase(engine::Ease::InOutSine);
}

void StartPanel::OnShowed() {
    StartMotion();
    // Without a lasting folder for saves the player must hear it before building a character that
    // will be gone at the next start, once per run.
    // The log has the whole story (which variables, where the saves go, how to mend it).
    static bool told = false;
    if (!platform::DataFolderProblem().empty() && !told) {
        told = true;
        PanelController::Instance().Open<ToastTip>(
            {ToastType::Text, std::string("No home folder: saves last only until the game closes.")});
    } else if (!told && platform::DataFolderIsReadOnly()) {
        told = true;
        PanelController::Instance().Open<ToastTip>({ToastType::LangID, kReadOnlyTextId});
    }
}

// Closed (the panel stays cached): loops on hidden nodes would keep every frame drawing.
void StartPanel::OnClosed() {
    for (auto* tween : {&titleFloat_, &arrowNudge_})
        if (*tween) {
            (*tween)->Kill();
            tween->reset();
        }
    if (engine::Node* title = title_.Get()) title->SetLocalPosition(titleRest_);
    if (engine::Node* arrow = arrow_.Get()) arrow->SetLocalPosition(arrowRest_);
}

void StartPanel::Update() {
    Helper::Envelope(room_.Get(), kRoomSize);
    engine::Engine* eng = engine::Engine::Current();
    if (eng->PointerDownThisFrame()) {
        StartMotion();
    } else if ((titleFloat_ || arrowNudge_) &&
               eng->Clock().realtimeSinceStartup() - lastTouch_ > kQuietSeconds) {
        SettleMotion();
    }
}
