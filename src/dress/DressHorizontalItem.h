#pragma once
// One category tab of the dress screen; its own picture is its highlight.
#include "data/GameEnums.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

class DressHorizontalItem {
public:
    DressHorizontalItem() = default;
    // Wires the tab's button and shows the category's icon; the screen registers it.
    DressHorizontalItem(engine::Node* node, BigEquipType bigEquipType);

    BigEquipType bigEquipType = BigEquipType::Body;
    engine::Image* bg = nullptr;
    engine::Node* transform = nullptr;

    void OnClickItem();
    void SetBGActive(bool isActive);
};
