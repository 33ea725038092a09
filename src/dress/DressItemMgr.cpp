#include "dress/DressItemMgr.h"

#include <stdexcept>
#include <vector>

#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"

namespace {
DressItem& TakeOffCell(BigEquipType category) {
    return DressData::Instance().GridItem(
        CommonData::Instance().DressPath.at(static_cast<int>(category)).DeleteID);
}
int SlotOf(const DressItem& cell) {
    return cell.m_table.SmallEquipType;
}
BigEquipType CategoryOf(const DressItem& cell) {
    return cell.m_table.BigEquipTypeID;
}

// The deferred step holds the registry it started with: if the dress screen closed in between, its
// cells belong to a registry that is gone and the step has nothing left to do.
bool SameRegistry(const std::weak_ptr<DressData>& held) {
    // Comparing the pointers also rejects the registry of a screen opened again in the meantime.
    return DressData::HasInstance() && DressData::InstancePtr() == held.lock();
}
}  // namespace

void DressItemMgr::OnClickDressItem(DressItem& c) {
    dressItem = c.shared_from_this();
    const BigEquipType category = CategoryOf(c);
    const int slot = SlotOf(c);
    // A take-off cell empties its category at once and starts no deferred step. A body cell goes
    // on below even if its id equals DeleteID.
    if (c.m_table.ID == CommonData::Instance().DressPath.at(static_cast<int>(category)).DeleteID &&
        category != BigEquipType::Body) {
        ClearByType(category);
        return;
    }
    auto& selection = DressData::Instance().DressThumbItemDict();
    for (auto& [other, slots] : selection) {
        if (other == category) continue;
        auto worn = slots.find(slot);
        if (worn == slots.end()) continue;
        // Copies the pointer, so the cell can still be called after its map entry is erased.
        auto cell = worn->second;
        slots.erase(worn);
        cell->OnDisSelect();
    }
    engine::Behaviour* host = RoutineHost::Get();
    if (!host) throw std::runtime_error("no launch component to run the click's deferred step on");
    waitClear_ = host->StartRoutine(WaitClear());
}

engine::Routine DressItemMgr::WaitClear() {
    co_await engine::EndOfFrame();
    if (!DressData::HasInstance()) co_return;
    std::weak_ptr<DressData> registry = DressData::InstancePtr();
    // Read through the singleton, not this object: the step outlives nothing it does not hold.
    std::shared_ptr<DressItem> d = DressItemMgr::Instance().dressItem;
    if (!d) co_return;
    {
        auto& cells = DressData::Instance().DressAllGridItem();
        auto own = cells.find(d->m_table.ID);
        if (own == cells.end() || own->second != d) co_return;
    }
    const BigEquipType category = CategoryOf(*d);
    const int slot = SlotOf(*d);
    auto& selection = DressData::Instance().DressThumbItemDict();
    DressItem& takeOff = TakeOffCell(category);
    // A take-off click did all its work in its own frame. When it came after another click of the
    // same frame, that click's step finds it here and must not put the take-off row on.
    if (&takeOff == d.get() && category != BigEquipType::Body) co_return;

    auto mine = selection.find(category);
    if (mine == selection.end()) {
        selection[category][slot] = d;
        d->OnSelect();
        if (category != BigEquipType::Body) takeOff.DeleteID(false);
        co_return;
    }
    auto worn = mine->second.find(slot);
    if (worn == mine->second.end()) {
        mine->second[slot] = d;
        d->OnSelect();
        takeOff.DeleteID(false);
        co_return;
    }
    std::shared_ptr<DressItem> old = worn->second;
    if (old->m_table.ID == d->m_table.ID) {
        if (category == BigEquipType::Body) co_return;
        old->OnDisSelect();
        co_await engine::NextFrame();
        if (!SameRegistry(registry)) co_return;
        auto& slots = DressData::Instance().DressThumbItemDict()[category];
        // Only our own entry: a click of the next frame may have put something else there.
        if (auto still = slots.find(slot); still != slots.end() && still->second == old) slots.erase(still);
        if (slots.empty()) TakeOffCell(category).DeleteID(true);
        co_return;
    }
    old->OnDisSelect();
    mine->second.erase(worn);
    // The old layer object goes at the end of this step; the new item gets a layer object of its own
    // next frame.
    co_await engine::NextFrame();
    if (!SameRegistry(registry)) co_return;
    DressData::Instance().DressThumbItemDict()[category][slot] = d;
    d->OnSelect();
}

// Passing the worn item again takes it off, as a second click would, except for a body, which
// stays.
void DressItemMgr::CreateByData(DressItem& c) {
    std::shared_ptr<DressItem> cell = c.shared_from_this();
    const BigEquipType category = CategoryOf(c);
    const int slot = SlotOf(c);
    auto& selection = DressData::Instance().DressThumbItemDict();
    DressItem& takeOff = TakeOffCell(category);
    auto mine = selection.find(category);
    if (mine == selection.end()) {
        selection[category][slot] = cell;
        cell->OnSelect();
        if (category != BigEquipType::Body) takeOff.DeleteID(false);
        return;
    }
    auto worn = mine->second.find(slot);
    if (worn == mine->second.end()) {
        mine->second[slot] = cell;
        cell->OnSelect();
        takeOff.DeleteID(false);
        return;
    }
    std::shared_ptr<DressItem> old = worn->second;
    if (old->m_table.ID == c.m_table.ID) {
        if (category == BigEquipType::Body) return;
        old->OnDisSelect();
        mine->second.erase(worn);
        if (mine->second.empty()) takeOff.DeleteID(true);
        return;
    }
    old->ByReplace();
    mine->second[slot] = cell;
    cell->OnSelect();
}

void DressItemMgr::ClearByType(BigEquipType category) {
    // Runs before the early return, so the take-off cell shows as selected even when the category
    // has never held an item.
    TakeOffCell(category).DeleteID(true);
    auto& selection = DressData::Instance().DressThumbItemDict();
    auto mine = selection.find(category);
    if (mine == selection.end()) return;
    // Collected first, because erasing from the slot map while looping over it would invalidate
    // the loop's iterator.
    std::vector<std::shared_ptr<DressItem>> worn;
    for (auto& [slot, cell] : mine->second) worn.push_back(cell);
    for (auto& cell : worn) {
        if (CategoryOf(*cell) == BigEquipType::Body) continue;
        cell->OnDisSelect();
        mine->second.erase(SlotOf(*cell));
    }
}

void DressItemMgr::ClearAll(bool clearBody) {
    auto& selection = DressData::Instance().DressThumbItemDict();
    std::vector<std::shared_ptr<DressItem>> worn;
    for (auto& [category, slots] : selection)
        for (auto& [slot, cell] : slots) worn.push_back(cell);
    for (auto& cell : worn) {
        if (CategoryOf(*cell) == BigEquipType::Body && !clearBody) continue;
        cell->OnDisSelect();
        selection[CategoryOf(*cell)].erase(SlotOf(*cell));
    }
}
