/*
 * Builds a random outfit in two passes over the dress categories. The first pass decides what
 * stays, copying those items with their colours and noting the slots they fill; the second draws
 * an item for each remaining category, avoiding noted slots. All chance comes from the caller's
 * roll, so the same inputs and rolls give the same outfit.
 */
#include "dress/OutfitRandomizer.h"

#include <map>
#include <vector>

#include "data/CommonData.h"
#include "dress/DressRole.h"

bool OutfitRandomizer::AlwaysWorn(BigEquipType category) {
    switch (category) {
        case BigEquipType::Body:
        case BigEquipType::FrontHair:
        case BigEquipType::Eye:
        case BigEquipType::Brow:
        case BigEquipType::Mouth:
            return true;
        default:
            return false;
    }
}

Outfit OutfitRandomizer::Pick(const Outfit& current, const std::set<BigEquipType>& locked,
                              const std::function<bool(int)>& wearable, const std::function<int(int)>& roll) {
    auto& common = CommonData::Instance();
    const auto& rows = common.DressTableData();
    auto slotOf = [&](int id) { return static_cast<int>(rows.at(id).SmallEquipType); };

    std::vector<BigEquipType> changing;
    Outfit next;
    next.hair = current.hair;
    std::map<int, BigEquipType> takenSlots;
    for (const auto& [key, path] : common.DressPath) {
        const auto category = static_cast<BigEquipType>(path.ID);
        auto worn = current.worn.find(category);
        // Hair and a face are never left out, unless the player locked them empty.
        const bool bare = worn == current.worn.end() || worn->second.empty();
        // A locked category is kept without using up a roll. Otherwise a roll of 0 keeps it,
        // unless it is bare and must be worn, in which case it changes whatever the roll says.
        const bool keep = locked.count(category) || (roll(2) == 0 && !(bare && AlwaysWorn(category)));
        if (!keep) {
            changing.push_back(category);
            continue;
        }
        if (worn == current.worn.end()) continue;
        next.worn[category] = worn->second;
        for (int id : worn->second) {
            takenSlots[slotOf(id)] = category;
            // A kept category keeps its colours.
            if (auto c = current.colors.find(id); c != current.colors.end()) next.colors.insert(*c);
        }
    }
    // Runs only after every kept category has noted its slots. Picks made here are noted too, so
    // an earlier category in the list limits the later ones.
    for (BigEquipType category : changing) {
        const int takeOff = common.DressPath.at(static_cast<int>(category)).DeleteID;
        std::vector<int> options;
        for (const auto& [id, row] : rows) {
            if (row.BigEquipTypeID != category || id == takeOff || !wearable(id)) continue;
            auto taken = takenSlots.find(row.SmallEquipType);
            if (taken != takenSlots.end() && taken->second != category) continue;
            options.push_back(id);
        }
        // Nothing on is one more choice, except for what is always worn.
        const bool mayBeEmpty = !AlwaysWorn(category);
        // With 3 options and an optional category this rolls over 4 choices: 0 to 2 pick an item
        // and 3 leaves the category out.
        const int choices = static_cast<int>(options.size()) + (mayBeEmpty ? 1 : 0);
        if (choices == 0) {
            if (auto worn = current.worn.find(category); worn != current.worn.end())
                next.worn[category] = worn->second;
            continue;
        }
        const int pick = roll(choices);
        if (pick >= static_cast<int>(options.size())) continue;
        next.worn[category] = {options[pick]};
        takenSlots[slotOf(options[pick])] = category;
        // A new item comes in its own colours or one of its palette; brows keep following the hair.
        const DressJsonObject& row = rows.at(options[pick]);
        if (row.BigEquipTypeID == BigEquipType::Brow) continue;
        const std::vector<std::string> palette = DressRole::Palette(row);
        if (palette.empty()) continue;
        // The extra value means no colour entry: with 4 palette colours, rolls 0 to 3 choose one
        // and 4 leaves the item in its own.
        const int colour = roll(static_cast<int>(palette.size()) + 1);
        if (colour < static_cast<int>(palette.size()))
            next.colors[options[pick]] = palette[static_cast<size_t>(colour)];
    }
    return next;
}
