#include "engine/FontSystem.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "engine/Log.h"

namespace engine {

namespace {

// Glyph presence does not depend on the size, so one size serves every "is it provided" probe;
// it is the default text size, which is usually open anyway.
constexpr int kProbeSize = 32;
constexpr int kMaxPixelSize = 1000;
// A box beyond these is a layout fault, not text; refusing it keeps a bad template from
// allocating gigabytes.
constexpr int kMaxBoxSide = 16384;
constexpr int64_t kMaxBoxPixels = int64_t{32} << 20;
// Opening a font is the slow part of a fallback search; past this many candidates that claim the
// code point but fail to open, the search gives up.
constexpr int kMaxOpenAttempts = 8;

bool IsSpace(char32_t c) {
    return c == U' ' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007);
}

bool IsCombining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0E31 && c <= 0x0E3A) ||
           (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x3099 && c <= 0x309A) || (c >= 0xFE20 && c <= 0xFE2F) ||
           c == 0x200C || c == 0x200D;
}

bool IsVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool IsKana(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

bool IsHangul(char32_t c) {
    return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// Ideographs, kana, CJK symbols and full-width forms: the characters whose glyph forms differ
// between the Chinese, Japanese and Korean faces, and between which a line may break.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U")]}.,:;!?%"
        U"\u2019\u201D\u2026\u2025\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF09\uFF3D\uFF5D"
        U"\u300D\u300F\u3011\u3015\u3009\u300B\u3017\u3019\u301F\u301C\u30FC\u30FB\u30A0\u3005\u303B"
        U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096"
        U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6";
    return kClosing.find(c) != std::u32string_view::npos || (c >= 0x31F0 && c <= 0x31FF);
}

bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kOpening =
        U"([{\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301D\uFF08\uFF3B\uFF5B";
    return kOpening.find(c) != std::u32string_view::npos;
}

bool IsLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F);
}

// May a line end between text[p - 1] and text[p]?
bool BreakAllowed(const std::u32string& text, size_t p) {
    char32_t before = text[p - 1], after = text[p];
    if (IsSpace(after) || IsCombining(after) || IsVariationSelector(after)) return false;
    if (IsSpace(before) || before == 0x200B) return true;
    if (before == U'-' && p >= 2 && IsLetter(text[p - 2]) && IsLetter(after)) return true;
    if (!IsCjk(before) && !IsCjk(after)) return false;
    return !NoBreakBefore(after) && !NoBreakAfter(before);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int FloorDiv2(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

// Where SDL_ttf puts a run's pen origin inside the surface it renders, and how far the pen moves.
struct RunGeometry {
    int width = 0;    // surface width
    int left = 0;     // ink left of the origin (the surface starts this far before the pen)
    int advance = 0;  // pen movement over the run
};

}  // namespace

struct FontSystem::Shaped {
    std::u32string text;
    std::vector<int> face;  // per code point
    bool bold = false;
};

FontSystem& FontSystem::Instance() {
    static FontSystem instance;
    return instance;
}

FontSystem::FontSystem() : FontSystem(FontSystemOptions{}) {}

FontSystem::FontSystem(FontSystemOptions options) : options_(std::move(options)) {}

FontSystem::~FontSystem() {
    Shutdown();
}

void FontSystem::Shutdown() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    fonts_.clear();
    faces_.clear();
    fallback_.clear();
    primary_[0] = primary_[1] = -2;
    if (ttfStarted_) TTF_Quit();
    ttfStarted_ = false;
    if (config_) FcConfigDestroy(config_);
    config_ = nullptr;
    fontconfigFailed_ = false;
}

std::u32string FontSystem::DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b0 = s[i];
        if (b0 < 0x80) {
            out += static_cast<char32_t>(b0);
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1, cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2, cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;  // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3, cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n || s[j] < lo || s[j] > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            lo = 0x80, hi = 0xBF;
        }
        out += ok ? cp : U'\uFFFD';
        i = j;
    }
    return out;
}

void FontSystem::SetLanguage(std::string_view language) {
    language_ = ToLower(language);
}

