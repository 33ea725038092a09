/*
 * Reads loosely typed window arguments and picks a thumbnail from them. Thumbnail puts all three
 * through AsInt, and the third decides between the loader's room and dress functions.
 */
#include "book/RewardArgs.h"

#include <stdexcept>

#include "assets/LoaderManager.h"
#include "data/GameEnums.h"

int RewardArgs::AsInt(const std::any& value) {
    // The pointer form of any_cast gives null on a mismatch, so the types can be tried in turn;
    // another type, even long or bool, reaches the throw.
    if (auto* i = std::any_cast<int>(&value)) return *i;
    if (auto* d = std::any_cast<BigEquipType>(&value)) return static_cast<int>(*d);
    if (auto* r = std::any_cast<RoomMoveType>(&value)) return static_cast<int>(*r);
    throw std::invalid_argument("a window argument is not a number");
}

SpritePtr RewardArgs::Thumbnail(const std::any& category, const std::any& id, const std::any& isRoom) {
    ILoader* loader = LoaderManager::Instance().loader.get();
    if (!loader) throw std::runtime_error("no loader installed for a window's thumbnail");
    const int c = AsInt(category), item = AsInt(id);
    if (AsInt(isRoom) != 0) return loader->LoadRoomThumbSprite(static_cast<RoomMoveType>(c), item);
    return loader->LoadDressThumbSprite(static_cast<BigEquipType>(c), item);
}
