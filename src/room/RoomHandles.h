#pragma once
// The handles of the selected room object: a frame around it, a handle at its lower right corner
// that sizes it, one above it that turns it, and a button at its upper left that mirrors it. They
// follow the object (drawn over the room, under the editing bar) and hide while it is dragged,
// while the bar is folded away, in screenshot mode and while the room picker is open.
#include "engine/Behaviour.h"
#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Node;
}
class RoomMoveItem;
class RoomPanel;

class RoomHandles {
public:
    RoomHandles(RoomPanel& panel, engine::Node& root);

    void SetTarget(RoomMoveItem* item);
    RoomMoveItem* Target() const { return target_.Get(); }
    // Places the handles on the target, or hides them (no target, or `allowed` false).
    void Follow(bool allowed);
    // Where the target's middle is, in world coordinates (what it sizes and turns around).
    static engine::Vec2 Centre(const RoomMoveItem& item);
    // Handles never crowd one another on a small object: the frame is at least this big (UI units).
    static constexpr float kMinFrame = 200;
    // How far down from the top of the room the editing bar's buttons reach (UI units).
    static constexpr float kTopButtons = 210;

private:
    RoomPanel& panel_;
    engine::Weak<engine::Node> root_, box_;
    engine::Weak<RoomMoveItem> target_;
};

// A handle being dragged: sizes or turns the selected object about its middle.
class RoomHandle : public engine::Behaviour,
                   public engine::IPointerDownHandler,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
public:
    enum class Kind { Scale, Rotate };
    Kind kind = Kind::Scale;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData&) override {}

private:
    float startDistance_ = 1, startAngle_ = 0, startScale_ = 1, startRotation_ = 0;
};