bool FontSystem::EnsureReady() {
    if (!ttfStarted_) {
        if (TTF_Init() != 0) {
            if (!noFontReported_)
                Log::Error(std::string("FontSystem: cannot start SDL_ttf: ") + TTF_GetError());
            noFontReported_ = true;
            return false;
        }
        ttfStarted_ = true;
    }
    if (!config_ && !fontconfigFailed_) {
        if (options_.fontDirs.empty()) {
            config_ = FcInit() ? FcConfigReference(nullptr) : nullptr;
        } else {
            // Files are added one by one: adding a folder makes fontconfig want a cache folder.
            config_ = FcConfigCreate();
            for (const auto& dir : options_.fontDirs) {
                std::error_code error;
                for (std::filesystem::recursive_directory_iterator it(dir, error), end;
                     config_ && !error && it != end; it.increment(error)) {
                    std::string ext = ToLower(it->path().extension().string());
                    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc")
                        FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(it->path().c_str()));
                }
            }
        }
        fontconfigFailed_ = config_ == nullptr;
    }
    if (PrimaryFace(false) < 0) {
        if (!noFontReported_)
            Log::Error("FontSystem: no usable font found through fontconfig; text stays blank");
        noFontReported_ = true;
        return false;
    }
    return true;
}

int FontSystem::AddFace(const std::string& file, int index, bool syntheticBold) {
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].file == file && faces_[i].index == index && faces_[i].syntheticBold == syntheticBold)
            return static_cast<int>(i);
    faces_.push_back({file, index, syntheticBold});
    return static_cast<int>(faces_.size()) - 1;
}

TTF_Font* FontSystem::Font(int face, int pixelSize) {
    if (face < 0 || face >= static_cast<int>(faces_.size())) return nullptr;
    auto key = std::make_pair(face, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const Face& f = faces_[face];
    TTF_Font* font = TTF_OpenFontIndex(f.file.c_str(), pixelSize, f.index);
    if (font) {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        if (f.syntheticBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    } else {
        Log::Warning("FontSystem: cannot open " + f.file + ": " + TTF_GetError());
    }
    fonts_[key] = font;  // a failure is remembered too, so a broken file is tried once
    return font;
}

namespace {
// Runs FcFontSort on `pattern` and hands each scalable candidate to `take` until it accepts one.
template <typename Take>
void ForEachCandidate(FcConfig* config, FcPattern* pattern, Take&& take) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    if (!set) return;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcBool scalable = FcTrue;
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        int index = 0, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        if (take(font, reinterpret_cast<const char*>(file), index, weight)) break;
    }
    FcFontSetDestroy(set);
}
}  // namespace

int FontSystem::PrimaryFace(bool bold) {
    int& slot = primary_[bold ? 1 : 0];
    if (slot != -2) return slot;
    slot = -1;
    if (!config_) return slot;
    FcPattern* pattern = FcPatternCreate();
    for (const auto& family : options_.primaryFamilies)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    ForEachCandidate(config_, pattern, [&](FcPattern*, const char* file, int index, int weight) {
        int face = AddFace(file, index, bold && weight < FC_WEIGHT_DEMIBOLD);
        if (!Font(face, kProbeSize)) return false;
        slot = face;
        return true;
    });
    FcPatternDestroy(pattern);
    return slot;
}

int FontSystem::FindFace(char32_t cp, bool bold, std::string_view language) {
    int found = -1;
    if (!config_) return found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    if (!language.empty()) {
        std::string lang(language);
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    int attempts = 0;
    ForEachCandidate(config_, pattern, [&](FcPattern* font, const char* file, int index, int weight) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp))
            return false;
        int face = AddFace(file, index, bold && weight < FC_WEIGHT_DEMIBOLD);
        TTF_Font* ttf = Font(face, kProbeSize);
        if (ttf && TTF_GlyphIsProvided32(ttf, cp)) {
            found = face;
            return true;
        }
        return ++attempts >= kMaxOpenAttempts;
    });
    FcPatternDestroy(pattern);
    return found;
}

int FontSystem::FaceOf(char32_t cp, bool bold, std::string_view language) {
    int primary = PrimaryFace(bold);
    if (TTF_Font* font = Font(primary, kProbeSize); font && TTF_GlyphIsProvided32(font, cp)) return primary;
    // Latin text does not care which CJK face it falls to; only ideographs, kana and Hangul do.
    if (IsHangul(cp))
        language = "ko";
    else if (IsKana(cp))
        language = "ja";
    else if (!IsCjk(cp))
        language = {};
    uint64_t langId = 0;
    if (!language.empty()) {
        auto it = std::find(languages_.begin(), languages_.end(), language);
        langId = static_cast<uint64_t>(it - languages_.begin()) + 1;
        if (it == languages_.end()) languages_.emplace_back(language);
    }
    uint64_t key = static_cast<uint64_t>(cp) | (uint64_t{bold} << 21) | (langId << 22);
    if (auto it = fallback_.find(key); it != fallback_.end()) return it->second;
    int face = FindFace(cp, bold, language);
    fallback_[key] = face;
    return face;
}

