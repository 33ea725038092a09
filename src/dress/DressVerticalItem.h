#pragma once
// One category page of the dress screen: its node, the parent of its cells and its group.
#include "data/GameEnums.h"

namespace engine {
class Node;
class CanvasGroup;
}  // namespace engine

class DressVerticalItem {
public:
    DressVerticalItem() = default;
    // Keeps the page's parts; the screen registers it.
    DressVerticalItem(engine::Node* node, BigEquipType bigEquipType);

    engine::Node* transform = nullptr;
    engine::Node* CreateTransform = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;

    void SetCanvasActive(bool active);
};
