#pragma once
// One category page of the dress screen: its node, the parent of its cells and its group.
namespace engine {
class Node;
class CanvasGroup;
}  // namespace engine

class DressVerticalItem {
public:
    engine::Node* transform = nullptr;
    engine::Node* CreateTransform = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;
};
