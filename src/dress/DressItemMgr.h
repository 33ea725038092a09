#pragma once
// What a click on a dress cell does to the selection: take-off cells empty their category, an item
// takes off the items of other categories that share its slot at once, and at the end of the frame
// the clicked item goes on, comes off, or replaces the item in its slot (that one a frame later).
// No rule names a clothing category; only the slots, the take-off rows and a few body exceptions.
#include <memory>

#include "core/SingleTon.h"
#include "data/GameEnums.h"
#include "engine/Routine.h"

class DressItem;

class DressItemMgr : public SingleTon<DressItemMgr> {
public:
    // The cell of the latest click; the deferred step reads it when it resumes.
    std::shared_ptr<DressItem> dressItem;

    void OnClickDressItem(DressItem& dressItem);
    // The deferred step of a click, on the launch component.
    engine::Routine WaitClear();
    // Puts an item on at once, without cross-category exclusion (loading a character or a suit).
    void CreateByData(DressItem& dressItem);
    // Takes everything off; the body too only when `clearBody`.
    void ClearAll(bool clearBody);
    void ClearByType(BigEquipType bigEquipType);

private:
    engine::RoutineHandle waitClear_;
};
