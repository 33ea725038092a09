#pragma once
// The title screen: the room artwork, the game's title in Chinese or English by device language,
// and the button that starts a new character.
#include <functional>

#include "engine/Object.h"
#include "shell/PanelBase.h"

class StartPanel : public PanelBase {
public:
    static const char* Name() { return "StartPanel"; }

    // What the start button does once its press tween has played. The dress screen installs
    // opening itself for a new character (DressOpenType::Create); until then the button only
    // bounces.
    static inline std::function<void()> onStart;

    void OnInit() override;
    void Inited() override;
    void Update() override;

private:
    engine::Weak<engine::Node> room_;
};
