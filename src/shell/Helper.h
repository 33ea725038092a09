#pragma once
// Small UI helpers shared by every screen.
namespace engine {
class CanvasGroup;
class Node;
struct Vec2;
}  // namespace engine

class Helper {
public:
    // The one way UI groups are shown and hidden: a hidden group is see-through and lets touches
    // pass; a shown one is opaque and takes them.
    static void SetActive(engine::CanvasGroup* group, bool isShow);

    // Sizes a full-screen picture of `contentSize` so it covers its parent without distortion,
    // centred; what sticks out on the long side is cut off by the screen edge. Returns whether the
    // size changed.
    static bool Envelope(engine::Node* node, engine::Vec2 contentSize);

    // The loading screens' gentle bob: `node` rises by `height` over `seconds` and sinks back, for
    // ever, after `delay`. BobInTurn bobs every child of `row` so, each `stagger` seconds after the
    // one before (the loading dots).
    static void Bob(engine::Node* node, float height, float seconds, float delay);
    static void BobInTurn(engine::Node* row, float height, float seconds, float stagger);

    // Traditional Chinese writes the title 衣櫥, not the Simplified 衣橱: the Chinese title node
    // `cnTitle` gets its own art for it. Other languages keep the node as authored.
    static void UseTitleArtFor(int language, engine::Node* cnTitle);
};
