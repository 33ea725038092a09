/*
 * Turns colour text into a Color. Text without a leading '#' is looked up in a short name table;
 * otherwise the digits are checked first and then decoded by their count. Failure paths return
 * before out is written, so the caller keeps its old value.
 */
#include "engine/Math.h"

#include <cctype>
#include <cstring>
#include <string>

namespace engine {
namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool TryParseHtmlColor(const char* text, Color& out) {
    if (!text) return false;
    std::string s(text);
    if (s.empty()) return false;
    if (s[0] != '#') {
        struct Named {
            const char* name;
            Color c;
        };
        // Names match by exact case, so "Red" fails; "clear" is the one entry with zero alpha.
        static const Named kNames[] = {{"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}},
                                       {"red", {1, 0, 0, 1}},   {"green", {0, 1, 0, 1}},
                                       {"blue", {0, 0, 1, 1}},  {"clear", {0, 0, 0, 0}}};
        for (auto& n : kNames)
            if (s == n.name) {
                out = n.c;
                return true;
            }
        return false;
    }
    std::string h = s.substr(1);
    for (char c : h)
        if (Hex(c) < 0) return false;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(Hex(h[i]) * 16 + Hex(h[i + 1])); };
    // One digit counts as a doubled pair: 'a' is 10, and 10 * 17 = 170, the same as "aa" (10 * 16
    // + 10).
    auto nib = [&](size_t i) { return static_cast<uint8_t>(Hex(h[i]) * 17); };
    switch (h.size()) {
        case 3:
            out = Color::FromRGBA8(nib(0), nib(1), nib(2));
            return true;
        case 4:
            out = Color::FromRGBA8(nib(0), nib(1), nib(2), nib(3));
            return true;
        case 6:
            out = Color::FromRGBA8(byte(0), byte(2), byte(4));
            return true;
        case 8:
            out = Color::FromRGBA8(byte(0), byte(2), byte(4), byte(6));
            return true;
        // A lone "#" passes the digit check, having no digits, and is turned down here.
        default:
            return false;
    }
}

}  // namespace engine
