#pragma once
// The shared tables and a few pieces of shared run-time state.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/SingleTon.h"
#include "data/JsonRecords.h"

class GameData;

class CommonData : public SingleTon<CommonData> {
public:
    CommonData();
    ~CommonData();

    std::map<std::string, GlobalJsonObject> GlobalTable;
    std::map<int, PathJsonObject> DressPath;
    std::map<int, PathJsonObject> RoomPath;
    std::map<int, ColoObject> BodyColor;
    std::map<int, BookJsonObject> BookTable;
    std::map<int, LanguageInfoJsonObject> LanguageTable;
    std::map<int, LanguageJsonObject> LanguageData;
    // The looks a new character starts in, from "Table/starter_look". Not needed to play: when
    // the table cannot be read, the log says so and new characters start in the default body only.
    std::map<int, StarterLookJsonObject> StarterLook;
    static constexpr const char* kStarterLookTable = "Table/starter_look";

    // Created on first access.
    std::map<int, DressJsonObject>& DressTableData();
    // Row ids of the dress and colour tables in the order of their files: cells and swatches
    // follow it, as the room's cells follow theirs.
    std::vector<int> DressTableOrder;
    std::vector<int> BodyColorOrder;

    int currentSaveID = 0;

    // The progress record, created on first access.
    ::GameData& GameData();

    bool canPlayInsert = false;

    void InitCommonTable();

    // A global setting parsed as a decimal integer; throws naming the key when it is absent or
    // not an integer.
    int GetGlobalInt(const std::string& key) const;

private:
    std::unique_ptr<std::map<int, DressJsonObject>> dressTableData;
    std::unique_ptr<::GameData> gameData;
};

// The keys of `table` in the order `order` gives (a table's file order), then any row it does
// not name (rows added by code) in id order; each key once.
template <typename T>
std::vector<int> InTableOrder(const std::map<int, T>& table, const std::vector<int>& order) {
    std::vector<int> out;
    std::set<int> seen;
    for (int id : order)
        if (table.count(id) && seen.insert(id).second) out.push_back(id);
    for (const auto& [id, row] : table)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

// Decimal integer as the tables write them: optional surrounding blanks and sign, 32-bit range.
// Returns false for anything else.
bool TryParseDecimalInt(const std::string& text, int& out);
