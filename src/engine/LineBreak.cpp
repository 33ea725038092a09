#include "engine/LineBreak.h"

#ifndef __EMSCRIPTEN__
#define WARDROBE_LIBUNIBREAK 1
#include <linebreak.h>
#endif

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

// The line breaking classes the built-in rules tell apart (a subset of UAX #14's).
enum class Lb {
    Letter,
    Space,
    Glue,
    ZeroWidth,
    Hyphen,
    After,
    Slash,
    Dash,
    Ideograph,
    Open,
    Close,
    NonStarter,
    Quote,
    Mark
};

bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x31FF) ||
           (c >= 0x3200 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD) ||
           (c >= 0x1100 && c <= 0x115F);
}

Lb Classify(char32_t c) {
    static constexpr std::u32string_view kOpen =
        U"([{"
        U"\u00A1\u00BF\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\u301D\uFF08\uFF3B"
        U"\uFF5B\uFF5F\uFF62";
    static constexpr std::u32string_view kClose =
        U")]}!?,.:;%\u00BB\u2019\u201D\u2026\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019"
        U"\u301B\u301E\u301F\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF60\uFF61\uFF63\uFF64";
    static constexpr std::u32string_view kNonStarter =
        U"\u30FB\u30FD\u30FE\u309D\u309E\u3005\u303B\u301C\uFF65\u203C\u2047\u2048\u2049";
    if (c == U'\t' || IsLineSpace(c)) return Lb::Space;
    if (c == 0x200B) return Lb::ZeroWidth;
    if (c == 0x00A0 || c == 0x202F || c == 0x2007 || c == 0x2060 || c == 0xFEFF || c == 0x2011)
        return Lb::Glue;
    if (IsCombiningMark(c)) return Lb::Mark;
    if (c == U'"' || c == U'\'' || c == 0x00AB) return Lb::Quote;
    if (c == U'-' || c == 0x2010 || c == 0x2012 || c == 0x2013 || c == 0x00AD) return Lb::Hyphen;
    if (c == U'|') return Lb::After;
    if (c == 0x2014) return Lb::Dash;
    if (c == U'/') return Lb::Slash;
    if (kOpen.find(c) != std::u32string_view::npos) return Lb::Open;
    if (kClose.find(c) != std::u32string_view::npos) return Lb::Close;
    if (kNonStarter.find(c) != std::u32string_view::npos || IsConditionalStarter(c)) return Lb::NonStarter;
    if (IsIdeographic(c)) return Lb::Ideograph;
    return Lb::Letter;
}

#ifdef WARDROBE_LIBUNIBREAK
void StartLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
}

std::vector<bool> LibraryOpportunities(std::u32string_view text, std::string_view language) {
    StartLibrary();
    static_assert(sizeof(utf32_t) == sizeof(char32_t));
    std::vector<char> breaks(text.size());
    const std::string lang(language);
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text.data()), text.size(),
                         lang.empty() ? nullptr : lang.c_str(), breaks.data());
    std::vector<bool> out(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = breaks[i] == LINEBREAK_ALLOWBREAK || breaks[i] == LINEBREAK_MUSTBREAK;
    return out;
}
#endif

}  // namespace

namespace {
std::vector<bool> BuiltinRules(std::u32string_view text) {
    std::vector<bool> out(text.size(), false);
    if (text.empty()) return out;
    std::vector<Lb> cls(text.size());
    for (size_t i = 0; i < text.size(); ++i) cls[i] = Classify(text[i]);
    // A mark takes the class of the character it sits on.
    for (size_t i = 1; i < text.size(); ++i)
        if (cls[i] == Lb::Mark) cls[i] = cls[i - 1];
    // `before` is the class the break is after, skipping back over spaces (a space run breaks at
    // its end, as UAX #14's rule 18 has it).
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == U'\n') {
            out[i] = true;
            continue;
        }
        // No break just before a line break: the line ends there anyway.
        if (text[i + 1] == U'\n' || text[i + 1] == U'\r') continue;
        const Lb next = cls[i + 1];
        if (next == Lb::Space || next == Lb::Glue || next == Lb::Mark || next == Lb::Close ||
            next == Lb::NonStarter || next == Lb::ZeroWidth)
            continue;
        Lb here = cls[i];
        if (here == Lb::ZeroWidth) {
            out[i] = true;
            continue;
        }
        if (here == Lb::Glue) continue;
        if (here == Lb::Space) {
            // No break after the spaces that follow an opening bracket or quote.
            size_t k = i;
            while (k > 0 && cls[k] == Lb::Space) --k;
            const bool open = cls[k] == Lb::Open || (cls[k] == Lb::Quote && k == 0);
            out[i] = !open;
            continue;
        }
        if (here == Lb::Open) continue;
        if (here == Lb::Quote || next == Lb::Quote) continue;
        // A hyphen breaks after itself when a word goes on, not before a number ("-5").
        if (here == Lb::Hyphen) {
            out[i] = next == Lb::Letter && !(text[i + 1] >= U'0' && text[i + 1] <= U'9') && i > 0 &&
                     cls[i - 1] != Lb::Space;
            continue;
        }
        // An em dash may end a line or start one, but a run of them stays together.
        if (here == Lb::Dash || next == Lb::Dash) {
            out[i] = here != next;
            continue;
        }
        // "and/or" and "1/2" stay whole; a slash may end a line before a bracket or an ideograph.
        if (here == Lb::Slash) {
            out[i] = next == Lb::Open;
            continue;
        }
        if (here == Lb::After) {
            out[i] = next != Lb::After;
            continue;
        }
        // Ideographs and kana break on either side, except against what may not start or end a line.
        if (here == Lb::Ideograph || next == Lb::Ideograph) {
            out[i] = true;
            continue;
        }
        if ((here == Lb::Close || here == Lb::NonStarter) && (next == Lb::Letter || next == Lb::Open)) {
            // Punctuation closes a CJK phrase ("。" then anything) or an ideographic one; after
            // Latin punctuation a word goes on with a space, so "a.b" stays whole.
            out[i] = text[i] >= 0x3000;
            continue;
        }
    }
    out.back() = true;
    return out;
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

namespace {
// The game's tailorings on top of the rules' breaks.
std::vector<bool> Tailor(std::u32string_view text, const std::vector<bool>& raw) {
    std::vector<bool> out(text.size(), false);
    if (text.empty()) return out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool allowed = raw[i];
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
}  // namespace

std::vector<bool> BuiltinLineBreakOpportunities(std::u32string_view text) {
    return Tailor(text, BuiltinRules(text));
}

std::vector<bool> LineBreakOpportunities(std::u32string_view text, std::string_view language) {
#ifdef WARDROBE_LIBUNIBREAK
    return Tailor(text, LibraryOpportunities(text, language));
#else
    (void)language;
    return BuiltinLineBreakOpportunities(text);
#endif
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
