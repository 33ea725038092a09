#pragma once
// A scroll view: dragging moves the content inside the viewport, which clips it. The content is
// kept within the viewport's bounds; a released fling coasts and slows down.
#include "engine/Behaviour.h"
#include "engine/EventSystem.h"

namespace engine {

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    bool horizontal = false, vertical = true;
    float decelerationRate = 0.135f;  // fraction of velocity left after one second
    // Elastic edges: the content may be pulled past its ends against a growing resistance and
    // springs back once let go (a fling that runs into an end bounces back the same way).
    // Off, the content stops hard at its ends.
    bool elastic = false;
    float elasticity = 0.1f;  // about how long the spring-back takes, in seconds
    Weak<Node> content, viewport;

    // 0..1 along each axis (0 = start: left / top).
    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    Vec2 velocity() const { return velocity_; }

    void OnInitializePotentialDrag(PointerEventData&) override { velocity_ = {}; }
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void Update() override;
    void Configure(const nlohmann::json& settings) override;
    void Resolve(const nlohmann::json& settings) override;

private:
    Vec2 Overflow() const;  // how far the content may move from its start on each axis
    void Clamp();
    // How far the content stands past its ends on each axis (0 inside them).
    Vec2 OutOfBounds(Vec2 position) const;
    Vec2 startContent_{}, startPointer_{};
    Vec2 velocity_{}, lastPos_{};
    bool dragging_ = false;
};

}  // namespace engine
