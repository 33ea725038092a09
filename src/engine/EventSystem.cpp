#include "engine/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/Component.h"
#include "engine/GuardedCall.h"
#include "engine/Node.h"
#include "engine/Selectable.h"

namespace engine {

namespace {
bool Hittable(const DrawEntry& e) {
    return e.blocksRaycasts && e.graphic->raycastTarget() && e.graphic->enabled();
}

bool Covers(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.xMax() >= inner.xMax() &&
           outer.yMax() >= inner.yMax();
}
}  // namespace

Node* EventSystem::TapTaker(Node* n) {
    for (; n; n = n->Parent())
        for (auto& c : n->Components())
            if (c->IsActiveAndEnabled() && !c->IsDestroying() &&
                (dynamic_cast<IPointerDownHandler*>(c.get()) || dynamic_cast<IPointerClickHandler*>(c.get())))
                return n;
    return nullptr;
}

bool EventSystem::IsWithin(const Node* n, const Node* ancestor) {
    for (; n; n = n->Parent())
        if (n == ancestor) return true;
    return false;
}

Node* EventSystem::Raycast(Vec2 world, const std::vector<DrawEntry>& entries) {
    // What is drawn under the point, top-most first.
    size_t exact = entries.size();
    for (size_t i = entries.size(); i-- > 0;) {
        const DrawEntry& e = entries[i];
        if (!Hittable(e)) continue;
        if (e.clip && !e.clip->Contains(world)) continue;
        if (e.graphic->HitTest(e, world)) {
            exact = i;
            break;
        }
    }
    // A small control drawn over it also takes taps landing just beside it: over a backdrop, or
    // over the control it sits in (a card's button), never over a neighbour's own drawing.
    // Where the margins of neighbours meet, the tap goes to the one it lands nearest.
    // A tap-taker under the whole of a control's margin (a screen-wide catcher of taps on nothing)
    // is a backdrop to it.
    Node* under = exact < entries.size() ? TapTaker(entries[exact].graphic->node()) : nullptr;
    const Rect underRect = exact < entries.size() ? entries[exact].WorldRect() : Rect{};
    const DrawEntry* best = nullptr;
    float bestDistance = 0;
    for (size_t i = entries.size(); i-- > (exact < entries.size() ? exact + 1 : 0);) {
        const DrawEntry& e = entries[i];
        if (e.minHit <= 0 || !Hittable(e) || !e.HitRect().Contains(world)) continue;
        if (under && !IsWithin(e.graphic->node(), under) && !Covers(underRect, e.HitRect())) continue;
        const float d = e.WorldRect().DistanceTo(world);
        if (!best || d < bestDistance) best = &e, bestDistance = d;
    }
    if (best) return best->graphic->node();
    return exact < entries.size() ? entries[exact].graphic->node() : nullptr;
}

// The start node is tried before its ancestors: a press on a label inside a button reaches the
// button.
template <typename I>
Node* EventSystem::FindHandler(Node* start) {
    for (Node* n = start; n; n = n->Parent())
        for (auto& c : n->Components())
            if (c->IsActiveAndEnabled() && !c->IsDestroying() && dynamic_cast<I*>(c.get())) return n;
    return nullptr;
}

template <typename I, typename F>
void EventSystem::Execute(Node* target, F&& call) {
    if (!target) return;
    // Handlers are gathered before the first call because a call may change the component list.
    // Weak references let the loop skip one destroyed by an earlier handler.
    std::vector<Weak<Component>> handlers;
    for (auto& c : target->Components())
        if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) handlers.emplace_back(c.get());
    for (auto& w : handlers) {
        Component* c = w.Get();
        if (!c) continue;
        GuardedCall([&] { return std::string("pointer handler on ") + target->Path(); },
                    [&] { call(*dynamic_cast<I*>(c)); });
    }
}

void EventSystem::EndTwoPointers() {
    Node* n = twoPointer_.Get();
    twoPointer_.Reset();
    TwoPointerEventData two{data_.position, second_};
    if (n) Execute<ITwoPointerHandler>(n, [&](ITwoPointerHandler& h) { h.OnTwoPointerEnd(two); });
}

