// Fuzz entry for the atlas index reader: any text either parses or fails with a message, and an
// index that parses writes out to text that parses back to the same index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "engine/AtlasIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::AtlasIndex index;
    try {
        index = engine::AtlasIndex::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    try {
        if (engine::AtlasIndex::Parse(index.ToJson()) != index) std::abort();
    } catch (const std::exception&) {
        std::abort();
    }
    return 0;
}
