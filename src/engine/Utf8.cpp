#include "engine/Utf8.h"

namespace engine::utf8 {

Step DecodeAt(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1, true};
    int need = 0;
    // The range the next byte must fall in: narrower after the leads that could start an
    // overlong form, a surrogate or a code point past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {0, 1, false};
    }
    size_t j = i + 1;
    for (int k = 0; k < need; ++k, ++j) {
        if (j >= s.size() || byte(j) < lo || byte(j) > hi) return {0, j - i, false};
        cp = (cp << 6) | (byte(j) & 0x3F);
        lo = 0x80, hi = 0xBF;
    }
    return {cp, j - i, true};
}

bool IsValid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const Step step = DecodeAt(s, i);
        if (!step.ok) return false;
        i += step.length;
    }
    return true;
}

}  // namespace engine::utf8
