#pragma once
// Layout groups place the active children of their node in a row, a column or a grid, in sibling
// order. With fitContent the node grows or shrinks to hold them (as a scroll view's content must).
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
public:
    Padding padding;
    float spacing = 0;
    bool fitContent = false;
    // Lays the children out now.
    virtual void Apply() = 0;
    void Configure(const nlohmann::json& settings) override;
};

// One row, left to right.
class HorizontalLayoutGroup : public LayoutGroup {
public:
    void Apply() override;
};

// One column, top to bottom.
class VerticalLayoutGroup : public LayoutGroup {
public:
    void Apply() override;
};

// Cells of one size, filling rows left to right from the top; `constraintCount` columns (0: as
// many as fit the width). With `centerColumns` the columns stand in the middle of the width left
// by the padding, so a wide screen's spare room is shared by both sides.
class GridLayoutGroup : public LayoutGroup {
public:
    Vec2 cellSize{100, 100};
    Vec2 cellSpacing{0, 0};
    int constraintCount = 0;
    bool centerColumns = false;
    void Apply() override;
    void Configure(const nlohmann::json& settings) override;
};

}  // namespace engine
