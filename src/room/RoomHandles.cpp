/*
 * Lays a frame with three handles over the selected room object and turns drags on them into a new
 * scale or rotation. Follow copies the target's size, turn and middle onto the box, while a
 * RoomHandle asks the panel for its selected object on each event and writes through SetLook. The
 * two meet only through the object: a drag changes its look, and the next Follow moves the frame
 * to match.
 */
#include "room/RoomHandles.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Selectable.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"

namespace {
constexpr float kDegrees = 180.0f / 3.14159265f;
}

RoomHandles::RoomHandles(RoomPanel& panel, engine::Node& root)
    : panel_(panel), root_(&root), box_(&root.Get("Box")) {
    engine::Node& box = root.Get("Box");
    box.Get("Scale").AddComponent<RoomHandle>()->kind = RoomHandle::Kind::Scale;
    box.Get("Rotate").AddComponent<RoomHandle>()->kind = RoomHandle::Kind::Rotate;
    // At once, on the object selected now: the mirrored object is the button's feedback.
    engine::Weak<RoomPanel> owner = &panel;
    if (auto* flip = box.Get("Flip").GetComponent<engine::Button>())
        flip->onClick.AddListener(&box, [owner] {
            RoomPanel* p = owner.Get();
            if (RoomMoveItem* item = p ? p->Selected() : nullptr)
                item->SetLook(item->lookScale, item->lookRotation, !item->lookFlipped);
        });
    // The box starts hidden and appears only once Follow finds a target it may show.
    box.SetActive(false);
}

void RoomHandles::SetTarget(RoomMoveItem* item) {
    target_ = item;
}

// The middle of the rectangle, not the node's position, since the two differ when the pivot is off
// centre.
engine::Vec2 RoomHandles::Centre(const RoomMoveItem& item) {
    const engine::Node* n = item.node();
    return n->TransformPoint(n->LocalRect().Center());
}

void RoomHandles::Follow(bool allowed) {
    engine::Node* box = box_.Get();
    engine::Node* root = root_.Get();
    if (!box || !root) return;
    RoomMoveItem* item = target_.Get();
    const bool show =
        allowed && item && !item->Doomed() && item->node()->ActiveInHierarchy() && !item->Lifted();
    if (box->ActiveSelf() != show) box->SetActive(show);
    if (!show) return;
    const engine::Node* n = item->node();
    const engine::Vec2 scale = n->localScale();
    const engine::Vec2 size = n->Size();
    // A mirrored axis may have a negative scale, hence the absolute value. A width of 100 at scale
    // -1.5 gives 150, which is then raised to 200.
    box->SetSize(
        {std::max(size.x * std::abs(scale.x), kMinFrame), std::max(size.y * std::abs(scale.y), kMinFrame)});
    box->SetLocalRotation(n->localRotation());
    box->SetLocalPosition(root->InverseTransformPoint(Centre(*item)));

    // Each handle goes where the player can reach it: on its own side of the object unless that
    // side lies under the buttons at the top or the editing bar at the bottom (or off screen),
    // then on the other side.
    engine::Node* content = panel_.Content.Get();
    if (!content) return;
    engine::Vec2 corners[4];
    content->GetWorldCorners(corners);
    // World length of one UI unit. If the content is 1000 units wide and spans 500 in world space,
    // the unit is 0.5 and the strip kept free at the top is 210 * 0.5 = 105.
    const float unit = std::hypot(corners[3].x - corners[0].x, corners[3].y - corners[0].y) /
                       std::max(content->Size().x, 1.0f);
    const engine::Rect free{corners[0].x, corners[0].y, corners[3].x - corners[0].x,
                            corners[1].y - corners[0].y - kTopButtons * unit};
    struct Place {
        const char* name;
        engine::Vec2 anchor, pos, otherAnchor, otherPos;
    };
    static const Place places[] = {{"Rotate", {0.5f, 1}, {0, 96}, {0.5f, 0}, {0, -96}},
                                   {"Scale", {1, 0}, {0, 0}, {1, 1}, {0, 0}},
                                   {"Flip", {0, 1}, {0, 0}, {0, 0}, {0, 0}}};
    for (const Place& place : places) {
        engine::Node* handle = box->Find(place.name);
        if (!handle) continue;
        handle->SetAnchors(place.anchor, place.anchor);
        handle->SetAnchoredPosition(place.pos);
        // The position can be tested only after the handle has been put on its preferred side. The
        // other side is not tested in turn, so it is the final choice even when it is covered too.
        if (free.Contains(handle->Position())) continue;
        handle->SetAnchors(place.otherAnchor, place.otherAnchor);
        handle->SetAnchoredPosition(place.otherPos);
    }
}

void RoomHandle::OnPointerDown(engine::PointerEventData&) {}

// Measures from the point of the press, so the movement made before the drag began counts as well;
// the closing OnDrag call applies it at once. The distance is at least 1 because OnDrag divides by
// it.
void RoomHandle::OnBeginDrag(engine::PointerEventData& e) {
    RoomPanel* panel = RoomPanel::_instance;
    RoomMoveItem* item = panel ? panel->Selected() : nullptr;
    if (!item) return;
    const engine::Vec2 d = e.pressPosition - RoomHandles::Centre(*item);
    startDistance_ = std::max(d.Length(), 1.0f);
    startAngle_ = std::atan2(d.y, d.x);
    startScale_ = item->lookScale;
    startRotation_ = item->lookRotation;
    OnDrag(e);
}

void RoomHandle::OnDrag(engine::PointerEventData& e) {
    RoomPanel* panel = RoomPanel::_instance;
    RoomMoveItem* item = panel ? panel->Selected() : nullptr;
    if (!item || !std::isfinite(e.position.x) || !std::isfinite(e.position.y)) return;
    const engine::Vec2 d = e.position - RoomHandles::Centre(*item);
    // Both kinds work from the values stored at the start of the drag, so rounding or snapping in
    // one event does not build up in the next. Pressed 100 from the middle and now 150 away, scale
    // 1 becomes 1.5; a pointer moved from angle 0 to a quarter turn adds 90 degrees.
    if (kind == Kind::Scale) {
        item->SetLook(startScale_ * d.Length() / startDistance_, item->lookRotation, item->lookFlipped);
    } else {
        const float turned = (std::atan2(d.y, d.x) - startAngle_) * kDegrees;
        item->SetLook(item->lookScale, RoomMoveItem::SnapRotation(startRotation_ + turned),
                      item->lookFlipped);
    }
}
