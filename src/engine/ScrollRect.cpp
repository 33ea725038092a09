/*
 * Moves a content node inside a viewport by rewriting its anchored position, first from drags,
 * then from a decaying fling. OnBeginDrag records where content and pointer start, OnDrag places
 * the content relative to that, and Update samples velocity_ while dragging_ is set. Once
 * OnEndDrag clears the flag, Update coasts on the same velocity_. Both edge styles measure against
 * Overflow: elastic content may pass an end and is eased back, other content is cut off by Clamp.
 */
#include "engine/ScrollRect.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Node.h"

namespace engine {

// Content 1000 tall in a view 600 tall gives 400. Content smaller than the view gives 0, which
// leaves the start as its only resting place.
Vec2 ScrollRect::Overflow() const {
    Node* c = content.Get();
    Node* v = viewport.Get() ? viewport.Get() : node();
    if (!c) return {};
    const Vec2 cs = c->Size(), vs = v->Size();
    return {std::max(0.f, cs.x - vs.x), std::max(0.f, cs.y - vs.y)};
}

void ScrollRect::Clamp() {
    Node* c = content.Get();
    if (!c) return;
    // Content anchored at the top left of the viewport: x runs 0 .. -overflow, y 0 .. +overflow.
    const Vec2 o = Overflow();
    Vec2 p = c->anchoredPosition();
    p.x = horizontal ? std::clamp(p.x, -o.x, 0.f) : p.x;
    p.y = vertical ? std::clamp(p.y, 0.f, o.y) : p.y;
    c->SetAnchoredPosition(p);
}

// Signed, so that p minus the result is the nearest end: with an overflow of 400, y = 430 gives 30
// and y = -30 gives -30.
Vec2 ScrollRect::OutOfBounds(Vec2 p) const {
    const Vec2 o = Overflow();
    Vec2 out{};
    if (horizontal) out.x = p.x > 0 ? p.x : (p.x < -o.x ? p.x + o.x : 0);
    if (vertical) out.y = p.y < 0 ? p.y : (p.y > o.y ? p.y - o.y : 0);
    return out;
}

namespace {
// The finger's pull past an end, as it shows: less and less of it, never more than the view.
float Rubber(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // In a view of 600, a pull of 600 shows as (1 - 1 / 1.55) * 600, about 213.
    return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}
}  // namespace

Vec2 ScrollRect::normalizedPosition() const {
    Node* c = content.Get();
    if (!c) return {};
    const Vec2 o = Overflow(), p = c->anchoredPosition();
    return {o.x > 0 ? -p.x / o.x : 0, o.y > 0 ? p.y / o.y : 0};
}

void ScrollRect::SetNormalizedPosition(Vec2 n) {
    Node* c = content.Get();
    if (!c) return;
    const Vec2 o = Overflow();
    Vec2 p = c->anchoredPosition();
    if (horizontal) p.x = -Clamp01(n.x) * o.x;
    if (vertical) p.y = Clamp01(n.y) * o.y;
    c->SetAnchoredPosition(p);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    Node* c = content.Get();
    if (!c) return;
    dragging_ = true;
    velocity_ = {};
    startContent_ = c->anchoredPosition();
    startPointer_ = node()->InverseTransformPoint(e.position);
    // Without this the first velocity sample in Update would measure from wherever the previous
    // drag left off.
    lastPos_ = startContent_;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    Node* c = content.Get();
    if (!c || !dragging_) return;
    const Vec2 delta = node()->InverseTransformPoint(e.position) - startPointer_;
    // Built from the start of the drag, not the position now shown, so resistance from one event
    // does not compound in the next.
    Vec2 p = startContent_;
    if (horizontal) p.x += delta.x;
    if (vertical) p.y += delta.y;
    if (!elastic) {
        c->SetAnchoredPosition(p);
        Clamp();
        return;
    }
    const Vec2 out = OutOfBounds(p);
    const Node* v = viewport.Get() ? viewport.Get() : node();
    const Vec2 vs = v->Size();
    if (out.x != 0) p.x = p.x - out.x + Rubber(out.x, vs.x);
    if (out.y != 0) p.y = p.y - out.y + Rubber(out.y, vs.y);
    c->SetAnchoredPosition(p);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::Update() {
    Node* c = content.Get();
    Engine* engine = Engine::Current();
    if (!c || !engine) return;
    const float dt = engine->Clock().unscaledDeltaTime();
    if (dragging_) {
        // Track the velocity of the content while the finger moves it.
        if (dt > 0) {
            const Vec2 v = (c->anchoredPosition() - lastPos_) / dt;
            // A running average: at dt = 1/60 a new sample weighs about 0.17, from 0.1 s up it
            // replaces the old value. A finger held still before release drains the fling.
            velocity_ = Vec2::Lerp(velocity_, v, std::min(1.f, dt * 10));
        }
        lastPos_ = c->anchoredPosition();
        return;
    }
    if (elastic && dt > 0) {
        Vec2 p = c->anchoredPosition();
        Vec2 out = OutOfBounds(p);
        // Coast while inside; past an end the spring takes over from the fling.
        if (out.x != 0) velocity_.x = 0;
        if (out.y != 0) velocity_.y = 0;
        if (velocity_.Length() > 1.f) {
            // The power of dt makes the slowdown independent of frame rate: two half-length frames
            // multiply to the same factor as one.
            velocity_ = velocity_ * std::pow(decelerationRate, dt);
            if (horizontal) p.x += velocity_.x * dt;
            if (vertical) p.y += velocity_.y * dt;
        } else {
            velocity_ = {};
        }
        out = OutOfBounds(p);
        // The share of the overshoot removed this frame: elasticity 0.1 and dt 1/60 give 1 -
        // exp(-0.5), about 0.39. The 0.01 floor prevents a division by zero.
        const float k = 1 - std::exp(-dt * 3 / std::max(0.01f, elasticity));
        p = p - out * k;
        // Close enough: settle exactly on the end.
        const Vec2 left = OutOfBounds(p);
        if (std::abs(left.x) < 0.5f) p.x -= left.x;
        if (std::abs(left.y) < 0.5f) p.y -= left.y;
        if (!(p == c->anchoredPosition())) c->SetAnchoredPosition(p);
        return;
    }
    if (velocity_.Length() > 1.f && dt > 0) {
        velocity_ = velocity_ * std::pow(decelerationRate, dt);
        Vec2 p = c->anchoredPosition();
        if (horizontal) p.x += velocity_.x * dt;
        if (vertical) p.y += velocity_.y * dt;
        c->SetAnchoredPosition(p);
        // Read back so that the comparison below sees only what Clamp changed. Hitting an end on
        // one axis stops both.
        const Vec2 before = c->anchoredPosition();
        Clamp();
        if (!(c->anchoredPosition() == before)) velocity_ = {};
    } else {
        velocity_ = {};
        // Runs on idle frames too, which brings the content back in range after it or the viewport
        // changes size.
        Clamp();
    }
}

void ScrollRect::Configure(const nlohmann::json& s) {
    Behaviour::Configure(s);
    horizontal = s.value("horizontal", horizontal);
    vertical = s.value("vertical", vertical);
    elastic = s.value("elastic", elastic);
    elasticity = s.value("elasticity", elasticity);
}

void ScrollRect::Resolve(const nlohmann::json& s) {
    if (auto it = s.find("content"); it != s.end()) content = node()->Find(it->get<std::string>());
    if (auto it = s.find("viewport"); it != s.end()) viewport = node()->Find(it->get<std::string>());
}

}  // namespace engine
