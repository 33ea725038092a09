#pragma once
// Chooses the text table by device language at launch. Where the chosen language has no row, its
// table cannot be read, or it lacks a text the game shows, the English text stands in and the log
// says which id and table fell short: a half-translated game beats one that stops at launch.
#include <array>
#include <string>

#include "core/SingleTon.h"

class LanguageManager : public SingleTon<LanguageManager> {
public:
    // Every text id the game reads from the text table.
    static constexpr std::array<int, 18> kGameTextIds = {10012, 10013, 10014, 10015, 10016, 10017,
                                                         10018, 10019, 10022, 10023, 10024, 10032,
                                                         10033, 10034, 10035, 10036, 10053, 10090};
    // The row of "Table/default_language" for English (language number 10 + 1), and the table used
    // when even that row is missing.
    static constexpr int kEnglishRow = 11;
    static constexpr const char* kEnglishTable = "language_en";

    // Fills CommonData's LanguageData from the table of the device language. Needs
    // CommonData's LanguageTable loaded. Throws only when the English table itself is unusable.
    void Init();

    // The text with id `id` of the loaded table; throws std::out_of_range when there is none.
    static std::string Text(int id);
};
