#pragma once
// Where the dress screen goes after a save until the room screen exists: the room's background
// and one button back to a new character. The room subsystem replaces it by installing
// DressPanel::openRoomScreen.
#include "engine/Object.h"
#include "shell/PanelBase.h"

class PlaceholderRoomPanel : public PanelBase {
public:
    static const char* Name() { return "PlaceholderRoomPanel"; }
    void OnInit() override;
    void Inited() override;
    void Update() override;

    // Installs opening this panel as the room screen, unless a room screen is installed already.
    static void InstallAsRoomScreen();

private:
    engine::Weak<engine::Node> bg_;
};
