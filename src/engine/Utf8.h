#pragma once
// The one UTF-8 decoder: text, save files and the NRBF reader all read their bytes through it, so
// they agree on what is well formed (no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF). What each does with a broken sequence is its own choice.
#include <cstddef>
#include <string_view>

namespace engine::utf8 {

struct Step {
    char32_t codePoint = 0;  // valid only when `ok`
    size_t length = 1;       // bytes taken: the sequence, or the broken start of one (never 0)
    bool ok = false;
};

// Decodes the sequence that starts at s[i] (i < s.size()). A broken sequence takes its longest
// start that could still have been well formed, at least one byte: a lenient decoder puts one
// U+FFFD for those bytes and goes on after them.
Step DecodeAt(std::string_view s, size_t i);

bool IsValid(std::string_view s);

}  // namespace engine::utf8