FontSystem::FaceInfo FontSystem::FaceFor(char32_t codePoint, bool bold, std::string_view language) {
    if (!EnsureReady()) return {};
    std::string lang = language.empty() ? language_ : ToLower(language);
    int face = FaceOf(codePoint, bold, lang);
    if (face < 0) return {};
    return {faces_[face].file, faces_[face].index};
}

FontSystem::Shaped FontSystem::Shape(std::string_view utf8, bool bold) {
    Shaped shaped;
    shaped.bold = bold;
    std::u32string decoded = DecodeUtf8(utf8);
    // The text's own script settles which regional forms its ideographs take.
    std::string_view context = language_;
    if (std::any_of(decoded.begin(), decoded.end(), IsKana))
        context = "ja";
    else if (std::any_of(decoded.begin(), decoded.end(), IsHangul))
        context = "ko";
    const int primary = PrimaryFace(bold);
    int replacement = -2;
    for (size_t i = 0; i < decoded.size(); ++i) {
        char32_t c = decoded[i];
        if (c == U'\r') {
            if (i + 1 < decoded.size() && decoded[i + 1] == U'\n') continue;
            c = U'\n';
        }
        if (c == 0x2028 || c == 0x2029) c = U'\n';
        if (c == U'\t') c = U' ';
        if (c == U'\n') {
            shaped.text += c;
            shaped.face.push_back(-1);
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFEFF) continue;
        int previous = shaped.face.empty() ? -1 : shaped.face.back();
        // Spaces and marks stay in the run they belong to, so shaping and kerning see them.
        if (previous >= 0 && (IsSpace(c) || IsCombining(c) || IsVariationSelector(c))) {
            TTF_Font* font = Font(previous, kProbeSize);
            if (font && TTF_GlyphIsProvided32(font, c)) {
                shaped.text += c;
                shaped.face.push_back(previous);
                continue;
            }
            if (IsVariationSelector(c)) continue;
        }
        int face = FaceOf(c, bold, context);
        if (face < 0) {
            if (IsVariationSelector(c) || c == 0x200B || c == 0x200C || c == 0x200D) continue;
            if (replacement == -2) replacement = FaceOf(U'\uFFFD', bold, {});
            c = replacement >= 0 ? U'\uFFFD' : c;
            face = replacement >= 0 ? replacement : primary;
        }
        shaped.text += c;
        shaped.face.push_back(face);
    }
    return shaped;
}

int FontSystem::RunAdvance(const Shaped& text, size_t begin, size_t end, int pixelSize) {
    int total = 0;
    std::string utf8;
    for (size_t i = begin; i < end;) {
        size_t j = i;
        while (j < end && text.face[j] == text.face[i]) ++j;
        TTF_Font* font = Font(text.face[i], pixelSize);
        if (font) {
            utf8.clear();
            for (size_t k = i; k < j; ++k) AppendUtf8(utf8, text.text[k]);
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) == 0) {
                int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
                int left = 0, right = 0;
                if (TTF_GlyphMetrics32(font, text.text[i], &minx, &maxx, &miny, &maxy, &adv) == 0)
                    left = std::max(0, -minx);
                if (TTF_GlyphMetrics32(font, text.text[j - 1], &minx, &maxx, &miny, &maxy, &adv) == 0)
                    right = std::max(0, maxx - adv);
                total += std::max(0, w - left - right);
            }
        }
        i = j;
    }
    return total;
}

