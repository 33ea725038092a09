#pragma once
// The registry through which the dress screen, the selection rules, the composed character and the
// hair editor reach each other: pages and tabs, every cell, the locked cells, the layer object that
// shows each worn item, and the selection itself (category -> slot -> cell of the worn item).
// One per opening of the dress screen: the screen discards it when it goes, and so does the launch
// component before a scene reload.
#include <map>
#include <memory>

#include "core/SingleTon.h"
#include "data/GameEnums.h"
#include "dress/DressHorizontalItem.h"
#include "dress/DressVerticalItem.h"

class DressItem;
class RoleItem;

class DressData : public SingleTon<DressData> {
public:
    using DressItemPtr = std::shared_ptr<DressItem>;

    std::map<BigEquipType, std::shared_ptr<DressVerticalItem>>& DressVerticalGroup();
    std::map<BigEquipType, std::shared_ptr<DressHorizontalItem>>& DressHorizontal();
    BigEquipType currentOpenGroup = BigEquipType::Body;
    // The selection: per category, the cell of the worn item under its slot (SmallEquipType).
    std::map<BigEquipType, std::map<int, DressItemPtr>>& DressThumbItemDict();
    // The layer object showing each worn item, by item id. Layer objects remove their own entry.
    std::map<int, RoleItem*>& RoleItemDict();
    // Every cell of the screen, one per dress row, by item id.
    std::map<int, DressItemPtr>& DressAllGridItem();
    // Cells of rows that start locked behind a rewarded advert, unlocked since or not.
    std::map<int, DressItemPtr> DressAllLockItem;

    // The cell of item `id`; throws naming the id when the screen has no such cell.
    DressItem& GridItem(int id);

private:
    std::unique_ptr<std::map<BigEquipType, std::shared_ptr<DressVerticalItem>>> dressVerticalGroup;
    std::unique_ptr<std::map<BigEquipType, std::shared_ptr<DressHorizontalItem>>> dressHorizontal;
    std::unique_ptr<std::map<BigEquipType, std::map<int, DressItemPtr>>> dressItemDict;
    std::unique_ptr<std::map<int, RoleItem*>> roleItemDict;
    std::unique_ptr<std::map<int, DressItemPtr>> dressAllGridItem;
};
