/*
 * Fills the dress screen's room hook with a simple panel that leads back to creating a character.
 * InstallAsRoomScreen stores a callback that opens the panel; once opened, Inited sets the
 * background and wires the button, and Update keeps the background fitted.
 */
#include "dress/PlaceholderRoomPanel.h"

#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "dress/DressPanel.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"

namespace {
// The room backgrounds are drawn 1440 wide around the phone's 1080, like the start screen's room.
constexpr engine::Vec2 kRoomSize{1440, 1920};
}  // namespace

void PlaceholderRoomPanel::InstallAsRoomScreen() {
    // A hook that is already set wins, so this call cannot displace it.
    if (DressPanel::openRoomScreen) return;
    DressPanel::openRoomScreen = [] { PanelController::Instance().Open<PlaceholderRoomPanel>(); };
}

void PlaceholderRoomPanel::OnInit() {
    PanelPath = "Panel/PlaceholderRoomPanel";
    panelOrder = PanelOrder::Canvas;
}

void PlaceholderRoomPanel::Inited() {
    engine::Node& root = *panelTransform;
    bg_ = root.Find("BG");
    if (auto* picture = bg_ ? bg_->GetComponent<engine::Image>() : nullptr)
        if (ILoader* loader = LoaderManager::Instance().loader.get())
            picture->SetSprite(loader->LoadRoomImgSprite(RoomMoveType::Bg, CommonData::Instance().GetGlobalInt("DefaultBGID")));
    Helper::Envelope(bg_.Get(), kRoomSize);
    // The click handler holds only a weak reference, so it does not touch a panel that has gone;
    // the dress screen opens either way.
    engine::Weak<PlaceholderRoomPanel> self = this;
    OnClickEventForButton(root.Get("NewCharacter").GetComponent<engine::Button>(), [self] {
        if (PlaceholderRoomPanel* p = self.Get()) p->Close();
        PanelController::Instance().Open<DressPanel>({DressOpenType::Create, 0});
    });
}

// Repeats the fit from Inited on each update, so the result does not depend on the layout at
// opening time alone.
void PlaceholderRoomPanel::Update() { Helper::Envelope(bg_.Get(), kRoomSize); }
