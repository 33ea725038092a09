#pragma once
// Reads line-per-record tables: the text is split at line feeds, the first and the last piece are
// never read, and every piece in between is one JSON object mapped onto a record by member name.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SingleTon.h"
#include "data/JsonRecords.h"

// A table that cannot be read. `line` is 1-based (0 when the table as a whole is missing).
class TableError : public std::runtime_error {
public:
    TableError(std::string table, int line, std::string reason);
    std::string table;
    int line;
    std::string reason;
};

namespace table_detail {
// Splits at every line feed, keeping empty pieces and carriage returns.
std::vector<std::string_view> SplitPieces(std::string_view text);
// The first JSON value of a piece, which must be an object; text after it is ignored.
nlohmann::json ParseRecordPiece(std::string_view piece);
// The last piece is never read, so it must hold nothing a reader could miss: only the closing
// bracket or nothing (spaces and a carriage return aside). Anything else is a table cut short, or
// a record the format would skip without a word; that throws TableError naming the line.
void CheckLastPiece(const std::string& path, const std::vector<std::string_view>& pieces);
// Loads the text of a table resource or throws TableError.
std::string LoadTableText(const std::string& path);

void Assign(int32_t& out, const nlohmann::json& v);
void Assign(int16_t& out, const nlohmann::json& v);
void Assign(float& out, const nlohmann::json& v);
void Assign(bool& out, const nlohmann::json& v);
void Assign(std::string& out, const nlohmann::json& v);
void Assign(GroupItem& out, const nlohmann::json& v);
template <typename E>
requires std::is_enum_v<E>
void Assign(E& out, const nlohmann::json& v) {
    int32_t raw = 0;
    Assign(raw, v);
    out = static_cast<E>(raw);
}

template <typename Record, typename Tuple>
void ApplyFields(Record& record, const nlohmann::json& object, const Tuple& fields) {
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    auto it = object.find(field.name);
                    if (it == object.end()) return;
                    try {
                        Assign(record.*(field.member), *it);
                    } catch (const std::exception& e) {
                        throw std::runtime_error(std::string("member \"") + field.name + "\": " + e.what());
                    }
                }(),
                ...);
        },
        fields);
}

template <typename T>
T MapRecord(const nlohmann::json& object) {
    T record{};
    ApplyFields(record, object, JsonBase::Fields());
    ApplyFields(record, object, T::Fields());
    return record;
}

template <typename T, typename Add>
void ForEachRecord(const std::string& path, Add add) {
    const std::string text = LoadTableText(path);
    const auto pieces = SplitPieces(text);
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        T record;
        try {
            record = MapRecord<T>(ParseRecordPiece(pieces[i]));
        } catch (const TableError&) {
            throw;
        } catch (const std::exception& e) {
            throw TableError(path, line, e.what());
        }
        add(std::move(record), line);
    }
    CheckLastPiece(path, pieces);
}
}  // namespace table_detail

// Each LoadTable adds the table's records to `table` all at once: when any record fails, the
// error is raised and `table` is left exactly as it was, never half filled.
class TableManager : public SingleTon<TableManager> {
public:
    template <typename T>
    void LoadTable(const std::string& path, std::map<int, T>& table) {
        LoadKeyed(
            path, table, [](const T& r) { return r.ID; },
            [](int key) { return "duplicate key " + std::to_string(key); });
    }
    // The same, and the ids of the rows added appended to `order` in the order of the file.
    template <typename T>
    void LoadTable(const std::string& path, std::map<int, T>& table, std::vector<int>& order) {
        LoadKeyed(
            path, table, [](const T& r) { return r.ID; },
            [](int key) { return "duplicate key " + std::to_string(key); }, &order);
    }
    template <typename T>
    void LoadTable(const std::string& path, std::map<std::string, T>& table) {
        LoadKeyed(
            path, table, [](const T& r) { return r.stringID; },
            [](const std::string& key) { return "duplicate key \"" + key + "\""; });
    }
    template <typename T>
    void LoadTable(const std::string& path, std::vector<T>& table) {
        std::vector<T> staged;
        table_detail::ForEachRecord<T>(path, [&](T&& record, int) { staged.push_back(std::move(record)); });
        for (auto& r : staged) table.push_back(std::move(r));
    }

private:
    template <typename Map, typename KeyOf, typename Duplicate>
    void LoadKeyed(const std::string& path, Map& table, KeyOf keyOf, Duplicate duplicate,
                   std::vector<typename Map::key_type>* order = nullptr) {
        using T = typename Map::mapped_type;
        Map staged;
        std::vector<typename Map::key_type> keys;
        table_detail::ForEachRecord<T>(path, [&](T&& record, int line) {
            auto key = keyOf(record);
            if (table.count(key) || !staged.emplace(key, std::move(record)).second)
                throw TableError(path, line, duplicate(key));
            if (order) keys.push_back(key);
        });
        table.merge(staged);
        if (order) order->insert(order->end(), keys.begin(), keys.end());
    }
};
