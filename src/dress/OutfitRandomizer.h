#pragma once
// Picks a random outfit from the items the player may wear: each category not locked is kept or
// changed at random, changed categories get one item or (except the body, the front hair and the
// face) nothing, and no pick takes a slot from a category that stays as it is. An unlocked
// category that must be worn and is empty always gets an item.
#include <functional>
#include <set>

#include "data/GameEnums.h"
#include "dress/OutfitHistory.h"

class OutfitRandomizer {
public:
    // `wearable(id)` tells whether the player may wear item `id` (not behind an advert);
    // `roll(n)` gives a whole number in [0, n).
    static Outfit Pick(const Outfit& current, const std::set<BigEquipType>& locked,
                       const std::function<bool(int)>& wearable, const std::function<int(int)>& roll);
    // Categories a random outfit never leaves empty: the body, the front hair, eyes, brows, mouth.
    static bool AlwaysWorn(BigEquipType category);
};
