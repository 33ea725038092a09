#include "engine/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/RenderCache.h"
#include "engine/Renderer.h"
#include "engine/Selectable.h"

namespace engine {
namespace {
struct State {
    Affine world;
    float alpha = 1;
    bool blocks = true;
    bool interactable = true;
    std::optional<Rect> clip;
    RenderCache* cache = nullptr;
    float minHit = 0;  // world units, from the canvas
};

Rect WorldBounds(const Node& n, const Affine& world) {
    const Rect r = n.LocalRect();
    const Vec2 pts[4] = {world.Apply({r.x, r.y}), world.Apply({r.x, r.yMax()}),
                         world.Apply({r.xMax(), r.yMax()}), world.Apply({r.xMax(), r.y})};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void Visit(Node& n, State s, bool isCanvasRoot, std::vector<DrawEntry>& out) {
    if (!n.ActiveSelf() || n.IsDestroying()) return;
    if (!isCanvasRoot && n.GetComponent<Canvas>()) return;  // drawn on its own, in sort order
    s.world = s.world * n.LocalMatrix();
    for (auto* g : n.GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        if (g->ignoreParentGroups()) {
            s.alpha = g->alpha();
            s.blocks = g->blocksRaycasts();
            s.interactable = g->interactable();
        } else {
            s.alpha *= g->alpha();
            s.blocks = s.blocks && g->blocksRaycasts();
            s.interactable = s.interactable && g->interactable();
        }
    }
    if (auto* m = n.GetComponent<RectMask>(); m && m->enabled()) {
        const Rect b = WorldBounds(n, s.world);
        s.clip = s.clip ? Rect::Intersect(*s.clip, b) : b;
    }
    if (!s.cache)
        if (auto* cache = n.GetComponent<RenderCache>(); cache && cache->enabled() && !cache->IsDestroying())
            s.cache = cache;
    for (auto& c : n.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || g->IsDestroying()) continue;
        // A control's own graphic answers taps over at least the canvas's least hit size.
        const float minHit = s.minHit > 0 && n.GetComponent<Selectable>() ? s.minHit : 0.f;
        out.push_back(DrawEntry{g, s.world, s.alpha, s.clip, s.blocks, s.interactable, s.cache, minHit});
    }
    for (auto& child : n.Children()) Visit(*child, s, false, out);
}
}  // namespace

void CollectDrawEntries(Node& root, std::vector<DrawEntry>& out) {
    std::vector<Canvas*> canvases;
    root.GetComponentsInChildren<Canvas>(canvases, false);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    for (Canvas* c : canvases) {
        if (!c->enabled() || c->IsDestroying()) continue;
        Node* n = c->node();
        State s;
        if (Node* p = n->Parent()) s.world = p->WorldMatrix();
        // Canvas units to world units: the canvas's own scale once it is fitted to the screen.
        const Affine m = s.world * n->LocalMatrix();
        s.minHit = c->minHitSize() * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        // Groups above a canvas still fade and block it.
        for (Node* up = n->Parent(); up; up = up->Parent())
            for (auto* g : up->GetComponents<CanvasGroup>())
                if (g->enabled()) {
                    s.alpha *= g->alpha();
                    s.blocks = s.blocks && g->blocksRaycasts();
                    s.interactable = s.interactable && g->interactable();
                }
        Visit(*n, s, true, out);
    }
}

void DrawEntries(const std::vector<DrawEntry>& entries, Renderer& renderer, Color clear) {
    // A screen that opens over another usually starts with an opaque backdrop as large as the
    // screen: nothing drawn before it shows, so drawing starts there, without clearing.
    const Rect screen{0, 0, static_cast<float>(renderer.Width()), static_cast<float>(renderer.Height())};
    size_t first = entries.size();
    while (first > 0 && !entries[first - 1].graphic->CoversOpaque(entries[first - 1], screen)) --first;
    const bool covered = first > 0;
    if (covered) --first;
    renderer.Begin(clear, !covered);
    // Pictures of what is covered are still made, so it draws from them once uncovered.
    for (size_t i = 0; i < first; ++i)
        if (RenderCache* cache = entries[i].cache) {
            size_t end = i + 1;
            while (end < first && entries[end].cache == cache) ++end;
            // A subtree partly shown is drawn from where it shows, as before.
            if (end < entries.size() && entries[end].cache == cache) break;
            cache->Prepare(renderer, &entries[i], end - i);
            i = end - 1;
        }
    for (size_t i = first; i < entries.size(); ++i) {
        const DrawEntry& e = entries[i];
        if (e.cache) {
            size_t end = i + 1;
            while (end < entries.size() && entries[end].cache == e.cache) ++end;
            e.cache->Draw(renderer, &e, end - i);
            i = end - 1;
            continue;
        }
        renderer.SetClip(e.clip);
        e.graphic->Emit(renderer, e);
    }
    renderer.Flush();
}

void DrawScene(Node& root, Renderer& renderer, Color clear) {
    std::vector<DrawEntry> entries;
    CollectDrawEntries(root, entries);
    DrawEntries(entries, renderer, clear);
}

}  // namespace engine
