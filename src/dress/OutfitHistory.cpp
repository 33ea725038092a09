/*
 * Keeps outfit snapshots in one list with a cursor; Undo and Redo throw through at() while that
 * list is empty.
 */
#include "dress/OutfitHistory.h"

#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressRole.h"

Outfit Outfit::Current() {
    Outfit o;
    if (DressData::HasInstance())
        for (const auto& [category, slots] : DressData::Instance().DressThumbItemDict())
            for (const auto& [slot, cell] : slots)
                if (cell) o.worn[category].insert(cell->m_table.ID);
    if (DressRole::_instance) {
        o.hair = DressRole::_instance->HairColorID();
        o.colors = DressRole::_instance->WornItemColors();
    }
    return o;
}

void OutfitHistory::Reset(const Outfit& outfit) {
    steps_.assign(1, outfit);
    index_ = 0;
}

void OutfitHistory::Record(const Outfit& outfit) {
    if (steps_.empty()) {
        Reset(outfit);
        return;
    }
    if (steps_[index_] == outfit) return;
    // With five steps and index_ 2, three stay, the push makes four and index_ becomes 3.
    steps_.resize(index_ + 1);
    steps_.push_back(outfit);
    if (steps_.size() > kMaxSteps) steps_.erase(steps_.begin());
    // Taken after the erase, so a 201st step still leaves index_ at 199.
    index_ = steps_.size() - 1;
}

// The returned reference points into steps_, so a later Record or Reset can invalidate it.
const Outfit& OutfitHistory::Undo() {
    if (CanUndo()) --index_;
    return steps_.at(index_);
}

const Outfit& OutfitHistory::Redo() {
    if (CanRedo()) ++index_;
    return steps_.at(index_);
}
