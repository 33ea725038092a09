#pragma once
// The congratulation window a cell opens once its advert has paid out: the item now unlocked, a
// shine turning behind it and twinkling stars.
#include <functional>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/PanelBase.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

class AdsCongratulaPanel : public PanelBase {
public:
    static const char* Name() { return "AdsCongratulaPanel"; }

    // The shine's turn per frame, clockwise on screen. A fixed step: it follows the frame rate.
    static constexpr float kShineStep = -5.f;
    static constexpr float kStarDelay = 0.1f;
    static constexpr float kStarFade = 0.1f;

    engine::Weak<engine::Image> showImage;
    engine::Weak<engine::Node> rota;

    void OnInit() override;
    void Inited() override;
    // Arguments: category, item id, 0 for a dress item or any other value for a room item, and
    // optionally what to do once the window has closed (a std::function<void()>, called once).
    void OnShow(const std::vector<std::any>& para) override;
    void OnClosed() override;
    void Update() override;
    engine::Routine Flash(std::vector<engine::Weak<engine::Image>> stars);

    // Stars whose endless fade has started (tests read it).
    int twinkling() const { return twinkling_; }

private:
    int twinkling_ = 0;
    // One per opening: a second reward shown in the same window keeps the first one's.
    std::vector<std::function<void()>> afterClose_;
};
