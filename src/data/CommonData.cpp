/*
 * Loads the shared tables and reads integer settings out of them. InitCommonTable has the table
 * manager fill the required tables, then an optional one whose failure is only logged.
 * GetGlobalInt finds a key in the global table and hands its text to TryParseDecimalInt, so that
 * table must be filled first.
 */
#include "data/CommonData.h"

#include <cctype>
#include <stdexcept>

#include "data/GameData.h"
#include "data/TableManager.h"
#include "engine/Log.h"

// Defined here, not in the header, because unique_ptr needs the complete GameData type to destroy
// it and the header only declares that class.
CommonData::CommonData() = default;
CommonData::~CommonData() = default;

std::map<int, DressJsonObject>& CommonData::DressTableData() {
    if (!dressTableData) dressTableData = std::make_unique<std::map<int, DressJsonObject>>();
    return *dressTableData;
}

void CommonData::InitCommonTable() {
    // Every table is read into a copy first and the copies replace the live ones only when all of
    // them loaded, so a table that fails leaves the shared data as it was, not partly filled.
    auto& tables = TableManager::Instance();
    auto dress = DressTableData();
    auto global = GlobalTable;
    auto dressPath = DressPath;
    auto roomPath = RoomPath;
    auto bodyColor = BodyColor;
    auto book = BookTable;
    auto language = LanguageTable;
    auto dressOrder = DressTableOrder;
    auto colorOrder = BodyColorOrder;
    tables.LoadTable("Table/deploy_dressup", dress, dressOrder);
    tables.LoadTable("Table/global", global);
    tables.LoadTable("Table/filepath", dressPath);
    tables.LoadTable("Table/roomfilepath", roomPath);
    tables.LoadTable("Table/total_color", bodyColor, colorOrder);
    tables.LoadTable("Table/deploy_book", book);
    tables.LoadTable("Table/default_language", language);
    DressTableData() = std::move(dress);
    GlobalTable = std::move(global);
    DressPath = std::move(dressPath);
    RoomPath = std::move(roomPath);
    BodyColor = std::move(bodyColor);
    BookTable = std::move(book);
    LanguageTable = std::move(language);
    DressTableOrder = std::move(dressOrder);
    BodyColorOrder = std::move(colorOrder);
    std::map<int, StarterLookJsonObject> looks;
    try {
        tables.LoadTable(kStarterLookTable, looks);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("dress: new characters start without a look: ") + e.what());
        // Discards rows read before the failure, so the looks end up as a whole table or as none.
        looks.clear();
    }
    StarterLook = std::move(looks);
}

int CommonData::GetGlobalInt(const std::string& key) const {
    auto it = GlobalTable.find(key);
    if (it == GlobalTable.end()) throw std::out_of_range("global setting \"" + key + "\" is missing");
    int value = 0;
    if (!TryParseDecimalInt(it->second.param1, value))
        throw std::invalid_argument("global setting \"" + key + "\" is not an integer: \"" +
                                    it->second.param1 + "\"");
    return value;
}

// On false, `out` keeps the value it had.
bool TryParseDecimalInt(const std::string& text, int& out) {
    size_t i = 0, n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Catches empty text, blanks alone and a sign with no digits.
    if (i == n) return false;
    long long value = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
        // Allows one above the positive limit so that "-2147483648" gets through; the check after
        // negation then rejects a plain "2147483648". Stopping here also keeps `value` from
        // overflowing on long digit strings.
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return false;
    out = static_cast<int>(value);
    return true;
}

GameData& CommonData::GameData() {
    // The :: is needed because inside this class the method's name hides the class GameData.
    if (!gameData) gameData = std::make_unique<::GameData>();
    return *gameData;
}
