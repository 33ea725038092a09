#pragma once
// Where lines end when text is set in a box: the break opportunities of the Unicode line breaking
// algorithm (UAX #14, through libunibreak), filled greedily up to the box width.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct LineSpan {
    size_t begin = 0, end = 0;  // code point range; `end` leaves out the spaces the line ends with
    int width = 0;              // sum of the advances of [begin, end)
};

// `text` is one paragraph or several separated by '\n'; `advance[i]` is how far text[i] moves the
// pen. maxWidth <= 0 breaks only at '\n'. A word wider than the box is cut where it stops fitting
// (never before a combining mark); spaces at a wrapped line's start are dropped, those at its end
// hang past the box. `language` ("ja", "zh-cn", …, or empty) tailors the rules as libunibreak does.
std::vector<LineSpan> WrapText(std::u32string_view text, std::span<const int> advance, int maxWidth,
                               std::string_view language = {});

// Per code point: may a line end after text[i]? (The last entry is always true.) The rules
// libunibreak applies, plus two tailorings: a run of katakana is one word, and so is a run of Hangul.
std::vector<bool> LineBreakOpportunities(std::u32string_view text, std::string_view language = {});

bool IsLineSpace(char32_t c);
bool IsCombiningMark(char32_t c);

}  // namespace engine
