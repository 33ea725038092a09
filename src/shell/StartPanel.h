#pragma once
// The title screen: the room artwork, the game's title in Chinese or English by device language,
// the button that starts a new character and, once the player has something saved, "My room"
// beside it, straight to the room.
#include <functional>
#include <memory>

#include "engine/Math.h"
#include "engine/Object.h"
#include "shell/PanelBase.h"

namespace engine {
class Tween;
}

class StartPanel : public PanelBase {
public:
    // Told once a run when the data folder may not be written: nothing the player does is kept.
    static constexpr int kReadOnlyTextId = 10061;
    static const char* Name() { return "StartPanel"; }

    // What the start button does once its press tween has played. The dress screen installs
    // opening itself for a new character (DressOpenType::Create); until then the button only
    // bounces.
    static inline std::function<void()> onStart;
    // Whether the player has a room to go home to, and going there. The room screen installs
    // both; without them the start screen offers only Start.
    static inline std::function<bool()> hasRoom;
    static inline std::function<void()> onMyRoom;
    // Where Start stands when "My room" sits below it.
    static constexpr engine::Vec2 kStartAboveRoom{0, 420};
    static constexpr int kMyRoomText = 10202;

    void OnInit() override;
    void Inited() override;
    void Update() override;
    void OnShowed() override;
    void OnClosed() override;

    // The title floats and the arrow nudges while someone is there; after a quiet spell without
    // a touch they come to rest, so a phone left on the title screen stops drawing frames.
    static constexpr double kQuietSeconds = 8;

private:
    void StartMotion();
    void SettleMotion();

    engine::Weak<engine::Node> room_, title_, arrow_;
    engine::Vec2 titleRest_{}, arrowRest_{};
    std::shared_ptr<engine::Tween> titleFloat_, arrowNudge_;
    double lastTouch_ = 0;
};
