#pragma once
// The opening arguments the unlock and congratulation windows share: a category, an item id and
// whether the item belongs to the room catalogue.
#include <any>

#include "assets/ILoader.h"

namespace RewardArgs {
// The thumbnail of the item the arguments name: a room thumbnail when `isRoom` is non-zero, a
// dress thumbnail otherwise. The category may come as its enum or as a plain number.
SpritePtr Thumbnail(const std::any& category, const std::any& id, const std::any& isRoom);
// A number passed as int or as either catalogue enum.
int AsInt(const std::any& value);
}  // namespace RewardArgs
