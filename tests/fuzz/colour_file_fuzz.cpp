// Fuzz entry for a character's colour file: any bytes either read as a colour file or do not, and
// what reads holds only item ids and six-digit colours, and writes back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "data/RoleColors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto colors = RoleColors::Decode(std::span(data, size));
    if (!colors) return 0;
    for (const auto& [id, text] : *colors)
        if (id <= 0 || !RoleColors::IsColorText(text)) std::abort();
    const auto bytes = RoleColors::Encode(*colors);
    auto again = RoleColors::Decode(bytes);
    if (!again || *again != *colors) std::abort();
    return 0;
}
