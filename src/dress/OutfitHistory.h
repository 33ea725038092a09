#pragma once
// What the player has on, category by category, with the hair colour: the unit that undo, redo and
// randomize work in. Undo and redo keep the outfits of one opening of the dress screen.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/GameEnums.h"

struct Outfit {
    std::map<BigEquipType, std::set<int>> worn;  // categories with nothing on are left out
    std::string hair;
    std::map<int, std::string> colors;  // the worn items' own picks (item id -> colour text)

    bool operator==(const Outfit&) const = default;
    // The outfit on screen now, read from the selection and the composer.
    static Outfit Current();
};

class OutfitHistory {
public:
    // Takes `outfit` as the state the screen opened with; forgets everything before.
    void Reset(const Outfit& outfit);
    // Records `outfit` after a change; an outfit equal to the present one records nothing. A
    // record after an undo drops the redo steps.
    void Record(const Outfit& outfit);
    bool CanUndo() const { return index_ > 0; }
    bool CanRedo() const { return index_ + 1 < steps_.size(); }
    // Steps back or forward and returns the outfit to restore; the present one when there is none.
    const Outfit& Undo();
    const Outfit& Redo();
    const Outfit& Present() const { return steps_.at(index_); }
    bool Empty() const { return steps_.empty(); }

    // Enough for a long session; the oldest steps go first.
    static constexpr size_t kMaxSteps = 200;

private:
    std::vector<Outfit> steps_;
    size_t index_ = 0;
};
