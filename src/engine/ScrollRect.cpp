#include "engine/ScrollRect.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Node.h"

namespace engine {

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
    lastPos_ = startContent_;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    Node* c = content.Get();
    if (!c || !dragging_) return;
    const Vec2 delta = node()->InverseTransformPoint(e.position) - startPointer_;
    Vec2 p = startContent_;
    if (horizontal) p.x += delta.x;
    if (vertical) p.y += delta.y;
    c->SetAnchoredPosition(p);
    Clamp();
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::Update() {
    Node* c = content.Get();
    Engine* engine = Engine::Current();
    if (!c || !engine) return;
    const float dt = engine->Clock().unscaledDeltaTime();
    if (dragging_) {
        // Track the velocity of the content while the finger moves it.
        if (dt > 0) {
            const Vec2 v = (c->anchoredPosition() - lastPos_) / dt;
            velocity_ = Vec2::Lerp(velocity_, v, std::min(1.f, dt * 10));
        }
        lastPos_ = c->anchoredPosition();
        return;
    }
    if (velocity_.Length() > 1.f && dt > 0) {
        velocity_ = velocity_ * std::pow(decelerationRate, dt);
        Vec2 p = c->anchoredPosition();
        if (horizontal) p.x += velocity_.x * dt;
        if (vertical) p.y += velocity_.y * dt;
        c->SetAnchoredPosition(p);
        const Vec2 before = c->anchoredPosition();
        Clamp();
        if (!(c->anchoredPosition() == before)) velocity_ = {};
    } else {
        velocity_ = {};
        Clamp();
    }
}

void ScrollRect::Configure(const nlohmann::json& s) {
    Behaviour::Configure(s);
    horizontal = s.value("horizontal", horizontal);
    vertical = s.value("vertical", vertical);
}

void ScrollRect::Resolve(const nlohmann::json& s) {
    if (auto it = s.find("content"); it != s.end()) content = node()->Find(it->get<std::string>());
    if (auto it = s.find("viewport"); it != s.end()) viewport = node()->Find(it->get<std::string>());
}

}  // namespace engine
