#include "shell/StartPanel.h"

#include "engine/Device.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "shell/Helper.h"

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

    const bool chinese = ChineseDevice();
    engine::Node& title = bg.Get(chinese ? "cn" : "en");
    Helper::UseTitleArtFor(engine::Device::LanguageNumber(), &title);
    title.SetActive(true);
    bg.Get(chinese ? "en" : "cn").SetActive(false);

    room_ = bg.Find("Room");
    Helper::Envelope(room_.Get(), kRoomSize);

    // The title floats and the play arrow nudges forward: a still title screen reads as frozen.
    const engine::Vec2 p = title.localPosition();
    engine::Tweens::LocalMove(&title, {p.x, p.y + 16}, 1.6f)
        ->SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
    if (engine::Node* arrow = bg.Find("Start/Arrow")) {
        const engine::Vec2 a = arrow->localPosition();
        engine::Tweens::LocalMove(arrow, {a.x + 10, a.y}, 0.45f)
            ->SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void StartPanel::Update() {
    Helper::Envelope(room_.Get(), kRoomSize);
}
