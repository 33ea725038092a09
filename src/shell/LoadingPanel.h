#pragma once
// The loading screen shown while a heavy screen is built: a room background picked at random from
// the global range "BGsmallID".."BGbigId" and one of its decorations, gently bobbing.
#include "engine/Object.h"
#include "shell/PanelBase.h"

class LoadingPanel : public PanelBase {
public:
    static const char* Name() { return "LoadingPanel"; }

    // The room background chosen when the panel was built.
    int bgId = 0;

    void OnInit() override;
    void Inited() override;
    void Update() override;

private:
    engine::Weak<engine::Node> bg_;
};
