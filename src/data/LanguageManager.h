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
    static constexpr std::array<int, 53> kGameTextIds = {
        10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019, 10022, 10023, 10024, 10032, 10033, 10034,
        10035, 10036, 10053, 10060, 10061, 10090, 10200, 10201, 10202, 10203, 10204, 10205, 10206, 10207,
        10208, 10209, 10210, 10400, 10401, 10402, 10403,
        // the dress categories' names, 10100 + the category
        10101, 10102, 10103, 10104, 10105, 10106, 10107, 10108, 10109, 10110, 10111, 10112, 10113, 10114,
        10115, 10116, 10117, 10118};
    // The name of dress category `category` is text kCategoryNameBase + category.
    static constexpr int kCategoryNameBase = 10100;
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