void EventSystem::ProcessSecond(int action, Vec2 world) {
    second_ = world;
    TwoPointerEventData two{data_.position, second_};
    if (action == 0) {
        if (!down_ || twoPointer_) return;  // no first finger, or a third finger: nothing
        Node* handler = FindHandler<ITwoPointerHandler>(rawPress_.Get());
        if (!handler) return;
        twoPointer_ = handler;
        data_.eligibleForClick = false;
        Execute<ITwoPointerHandler>(handler, [&](ITwoPointerHandler& h) { h.OnTwoPointerBegin(two); });
        return;
    }
    if (!twoPointer_) return;
    if (action == 1) {
        if (Node* n = twoPointer_.Get())
            Execute<ITwoPointerHandler>(n, [&](ITwoPointerHandler& h) { h.OnTwoPointerMove(two); });
        return;
    }
    EndTwoPointers();
}

void EventSystem::Process(int action, Vec2 world, const std::vector<DrawEntry>& entries) {
    data_.delta = world - data_.position;
    data_.position = world;
    Node* over = Raycast(world, entries);
    data_.pointerCurrentRaycast = over;

    if (action == 0) {
        if (down_) Process(2, world, entries);  // a lost release: finish the old press first
        down_ = true;
        data_.delta = {};
        data_.pressPosition = world;
        data_.eligibleForClick = true;
        data_.dragging = false;
        data_.useDragThreshold = true;
        Node* pressed = FindHandler<IPointerDownHandler>(over);
        if (pressed) {
            Weak<Node> w(pressed);
            data_.pointerPress = pressed;
            Execute<IPointerDownHandler>(pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
            pressed = w.Get();
        }
        if (!pressed) pressed = FindHandler<IPointerClickHandler>(over);
        press_ = pressed;
        rawPress_ = over;
        data_.pointerPress = pressed;
        Node* drag = FindHandler<IDragHandler>(over);
        drag_ = drag;
        data_.pointerDrag = drag;
        if (drag)
            Execute<IInitializePotentialDragHandler>(
                drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data_); });
        // A press elsewhere ends the editing of the field that has the keyboard; left editing, the
        // field would ignore the next click on it and never get the keyboard back.
        if (Node* sel = selected.Get(); sel && sel != pressed) {
            selected.Reset();
            if (auto* field = sel->GetComponent<InputField>()) field->DeactivateInputField();
        }
        return;
    }

    if (!down_) return;
    data_.pointerPress = press_.Get();
    data_.pointerDrag = drag_.Get();

    if (action == 1 && twoPointer_) {
        // Both fingers on one object: the gesture has it, no drag begins.
        TwoPointerEventData two{data_.position, second_};
        if (Node* n = twoPointer_.Get())
            Execute<ITwoPointerHandler>(n, [&](ITwoPointerHandler& h) { h.OnTwoPointerMove(two); });
        return;
    }
    if (action == 1) {
        Node* drag = drag_.Get();
        if (!drag) return;
        if (!data_.dragging) {
            const float moved = (world - data_.pressPosition).Length();
            if (data_.useDragThreshold && moved < dragThreshold) return;
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
            data_.dragging = true;
        }
        // Dragging something else than what was pressed takes the gesture away from the press.
        if (Node* pressed = press_.Get(); pressed && pressed != drag_.Get()) {
            Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
            data_.eligibleForClick = false;
            press_.Reset();
            data_.pointerPress = nullptr;
        }
        if (Node* d = drag_.Get()) Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data_); });
        return;
    }

    // Release.
    if (twoPointer_) EndTwoPointers();
    down_ = false;
    Node* pressed = press_.Get();
    if (pressed) Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    Node* clickHandler = FindHandler<IPointerClickHandler>(over);
    if (pressed && pressed == clickHandler && data_.eligibleForClick)
        Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
    if (Node* d = drag_.Get(); d && data_.dragging)
        Execute<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data_); });
    data_.dragging = false;
    press_.Reset();
    drag_.Reset();
    data_.pointerPress = nullptr;
    data_.pointerDrag = nullptr;
}

}  // namespace engine
