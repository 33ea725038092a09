#pragma once
// Pointer events with the usual UI toolkit rules: one pointer; the top-most drawn graphic under it
// is hit (groups that do not block raycasts let it through); each event goes to the nearest node,
// from the hit one up, that handles it; a drag begins past a small threshold; when the drag went to
// another object than the pressed one, the click is cancelled, and when the pressed object itself
// dragged, releasing over it still clicks.
#include <functional>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Node;

struct PointerEventData {
    Vec2 position;  // world coordinates (screen pixels, y up)
    Vec2 delta;
    Vec2 pressPosition;
    Node* pointerPress = nullptr;
    Node* pointerDrag = nullptr;
    Node* pointerCurrentRaycast = nullptr;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};

// A second finger while the first is held. The UI stays one-pointer: the second finger presses,
// drags and clicks nothing; it reaches only the object the first finger pressed, and only when
// that object handles two fingers (a pinch to size and turn it). While both are down the first
// finger's moves go here too, and the press no longer clicks.
struct TwoPointerEventData {
    Vec2 first;  // world coordinates of each finger now
    Vec2 second;
};
struct ITwoPointerHandler {
    virtual ~ITwoPointerHandler() = default;
    virtual void OnTwoPointerBegin(TwoPointerEventData&) = 0;
    virtual void OnTwoPointerMove(TwoPointerEventData&) = 0;
    virtual void OnTwoPointerEnd(TwoPointerEventData&) = 0;
};

class EventSystem {
public:
    // Pixels the pointer must travel before a press becomes a drag.
    float dragThreshold = 10.f;

    // Feeds one pointer event (world coordinates). `entries` is the current draw list.
    void Process(int action /*0 down, 1 move, 2 up*/, Vec2 world, const std::vector<DrawEntry>& entries);

    // Feeds one event of a second finger (world coordinates): see ITwoPointerHandler.
    void ProcessSecond(int action /*0 down, 1 move, 2 up*/, Vec2 world);
    bool TwoPointers() const { return static_cast<bool>(twoPointer_); }

    // The top-most node under a world point, or nullptr.
    static Node* Raycast(Vec2 world, const std::vector<DrawEntry>& entries);
    // The node that takes a tap landing on `n`: the nearest, from it upwards, with a press or click
    // handler; nullptr for a backdrop.
    static Node* TapTaker(Node* n);
    // Whether `n` is `ancestor` or lies below it.
    static bool IsWithin(const Node* n, const Node* ancestor);
    // Nearest node from `start` upwards with an active component implementing I.
    template <typename I>
    static Node* FindHandler(Node* start);

    Node* Pressed() const { return data_.pointerPress; }
    bool Dragging() const { return data_.dragging; }

    // Node that keeps keyboard input (an input field being edited).
    Weak<Node> selected;

private:
    template <typename I, typename F>
    static void Execute(Node* target, F&& call);

    void EndTwoPointers();

    PointerEventData data_;
    Weak<Node> press_, drag_, rawPress_;
    Weak<Node> twoPointer_;  // the node handling both fingers while the second is down
    Vec2 second_{};
    bool down_ = false;
};

}  // namespace engine
