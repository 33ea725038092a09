/*
 * Turns the text of a table resource into range-checked C++ values for the loading templates
 * declared in the header. A table passes through LoadTableText and SplitPieces, then each record
 * line goes through ParseRecordPiece and one Assign overload per member found, and CheckLastPiece
 * runs after the records. Errors inside a record are thrown as plain runtime_error without a
 * place; ForEachRecord catches them and adds the path and line. Nothing is kept between calls, but
 * the pieces are views into the loaded text, which must outlive them.
 */
#include "data/TableManager.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/Resources.h"

TableError::TableError(std::string table_, int line_, std::string reason_)
    : std::runtime_error("table " + table_ + (line_ > 0 ? ", line " + std::to_string(line_) : std::string()) +
                         ": " + reason_),
      table(std::move(table_)),
      line(line_),
      reason(std::move(reason_)) {}

namespace table_detail {
namespace {
const char* KindName(const nlohmann::json& v) {
    return v.type_name();
}

// Both bounds are inclusive. A float is accepted when it has no fraction, so 5 and 5.0 both give 5
// while 5.5 throws.
int64_t IntegralValue(const nlohmann::json& v, int64_t lo, int64_t hi) {
    int64_t value = 0;
    if (v.is_number_integer()) {
        // Large unsigned values must be refused before the signed conversion: 18446744073709551615
        // would turn into -1 and pass the range check at the end.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi))
            throw std::runtime_error("number " + v.dump() + " out of range");
        value = v.get<int64_t>();
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d)
            throw std::runtime_error("expected an integer, got " + v.dump());
        // Checked ahead of the cast, because converting a double that does not fit int64_t is
        // undefined behaviour.
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi))
            throw std::runtime_error("number " + v.dump() + " out of range");
        value = static_cast<int64_t>(d);
    } else {
        throw std::runtime_error(std::string("expected a number, got ") + KindName(v));
    }
    if (value < lo || value > hi) throw std::runtime_error("number " + v.dump() + " out of range");
    return value;
}
}  // namespace

// N line feeds give N + 1 pieces, so the result is never empty and CheckLastPiece may call back()
// on it. Text ending in a line feed yields an empty last piece.
std::vector<std::string_view> SplitPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// A blank piece throws as well, since the parser finds no value in it; an empty line between
// records is therefore an error.
nlohmann::json ParseRecordPiece(std::string_view piece) {
    // The stream form of the parser stops after the first complete value, which is exactly the
    // rule: a trailing array comma or carriage return after the object is not part of the record.
    std::istringstream in{std::string(piece)};
    nlohmann::json value;
    try {
        in >> value;
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // Drops the library's bracketed exception name in front of the readable part of the
        // message.
        if (auto pos = what.find("parse error"); pos != std::string::npos) what = what.substr(pos);
        throw std::runtime_error("not a JSON object (" + what + ")");
    }
    if (!value.is_object())
        throw std::runtime_error(std::string("not a JSON object (a ") + KindName(value) + ")");
    return value;
}

// The line reported is the number of pieces, which is the 1-based line of the last one. Wholly
// empty text is a single empty piece and passes as a table without records.
void CheckLastPiece(const std::string& path, const std::vector<std::string_view>& pieces) {
    std::string_view last = pieces.back();
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t' || last.front() == '\r'))
        last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t' || last.back() == '\r'))
        last.remove_suffix(1);
    // A table of one line is its first piece as well: an empty array may stand there.
    if (last.empty() || last == "]" || (pieces.size() == 1 && (last == "[" || last == "[]"))) return;
    throw TableError(path, static_cast<int>(pieces.size()),
                     pieces.size() == 1
                         ? "the whole table is on one line, and its records are never read"
                         : "the last line is not the closing \"]\": the table is cut short, or its "
                           "last record lacks the line feed after it and would be skipped");
}

std::string LoadTableText(const std::string& path) {
    auto text = engine::Resources::LoadText(path);
    if (!text) throw TableError(path, 0, "resource not found");
    return std::move(*text);
}

// The range is checked in 64 bits before narrowing, so 2147483648 throws instead of wrapping, and
// `out` keeps its old value.
void Assign(int32_t& out, const nlohmann::json& v) {
    out = static_cast<int32_t>(
        IntegralValue(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
void Assign(int16_t& out, const nlohmann::json& v) {
    out = static_cast<int16_t>(
        IntegralValue(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}
// Whole numbers are accepted too, rounded to what a float can hold: 16777217 becomes 16777216.
void Assign(float& out, const nlohmann::json& v) {
    if (!v.is_number()) throw std::runtime_error(std::string("expected a number, got ") + KindName(v));
    out = v.get<float>();
}
void Assign(bool& out, const nlohmann::json& v) {
    if (!v.is_boolean()) throw std::runtime_error(std::string("expected true or false, got ") + KindName(v));
    out = v.get<bool>();
}
// Null counts as an empty string here, whereas the number and bool overloads throw on it.
void Assign(std::string& out, const nlohmann::json& v) {
    if (v.is_null()) {
        out.clear();
        return;
    }
    if (!v.is_string()) throw std::runtime_error(std::string("expected a string, got ") + KindName(v));
    out = v.get<std::string>();
}
// The old list is always replaced: a missing or null suitId leaves it empty. Ids keep their order
// and pass the int32_t checks; a bad one throws with the earlier ids already added.
void Assign(GroupItem& out, const nlohmann::json& v) {
    if (!v.is_object()) throw std::runtime_error(std::string("expected an object, got ") + KindName(v));
    out.suitId.clear();
    auto it = v.find("suitId");
    if (it == v.end() || it->is_null()) return;
    if (!it->is_array())
        throw std::runtime_error(std::string("suitId: expected an array, got ") + KindName(*it));
    for (const auto& item : *it) {
        int32_t id = 0;
        Assign(id, item);
        out.suitId.push_back(id);
    }
}
}  // namespace table_detail
