#include "engine/HitAreas.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Node.h"
#include "engine/Selectable.h"

namespace engine {
namespace {
const DrawEntry* OwnEntry(const Node* n, const std::vector<DrawEntry>& entries) {
    for (const DrawEntry& e : entries)
        if (e.graphic->node() == n && e.graphic->raycastTarget() && e.graphic->enabled()) return &e;
    return nullptr;
}

const DrawEntry* TopmostAt(Vec2 p, const std::vector<DrawEntry>& entries) {
    for (size_t i = entries.size(); i-- > 0;) {
        const DrawEntry& e = entries[i];
        if (!e.blocksRaycasts || !e.graphic->raycastTarget() || !e.graphic->enabled()) continue;
        if (e.clip && !e.clip->Contains(p)) continue;
        if (e.graphic->HitTest(e, p)) return &e;
    }
    return nullptr;
}

Rect Union(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
}

}  // namespace

std::vector<HitArea> MeasureHitAreas(Node& root, const std::vector<DrawEntry>& entries, float needed,
                                     const Rect& screen) {
    std::vector<Selectable*> controls;
    root.GetComponentsInChildren<Selectable>(controls, false);
    std::vector<HitArea> out;
    for (Selectable* control : controls) {
        Node* node = control->node();
        if (!control->enabled() || node->IsDestroying()) continue;
        if (!node->ActiveInHierarchy()) continue;
        // What it draws that takes taps: its own graphic, or else those of its parts (a tab whose
        // own picture is its highlight, off while another tab is open).
        const DrawEntry* own = OwnEntry(node, entries);
        Rect parts;
        bool anyPart = false, anyDrawn = false;
        for (const DrawEntry& e : entries) {
            if (!EventSystem::IsWithin(e.graphic->node(), node)) continue;
            if (e.blocksRaycasts && e.alpha > 0) anyDrawn = true;
            if (own || !e.blocksRaycasts || !e.graphic->raycastTarget() || !e.graphic->enabled()) continue;
            if (EventSystem::TapTaker(e.graphic->node()) != node) continue;
            const Rect r = e.WorldRect();
            parts = anyPart ? Union(parts, r) : r;
            if (!anyPart) own = &e;
            anyPart = true;
        }
        // Hidden (a closed window's group lets taps through), or part of a bigger object that
        // takes its taps (a chat bubble's text).
        if (!own && (!anyDrawn || EventSystem::TapTaker(node->Parent()))) continue;
        if (!own) {
            HitArea a;
            a.path = node->Path();
            a.fault = "draws nothing that takes taps";
            out.push_back(a);
            continue;
        }
        if (!own->blocksRaycasts || own->alpha <= 0 || !GroupsAllowInteraction(node)) continue;
        const Rect drawn = anyPart ? parts : own->WorldRect();
        const Vec2 c = drawn.Center();
        if (!screen.Contains(c) || (own->clip && !own->clip->Contains(c))) continue;
        // Behind something drawn over its centre (a window): not tappable now.
        if (EventSystem::TapTaker(EventSystem::Raycast(c, entries)) != node) {
            const DrawEntry* top = TopmostAt(c, entries);
            if (top && !EventSystem::IsWithin(top->graphic->node(), node)) continue;
        }
        HitArea a;
        a.path = node->Path();
        a.drawn = drawn;
        auto reaches = [&](Vec2 p) {
            return EventSystem::TapTaker(EventSystem::Raycast(p, entries)) == node;
        };
        // Reach along the centre lines, for the report.
        const float step = 1, half = needed / 2 + 2 * step;
        float extent[4] = {0, 0, 0, 0};
        const Vec2 dirs[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        // Past the screen's edge, or a scrolling list's, no finger taps: the reach counts as full.
        auto tappable = [&](Vec2 p) { return screen.Contains(p) && (!own->clip || own->clip->Contains(p)); };
        for (int d = 0; d < 4; ++d)
            for (float t = step; t <= half; t += step) {
                const Vec2 p = c + dirs[d] * t;
                if (tappable(p) && !reaches(p)) break;
                extent[d] = t;
            }
        a.width = extent[0] + extent[1];
        a.height = extent[2] + extent[3];
        // Each direction's reach is known to the step: two steps of slack over the whole width.
        if (a.width < needed - 2 * step || a.height < needed - 2 * step) {
            std::ostringstream why;
            why << "taps reach it over " << std::lround(a.width) << " x " << std::lround(a.height)
                << ", less than " << std::lround(needed);
            a.fault = why.str();
        }
        // Every tap in the square goes to the control, or to a neighbour it landed on or nearer to.
        Rect square{c.x - needed / 2 + 1, c.y - needed / 2 + 1, needed - 2, needed - 2};
        square = Rect::Intersect(square, screen);
        if (own->clip) square = Rect::Intersect(square, *own->clip);
        constexpr int kSamples = 9;
        for (int iy = 0; iy < kSamples && a.fault.empty(); ++iy)
            for (int ix = 0; ix < kSamples && a.fault.empty(); ++ix) {
                const Vec2 p{square.x + square.width * ix / (kSamples - 1),
                             square.y + square.height * iy / (kSamples - 1)};
                Node* taker = EventSystem::TapTaker(EventSystem::Raycast(p, entries));
                if (taker == node) continue;
                if (taker) {
                    const DrawEntry* theirs = OwnEntry(taker, entries);
                    const Rect r = theirs ? theirs->WorldRect() : Rect{p.x, p.y, 0, 0};
                    if (r.DistanceTo(p) <= drawn.DistanceTo(p)) continue;
                }
                std::ostringstream why;
                why << "a tap " << std::lround(p.x - c.x) << "," << std::lround(c.y - p.y)
                    << " from its centre reaches " << (taker ? taker->Path() : std::string("nothing"));
                a.fault = why.str();
            }
        out.push_back(a);
    }
    return out;
}

}  // namespace engine