FontSystem::Layout FontSystem::LayOut(const Shaped& text, int pixelSize, float lineSpacing, int maxWidth) {
    Layout layout;
    TTF_Font* metrics = Font(PrimaryFace(text.bold), pixelSize);
    if (!metrics || text.text.empty()) return layout;
    layout.ascent = TTF_FontAscent(metrics);
    const int descent = -TTF_FontDescent(metrics);
    layout.pitch =
        std::max(0, static_cast<int>(std::lround(TTF_FontLineSkip(metrics) * std::max(0.f, lineSpacing))));

    const std::u32string& s = text.text;
    auto trimEnd = [&](size_t b, size_t e) {
        while (e > b && IsSpace(s[e - 1])) --e;
        return e;
    };
    auto emit = [&](size_t b, size_t e) {
        e = trimEnd(b, e);
        layout.lines.push_back({b, e, RunAdvance(text, b, e, pixelSize)});
    };

    for (size_t ps = 0; ps <= s.size();) {
        size_t pe = s.find(U'\n', ps);
        if (pe == std::u32string::npos) pe = s.size();
        if (maxWidth <= 0 || ps == pe) {
            emit(ps, pe);
        } else {
            size_t lineStart = ps, fitEnd = ps, i = ps;
            while (lineStart < pe) {
                size_t next = i + 1;
                while (next < pe && !BreakAllowed(s, next)) ++next;
                size_t contentEnd = trimEnd(lineStart, next);
                if (contentEnd == lineStart ||
                    RunAdvance(text, lineStart, contentEnd, pixelSize) <= maxWidth) {
                    fitEnd = i = next;
                    if (next >= pe) emit(lineStart, pe), lineStart = pe;
                    continue;
                }
                if (fitEnd > lineStart) {
                    emit(lineStart, fitEnd);
                    lineStart = fitEnd;
                } else {
                    // One word wider than the box: cut it where it stops fitting, marks kept on their base.
                    size_t cut = lineStart + 1;
                    while (cut < pe && IsCombining(s[cut])) ++cut;
                    for (size_t k = cut + 1; k <= contentEnd; ++k) {
                        if (k < pe && IsCombining(s[k])) continue;
                        if (RunAdvance(text, lineStart, k, pixelSize) > maxWidth) break;
                        cut = k;
                    }
                    emit(lineStart, cut);
                    lineStart = cut;
                }
                while (lineStart < pe && IsSpace(s[lineStart])) ++lineStart;
                fitEnd = i = lineStart;
            }
        }
        if (pe == s.size()) break;
        ps = pe + 1;
    }
    for (const Line& line : layout.lines) layout.width = std::max(layout.width, line.width);
    layout.height = layout.ascent + descent + static_cast<int>(layout.lines.size() - 1) * layout.pitch;
    return layout;
}

void FontSystem::Draw(const Shaped& text, const Layout& layout, int pixelSize, TextAnchor anchor,
                      int boxWidth, int boxHeight, std::vector<uint8_t>& alpha) {
    const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    const int top = row == 0   ? 0
                    : row == 1 ? FloorDiv2(boxHeight - layout.height)
                               : boxHeight - layout.height;
    // Glyph ink may reach past the advance; a margin of one em keeps partly visible glyphs.
    const int margin = pixelSize;
    std::string utf8;
    for (size_t n = 0; n < layout.lines.size(); ++n) {
        const Line& line = layout.lines[n];
        const int baseline = top + layout.ascent + static_cast<int>(n) * layout.pitch;
        if (baseline - 2 * margin > boxHeight || baseline + 2 * margin < 0) continue;
        int pen = column == 0 ? 0 : column == 1 ? FloorDiv2(boxWidth - line.width) : boxWidth - line.width;
        for (size_t i = line.begin; i < line.end;) {
            size_t j = i;
            while (j < line.end && text.face[j] == text.face[i]) ++j;
            const int advance = RunAdvance(text, i, j, pixelSize);
            TTF_Font* font = Font(text.face[i], pixelSize);
            const bool blank = std::all_of(text.text.begin() + i, text.text.begin() + j, IsSpace);
            if (font && !blank && pen < boxWidth + margin && pen + advance > -margin) {
                // Only the visible part of a run that overflows the box is rendered, so one very
                // long line does not make SDL_ttf build a huge surface.
                size_t from = i, to = j;
                int x = pen;
                if (pen + advance > boxWidth + margin) {
                    size_t lo = i + 1, hi = j;  // first end whose prefix passes the right margin
                    while (lo < hi) {
                        size_t mid = lo + (hi - lo) / 2;
                        if (pen + RunAdvance(text, i, mid, pixelSize) > boxWidth + margin)
                            hi = mid;
                        else
                            lo = mid + 1;
                    }
                    to = lo;
                }
                if (pen < -margin) {
                    size_t lo = i, hi = to - 1;  // last start whose prefix stays left of the margin
                    while (lo < hi) {
                        size_t mid = lo + (hi - lo + 1) / 2;
                        if (pen + RunAdvance(text, i, mid, pixelSize) <= -margin)
                            lo = mid;
                        else
                            hi = mid - 1;
                    }
                    from = lo;
                    x = pen + RunAdvance(text, i, from, pixelSize);
                }
                utf8.clear();
                for (size_t k = from; k < to; ++k) AppendUtf8(utf8, text.text[k]);
                BlitRun(font, utf8, text.text[from], std::u32string_view(text.text).substr(from, to - from),
                        x, baseline, boxWidth, boxHeight, alpha);
            }
            pen += advance;
            i = j;
        }
    }
}

