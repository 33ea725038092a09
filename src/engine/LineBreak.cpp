#include "engine/LineBreak.h"

#include <linebreak.h>

#include <mutex>
#include <string_view>

namespace engine {

namespace {

// Katakana letters and the prolonged sound mark, full and half width. The middle dot (U+30FB) is
// left out: it separates the words of a katakana phrase.
bool IsKatakanaLetter(char32_t c) {
    return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF66 && c <= 0xFF9F);
}

// Small kana and the prolonged sound mark (line breaking class CJ).
bool IsConditionalStarter(char32_t c) {
    static constexpr std::u32string_view kSmall =
        U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096"
        U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FC";
    return kSmall.find(c) != std::u32string_view::npos || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF67 && c <= 0xFF70);
}

// Hangul syllables and jamo.
bool IsHangulLetter(char32_t c) {
    return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

void StartLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
}

}  // namespace

bool IsLineSpace(char32_t c) {
    return c == U' ' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007);
}

bool IsCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0E31 && c <= 0x0E3A) ||
           (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x3099 && c <= 0x309A) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200C || c == 0x200D;
}

std::vector<bool> LineBreakOpportunities(std::u32string_view text, std::string_view language) {
    std::vector<bool> out(text.size(), false);
    if (text.empty()) return out;
    StartLibrary();
    static_assert(sizeof(utf32_t) == sizeof(char32_t));
    std::vector<char> breaks(text.size());
    const std::string lang(language);
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text.data()), text.size(),
                         lang.empty() ? nullptr : lang.c_str(), breaks.data());
    for (size_t i = 0; i < text.size(); ++i) {
        bool allowed = breaks[i] == LINEBREAK_ALLOWBREAK || breaks[i] == LINEBREAK_MUSTBREAK;
        // UAX #14 lets a line end between any two kana. A katakana word is a loan word read as one
        // ("アンロック" is "unlock"), and a button that splits it reads as two words; it moves to the
        // next line whole, and only a word wider than the box is cut.
        // libunibreak breaks as CSS's "normal" does; the game keeps to the stricter Japanese rule
        // that small kana and the prolonged sound mark never start a line.
        if (allowed && i + 1 < text.size() && IsConditionalStarter(text[i + 1])) allowed = false;
        // Korean puts spaces between its words and reads a word split between syllables as a
        // typo, so Hangul keeps its words whole too (CSS calls this "keep-all").
        if (allowed && i + 1 < text.size() &&
            ((IsKatakanaLetter(text[i]) && IsKatakanaLetter(text[i + 1])) ||
             (IsHangulLetter(text[i]) && IsHangulLetter(text[i + 1]))))
            allowed = false;
        out[i] = allowed;
    }
    out.back() = true;
    return out;
}

std::vector<LineSpan> WrapText(std::u32string_view text, std::span<const int> advance, int maxWidth,
                               std::string_view language) {
    std::vector<LineSpan> lines;
    const std::vector<bool> opportunity =
        maxWidth > 0 ? LineBreakOpportunities(text, language) : std::vector<bool>(text.size(), false);
    auto emit = [&](size_t begin, size_t end) {
        while (end > begin && IsLineSpace(text[end - 1])) --end;
        int width = 0;
        for (size_t k = begin; k < end && k < advance.size(); ++k) width += advance[k];
        lines.push_back({begin, end, width});
    };
    for (size_t ps = 0; ps <= text.size();) {
        size_t pe = text.find(U'\n', ps);
        if (pe == std::u32string_view::npos) pe = text.size();
        if (maxWidth <= 0 || ps == pe) {
            emit(ps, pe);
        } else {
            size_t lineStart = ps;
            while (lineStart < pe) {
                int total = 0, content = 0;
                size_t lastFit = std::u32string_view::npos, i = lineStart;
                for (; i < pe; ++i) {
                    total += i < advance.size() ? advance[i] : 0;
                    if (!IsLineSpace(text[i])) content = total;
                    if (content > maxWidth) break;
                    if (opportunity[i] || i + 1 == pe) lastFit = i + 1;
                }
                if (i == pe) {
                    emit(lineStart, pe);
                    break;
                }
                size_t end = lastFit;
                if (end == std::u32string_view::npos) {
                    // One word wider than the box: cut it where it stops fitting, marks kept on
                    // their base, at least one character a line.
                    end = std::max(i, lineStart + 1);
                    while (end > lineStart + 1 && end < pe && IsCombiningMark(text[end])) --end;
                    while (end < pe && IsCombiningMark(text[end])) ++end;
                }
                emit(lineStart, end);
                lineStart = end;
                while (lineStart < pe && IsLineSpace(text[lineStart])) ++lineStart;
            }
        }
        if (pe == text.size()) break;
        ps = pe + 1;
    }
    return lines;
}

}  // namespace engine
