/*
 * Chooses a starting look from the StarterLook table, finds its hair colour and dresses the open
 * screen's character in it. Items go on through the grid cells in DressData, so those must be
 * filled before PutOn is called.
 */
#include "dress/StarterLook.h"

#include <vector>

#include "data/CommonData.h"
#include "dress/DressData.h"
#include "dress/DressItemMgr.h"
#include "dress/DressRole.h"

const StarterLookJsonObject* StarterLook::Pick(const std::function<bool(int)>& wearable,
                                               const std::function<int(int)>& roll) {
    std::vector<const StarterLookJsonObject*> looks;
    for (const auto& [id, look] : CommonData::Instance().StarterLook) {
        // An empty suit is ruled out here, since the loop below would find nothing wrong with it.
        bool ok = !look.group.suitId.empty();
        for (int item : look.group.suitId) ok = ok && wearable(item);
        // These point into the CommonData table, so the result is valid only while that table is
        // unchanged.
        if (ok) looks.push_back(&look);
    }
    if (looks.empty()) return nullptr;
    const int pick = roll(static_cast<int>(looks.size()));
    return looks.at(static_cast<size_t>(pick));
}

std::string StarterLook::HairColor(const StarterLookJsonObject& look) {
    const auto& colours = CommonData::Instance().BodyColor;
    auto row = colours.find(look.colorId);
    return row == colours.end() || row->second.type != 0 ? std::string() : row->second.colorLabel;
}

void StarterLook::PutOn(const StarterLookJsonObject& look) {
    // The colour first, so the hair is tinted from its first frame.
    if (DressRole::_instance) DressRole::_instance->HairColorID(HairColor(look));
    auto& cells = DressData::Instance().DressAllGridItem();
    // An item without a grid cell is skipped and the rest still go on.
    for (int id : look.group.suitId)
        if (auto cell = cells.find(id); cell != cells.end() && cell->second)
            DressItemMgr::Instance().CreateByData(*cell->second);
}