void FontSystem::BlitRun(TTF_Font* font, const std::string& utf8, char32_t first, std::u32string_view run,
                         int pen, int baseline, int boxWidth, int boxHeight, std::vector<uint8_t>& alpha) {
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return;
    SDL_Surface* surface = rendered;
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888)
        surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    if (surface) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        int left = 0, above = 0;
        if (TTF_GlyphMetrics32(font, first, &minx, &maxx, &miny, &maxy, &adv) == 0) left = std::max(0, -minx);
        // SDL_ttf grows the surface upwards for glyphs taller than the ascent (stacked accents);
        // the baseline moves down by that much.
        const int ascent = TTF_FontAscent(font), height = TTF_FontHeight(font);
        if (surface->h > height) {
            for (char32_t c : run)
                if (TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &adv) == 0)
                    above = std::max(above, maxy - ascent);
            above = std::min(above, surface->h - height);
        }
        const int x0 = pen - left, y0 = baseline - ascent - above;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        const int yFrom = std::max(0, -y0), yTo = std::min(surface->h, boxHeight - y0);
        const int xFrom = std::max(0, -x0), xTo = std::min(surface->w, boxWidth - x0);
        for (int y = yFrom; y < yTo; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                y * surface->pitch);
            uint8_t* dst = alpha.data() + static_cast<size_t>(y0 + y) * boxWidth;
            for (int x = xFrom; x < xTo; ++x) {
                const unsigned a = src[x] >> 24;
                if (!a) continue;
                const unsigned d = dst[x0 + x];
                dst[x0 + x] = static_cast<uint8_t>(d + (a * (255 - d) + 127) / 255);
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (surface != rendered) SDL_FreeSurface(surface);
    }
    SDL_FreeSurface(rendered);
}

TextImage FontSystem::Render(std::string_view utf8, const TextStyle& style, int boxWidth, int boxHeight) {
    TextImage image;
    boxWidth = std::max(0, boxWidth), boxHeight = std::max(0, boxHeight);
    if (boxWidth > kMaxBoxSide || boxHeight > kMaxBoxSide || int64_t{boxWidth} * boxHeight > kMaxBoxPixels) {
        Log::Error("FontSystem: text box " + std::to_string(boxWidth) + "x" + std::to_string(boxHeight) +
                   " is too large to render");
        return image;
    }
    image.width = boxWidth, image.height = boxHeight;
    std::vector<uint8_t> alpha(static_cast<size_t>(boxWidth) * boxHeight, 0);
    if (boxWidth > 0 && boxHeight > 0 && !utf8.empty() && EnsureReady()) {
        Shaped shaped = Shape(utf8, style.bold);
        int size = std::clamp(static_cast<int>(std::lround(style.fontSize)), 1, kMaxPixelSize);
        const int wrapWidth = style.wrap ? boxWidth : 0;
        Layout layout = LayOut(shaped, size, style.lineSpacing, wrapWidth);
        auto fits = [&](const Layout& l) { return l.width <= boxWidth && l.height <= boxHeight; };
        if (style.bestFit && !fits(layout)) {
            int lo = std::clamp(style.bestFitMin, 1, size), hi = size - 1;
            Layout best = LayOut(shaped, lo, style.lineSpacing, wrapWidth);
            int bestSize = lo;
            ++lo;
            while (lo <= hi) {  // largest size that fits; below the minimum nothing shrinks further
                int mid = lo + (hi - lo) / 2;
                Layout trial = LayOut(shaped, mid, style.lineSpacing, wrapWidth);
                if (fits(trial)) {
                    best = std::move(trial), bestSize = mid, lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            layout = std::move(best), size = bestSize;
        }
        Draw(shaped, layout, size, style.alignment, boxWidth, boxHeight, alpha);
    }
    image.rgba.resize(alpha.size() * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
        uint8_t* p = image.rgba.data() + i * 4;
        p[0] = p[1] = p[2] = 255;
        p[3] = alpha[i];
    }
    return image;
}

FontSystem::Size FontSystem::Measure(std::string_view utf8, const TextStyle& style, int maxWidth) {
    if (utf8.empty() || !EnsureReady()) return {};
    Shaped shaped = Shape(utf8, style.bold);
    int size = std::clamp(static_cast<int>(std::lround(style.fontSize)), 1, kMaxPixelSize);
    Layout layout = LayOut(shaped, size, style.lineSpacing, style.wrap ? maxWidth : 0);
    return {layout.width, layout.height};
}

}  // namespace engine
