#pragma once
// One category tab of the dress screen; its own picture is its highlight.
#include "data/GameEnums.h"

namespace engine {
class Image;
}

class DressHorizontalItem {
public:
    BigEquipType bigEquipType = BigEquipType::Body;
    engine::Image* bg = nullptr;
};
