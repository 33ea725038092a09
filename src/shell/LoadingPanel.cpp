#include "shell/LoadingPanel.h"

#include <exception>

#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "data/GameEnums.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "shell/Helper.h"

namespace {
// Room backgrounds are painted for the reference portrait screen.
constexpr engine::Vec2 kBackgroundSize{1080, 1920};
}  // namespace

// PanelController reads the path and the layer soon after this call, so they cannot wait until
// Inited.
void LoadingPanel::OnInit() {
    PanelPath = "Panel/LoadingPanel";
    panelOrder = PanelOrder::CanvasTips;
    cacheType = CacheType::Cache;
}

void LoadingPanel::Inited() {
    CommonData& common = CommonData::Instance();
    bgId = engine::Random::Range(common.GetGlobalInt("BGsmallID"), common.GetGlobalInt("BGbigId") + 1);

    engine::Node& bg = panelTransform->Get("BG");
    bg_ = &bg;
    Helper::Envelope(&bg, kBackgroundSize);
    SpritePtr sprite;
    if (auto& loader = LoaderManager::Instance().loader) {
        // Without the picture the screen still covers the build in its own colour: a loading
        // screen that fails would leave the player looking at a half-built screen.
        try {
            sprite = loader->LoadRoomImgSprite(RoomMoveType::Bg, bgId);
        } catch (const std::exception& e) {
            engine::Log::Warning("launch: the loading screen has no room background " + std::to_string(bgId) +
                                 ": " + e.what());
        }
    }
    if (sprite) {
        auto* image = bg.GetComponent<engine::Image>();
        image->SetSprite(sprite);
        image->SetColor(engine::Color::White());
    }

    if (bg.ChildCount() > 0) {
        engine::Node* deco =
            bg.GetChild(static_cast<size_t>(engine::Random::Range(0, static_cast<int>(bg.ChildCount()))));
        deco->SetActive(true);
        Helper::Bob(deco->Find("Icon"), 28, 0.9f, 0);
    }
    Helper::BobInTurn(panelTransform->Find("Dots"), 22, 0.32f, 0.14f);
}

void LoadingPanel::Update() {
    Helper::Envelope(bg_.Get(), kBackgroundSize);
}
