// Fuzz entry for the table reader: any text splits into pieces, every piece either parses as one
// JSON object or fails with an exception, and every object either maps onto each record type or
// fails with a message; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "data/TableManager.h"

namespace {

template <typename T>
void MapOnto(const nlohmann::json& object) {
    try {
        volatile int32_t id = table_detail::MapRecord<T>(object).ID;
        (void)id;
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto pieces = table_detail::SplitPieces(text);
    // The pieces cover the text: the line feeds between them are all that is left out.
    size_t covered = pieces.empty() ? 0 : pieces.size() - 1;
    for (std::string_view piece : pieces) covered += piece.size();
    if (covered != size) std::abort();
    // The last piece is either fine or refused with a table error; nothing else.
    try {
        table_detail::CheckLastPiece("Table/fuzz", pieces);
    } catch (const TableError&) {
    }
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        nlohmann::json object;
        try {
            object = table_detail::ParseRecordPiece(pieces[i]);
        } catch (const std::exception&) {
            continue;
        }
        if (!object.is_object()) std::abort();
        MapOnto<DressJsonObject>(object);
        MapOnto<GlobalJsonObject>(object);
        MapOnto<PathJsonObject>(object);
        MapOnto<ColoObject>(object);
        MapOnto<RoomJsonObject>(object);
        MapOnto<BookJsonObject>(object);
        MapOnto<LanguageInfoJsonObject>(object);
        MapOnto<LanguageJsonObject>(object);
    }
    return 0;
}
