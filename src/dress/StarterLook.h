#pragma once
// The look a new character starts in: hair, eyes, brows and a mouth (and a hair colour) from
// "Table/starter_look", one look picked at random for each new character. The look goes on as a
// saved character's items do, so every piece is an ordinary selection the player can change or
// take off.
#include <functional>
#include <string>

#include "data/JsonRecords.h"

class StarterLook {
public:
    // A look whose items can all be worn (`wearable(id)`: the item exists and is not behind an
    // advert); `roll(n)` gives a whole number in [0, n). nullptr when no look qualifies.
    static const StarterLookJsonObject* Pick(const std::function<bool(int)>& wearable,
                                             const std::function<int(int)>& roll);
    // The hair colour text of the look ("" for the default colour, or a swatch that is gone).
    static std::string HairColor(const StarterLookJsonObject& look);
    // Puts the look on the character of the open dress screen.
    static void PutOn(const StarterLookJsonObject& look);
};
