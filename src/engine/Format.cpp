/*
 * Scans the pattern once from left to right, so braces inside an inserted argument are copied as
 * text and not expanded again.
 */
#include "engine/Format.h"

namespace engine {

std::string FormatPatternList(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            size_t close = pattern.find('}', i + 1);
            if (close != std::string_view::npos && close > i + 1) {
                std::string_view digits = pattern.substr(i + 1, close - i - 1);
                // At most three digits keep a numeric index below 1000. With two arguments "{1}"
                // gives the second, while "{2}" and "{x}" fall through and are copied character by
                // character.
                bool numeric = digits.size() <= 3;
                size_t index = 0;
                for (char c : digits) {
                    if (c < '0' || c > '9') numeric = false;
                    index = index * 10 + static_cast<size_t>(c - '0');
                }
                if (numeric && index < args.size()) {
                    out += args[index];
                    i = close;
                    continue;
                }
            }
        }
        out.push_back(pattern[i]);
    }
    return out;
}

}  // namespace engine
