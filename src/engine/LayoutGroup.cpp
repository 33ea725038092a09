/*
 * Positions a node's active children in sibling order and can resize the node to fit them. Each
 * Apply collects the children, places them one by one through PlaceTopLeft while tracking the
 * extent used, then passes that extent to FitSize if fitContent is set. Configure fills in the
 * settings that Apply reads. Offsets run down from the top edge, while local y runs up.
 */
#include "engine/LayoutGroup.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/TemplateJson.h"

namespace engine {
namespace {
std::vector<Node*> ActiveChildren(Node* n) {
    std::vector<Node*> out;
    // Tests the child's own flag, so the result does not depend on whether the parent is shown.
    for (auto& c : n->Children())
        if (c->ActiveSelf() && !c->IsDestroying()) out.push_back(c.get());
    return out;
}

// Places `child` so its top-left corner sits at (x, -y) from the parent's top-left corner.
void PlaceTopLeft(Node* parent, Node* child, float x, float y) {
    const Rect pr = parent->LocalRect();
    const Vec2 size = child->Size();
    const Vec2 s = child->localScale();
    // Distance from the child's top-left corner to its pivot, after scaling: 100 wide at scale 0.5
    // with pivot x 0.5 gives 25.
    const Vec2 pivotOffset{child->pivot().x * size.x * s.x, (1 - child->pivot().y) * size.y * s.y};
    child->SetLocalPosition({pr.x + x + pivotOffset.x, pr.yMax() - y - pivotOffset.y});
}

// An axis whose flag is false keeps its size, and its argument is ignored.
void FitSize(Node* n, float width, float height, bool fitW, bool fitH) {
    Vec2 size = n->Size();
    if (fitW) size.x = width;
    if (fitH) size.y = height;
    // Keep the top-left corner where it is while the size changes.
    const Vec2 oldSize = n->Size();
    n->SetSize(size);
    const Vec2 d = size - oldSize;
    Vec2 p = n->anchoredPosition();
    p.x += d.x * n->pivot().x;
    // Growing from 100 to 160 high with pivot y 0.5 lowers the pivot by 30, so the top edge stays
    // put.
    p.y -= d.y * (1 - n->pivot().y);
    n->SetAnchoredPosition(p);
}
}  // namespace

void LayoutGroup::Configure(const nlohmann::json& s) {
    Component::Configure(s);
    spacing = s.value("spacing", spacing);
    fitContent = s.value("fitContent", fitContent);
    if (auto it = s.find("padding"); it != s.end()) {
        if (it->is_number()) {
            float p = it->get<float>();
            padding = {p, p, p, p};
        } else {
            // Array order is left, right, top, bottom.
            padding = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                       (*it)[3].get<float>()};
        }
    }
}

void HorizontalLayoutGroup::Apply() {
    Node* n = node();
    float x = padding.left, tallest = 0;
    const auto kids = ActiveChildren(n);
    for (Node* c : kids) {
        const Vec2 sz = Vec2::Scale(c->Size(), c->localScale());
        PlaceTopLeft(n, c, x, padding.top);
        x += sz.x + spacing;
        tallest = std::max(tallest, sz.y);
    }
    // The loop adds a gap after the last child too; with no children there is none to take back.
    if (!kids.empty()) x -= spacing;
    if (fitContent) FitSize(n, x + padding.right, padding.top + tallest + padding.bottom, true, false);
}

void VerticalLayoutGroup::Apply() {
    Node* n = node();
    float y = padding.top, widest = 0;
    const auto kids = ActiveChildren(n);
    for (Node* c : kids) {
        const Vec2 sz = Vec2::Scale(c->Size(), c->localScale());
        PlaceTopLeft(n, c, padding.left, y);
        y += sz.y + spacing;
        widest = std::max(widest, sz.x);
    }
    if (!kids.empty()) y -= spacing;
    if (fitContent) FitSize(n, padding.left + widest + padding.right, y + padding.bottom, false, true);
}

void GridLayoutGroup::Apply() {
    Node* n = node();
    const auto kids = ActiveChildren(n);
    const float inner = n->Size().x - padding.left - padding.right;
    int columns = constraintCount;
    // n columns need n cells and n - 1 gaps, hence the extra gap added to the width: inner 430,
    // cells 100, gaps 10 give 440 / 110 = 4.
    if (columns <= 0)
        columns =
            std::max(1, static_cast<int>(std::floor((inner + cellSpacing.x) / (cellSize.x + cellSpacing.x))));
    float left = padding.left;
    if (centerColumns) {
        const float used = columns * cellSize.x + (columns - 1) * cellSpacing.x;
        // Columns wider than the node start at the left padding and overflow right.
        left += std::max(0.f, (inner - used) / 2);
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        // Resize first: PlaceTopLeft reads the child's size.
        kids[i]->SetSize(cellSize);
        PlaceTopLeft(n, kids[i], left + col * (cellSize.x + cellSpacing.x),
                     padding.top + row * (cellSize.y + cellSpacing.y));
    }
    // Rounds up: 7 children in 3 columns take 3 rows.
    const int rows = kids.empty() ? 0 : (static_cast<int>(kids.size()) + columns - 1) / columns;
    if (fitContent)
        FitSize(n, 0,
                padding.top + rows * cellSize.y + std::max(0, rows - 1) * cellSpacing.y + padding.bottom,
                false, true);
}

void GridLayoutGroup::Configure(const nlohmann::json& s) {
    LayoutGroup::Configure(s);
    if (auto it = s.find("cellSize"); it != s.end()) cellSize = json_read::Vec2Value(*it);
    if (auto it = s.find("cellSpacing"); it != s.end()) cellSpacing = json_read::Vec2Value(*it);
    constraintCount = s.value("constraintCount", constraintCount);
    centerColumns = s.value("centerColumns", centerColumns);
}

}  // namespace engine
