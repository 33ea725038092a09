/*
 * Makes the registry's maps on first use and finds cells by item id. Callers get references to the
 * live maps, so a change made through one is seen by the others until the registry is discarded.
 */
#include "dress/DressData.h"

#include <stdexcept>
#include <string>

#include "dress/DressItem.h"

namespace {
template <typename T>
T& Lazy(std::unique_ptr<T>& slot) {
    if (!slot) slot = std::make_unique<T>();
    return *slot;
}
}  // namespace

std::map<BigEquipType, std::shared_ptr<DressVerticalItem>>& DressData::DressVerticalGroup() {
    return Lazy(dressVerticalGroup);
}
std::map<BigEquipType, std::shared_ptr<DressHorizontalItem>>& DressData::DressHorizontal() {
    return Lazy(dressHorizontal);
}
std::map<BigEquipType, std::map<int, DressData::DressItemPtr>>& DressData::DressThumbItemDict() {
    return Lazy(dressItemDict);
}
std::map<int, RoleItem*>& DressData::RoleItemDict() {
    return Lazy(roleItemDict);
}
std::map<int, DressData::DressItemPtr>& DressData::DressAllGridItem() {
    return Lazy(dressAllGridItem);
}

// A null entry counts as missing. Callers that can carry on without the cell search
// DressAllGridItem themselves.
DressItem& DressData::GridItem(int id) {
    auto& cells = DressAllGridItem();
    auto it = cells.find(id);
    if (it == cells.end() || !it->second)
        throw std::out_of_range("the dress screen has no cell for item " + std::to_string(id));
    return *it->second;
}
