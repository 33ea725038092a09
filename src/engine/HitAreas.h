#pragma once
// Measures where taps near each control on screen end up: every control that can be seen and
// tapped now is probed over a square of the size a finger needs around its centre. A control
// falls short when a tap inside that square reaches a backdrop, or a neighbour the tap landed
// farther from; taps on a neighbour's own drawing, or nearer to it, are the neighbour's by right.
// Tests and the headless game's `hit-areas` command use it.
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Math.h"

namespace engine {

class Node;

struct HitArea {
    std::string path;
    Rect drawn;       // world units
    float width = 0;  // how far taps reach it along its centre lines, world units
    float height = 0;
    std::string fault;  // empty when every tap in the square reaches it or a nearer neighbour
};

// `needed` is the side of the square, in world units; `screen` the visible part of the world.
// Controls hidden behind a window drawn over them, scrolled out of view or off the screen are left
// out.
std::vector<HitArea> MeasureHitAreas(Node& root, const std::vector<DrawEntry>& entries, float needed,
                                     const Rect& screen);

}  // namespace engine
