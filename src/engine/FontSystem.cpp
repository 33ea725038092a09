// The text rasteriser. In this file, in order:
//   - Helpers: script tests (kana, Hangul, CJK), keys for fonts and glyphs, font folder scans.
//   - Lifetime: the instance, options, shutdown; UTF-8 in and out.
//   - Fonts: the bundled faces, fontconfig, opening a face at a size, its metrics.
//   - Choosing a face per character: primary, bundled and system fallbacks by language.
//   - Shaping (HarfBuzz) and glyphs: rasterising into the shared atlas, keeping them resident.
//   - Layout: runs shaped, lines broken and aligned in the box (LayOut, Arrange).
//   - Render and Measure, the two calls the text component uses.
#include "engine/FontSystem.h"

#include <dirent.h>
#include <sys/stat.h>
// The system's fonts are found through fontconfig. A browser has neither: there the game's own
// fonts are all there is.
#ifndef __EMSCRIPTEN__
#define WARDROBE_SYSTEM_FONTS 1
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include "engine/FontLibraries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/LineBreak.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

// Glyph presence does not depend on the size, so one size serves every "is it provided" probe;
// it is the default text size, which is usually open anyway.
constexpr int kProbeSize = 32;
// Fit and Measure clamp the text size to this. It also keeps a size well inside the 16 bits that
// FontKey and GlyphKey give it, so raising it past 65535 would make keys collide.
constexpr int kMaxPixelSize = 1000;
// A box beyond these is a layout fault, not text; refusing it keeps a bad template from
// allocating gigabytes.
constexpr int kMaxBoxSide = 16384;
// 33,554,432 pixels: a box of 16384 by 2048 just passes, one row more is refused although both
// sides are within kMaxBoxSide.
constexpr int64_t kMaxBoxPixels = int64_t{32} << 20;
#ifdef WARDROBE_SYSTEM_FONTS
// Opening a font is the slow part of a fallback search; past this many candidates that claim the
// code point but fail to open, the search gives up.
constexpr int kMaxOpenAttempts = 8;
#endif
// Chat in many scripts at many sizes could grow the glyph table without end; past this many
// glyphs it starts again (the atlas pages are reused as they age).
constexpr size_t kMaxGlyphs = 40000;

// Hiragana and katakana, the small phonetic extensions and the half-width forms. One such
// character anywhere makes Shape treat the whole text as Japanese.
bool IsKana(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

// Whole syllables as well as the separate jamo blocks, so text stored in decomposed form is still
// recognised as Korean by Shape and FaceOf.
bool IsHangul(char32_t c) {
    return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// Ideographs, kana, CJK symbols and full-width forms: the characters whose glyph forms differ
// between the Chinese, Japanese and Korean faces.
bool IsCjk(char32_t c) {
    // The first range also spans kana and the compatibility jamo at U+3130, so FaceOf has to test
    // IsHangul and IsKana before this one to pick "ko" or "ja".
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// These only modify the character before them and draw nothing themselves, so Shape drops one that
// no face provides instead of showing a replacement mark.
bool IsVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Halves towards minus infinity, where plain division goes towards zero: -3 gives -((3 + 1) / 2) =
// -2, and 3 gives 1. Text larger than its box has a negative margin, and rounding one way on both
// sides of zero keeps centring consistent as the margin changes sign.
int FloorDiv2(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// Also turns underscores into hyphens, so a locale such as "zh_TW" becomes "zh-tw", the form
// IndexFor compares with. File extensions go through here too.
std::string ToLower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // 0x80 and up are where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

// One open font or metrics entry is a face at one size. Face 2 at 32 pixels gives 2 * 65536 + 32 =
// 131104.
uint64_t FontKey(int face, int pixelSize) {
    return (static_cast<uint64_t>(face) << 16) | static_cast<uint64_t>(pixelSize);
}

// Glyph ids take 16 bits, pixel sizes (at most kMaxPixelSize) 16.
uint64_t GlyphKey(int face, int pixelSize, uint32_t glyphId) {
    // Rasterise takes the face, size and glyph id back out of this key with the same shifts, so
    // the two must change together. Face 1, size 32, glyph 5 packs as (1 << 32) + (32 << 16) + 5.
    return (static_cast<uint64_t>(face) << 32) | (static_cast<uint64_t>(pixelSize) << 16) |
           (glyphId & 0xFFFF);
}

// FreeType's 26.6 fixed point, 64 units to a pixel, rounded up: 64 gives 1 and 65 gives 2. A
// negative value moves towards zero, so -70 gives -1.
int Ceil26(FT_Pos v) {
    return static_cast<int>((v + 63) >> 6);
}

// Rounds 26.6 units to the nearest pixel with halves going up: 31 gives 0, 32 gives 1, -32 gives 0
// and -33 gives -1.
int Round26(hb_position_t v) {
    return static_cast<int>((v + 32) >> 6);
}

// A file name from the font list: a plain name in the fonts folder, nothing that leaves it.
bool PlainFileName(const std::string& name) {
    // LoadBundled appends the name to the folder path, so a separator or a dot name would point
    // somewhere else. An empty name would yield the folder itself.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

#ifdef WARDROBE_SYSTEM_FONTS
// Hands every font file under `dir` to fontconfig (folders given by the desktop or a test, never
// resources: the game's own fonts are read through Resources).
void AddFontFiles(FcConfig* config, const std::string& dir, int depth) {
    // The depth limit ends the descent in a folder tree that links back to itself, since stat
    // below follows links. The starting folder is depth 0 and depth 7 is the last one read; a
    // folder that can't be opened is passed over silently.
    DIR* folder = depth < 8 ? opendir(dir.c_str()) : nullptr;
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat info {};
        // A dangling link or a file that vanished since readdir fails here and is left out without
        // ending the scan.
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            AddFontFiles(config, path, depth + 1);
            continue;
        }
        const size_t dot = name.rfind('.');
        // The extension keeps its dot and is lowered, so "Name.TTF" compares as ".ttf"; a name
        // without a dot gives an empty string and matches nothing.
        const std::string ext = dot == std::string::npos ? std::string() : ToLower(name.substr(dot));
        if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc")
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
    }
    closedir(folder);
}
#endif

}  // namespace

// What Shape hands to the layout steps: text cleaned of control characters, with a face chosen for
// each code point. text and face grow together and must stay the same length, because ShapeRuns
// indexes both with one position.
struct FontSystem::Shaped {
    std::u32string text;
    std::vector<int> face;  // per code point; -1 for a line break
    bool bold = false;
    std::string language;  // the language the text's own script settles, for line breaking
};

FontSystem& FontSystem::Instance() {
    // Built on the first call and destroyed at program exit, when the destructor runs Shutdown.
    static FontSystem instance;
    return instance;
}

FontSystem::FontSystem() : FontSystem(FontSystemOptions{}) {}

FontSystem::FontSystem(FontSystemOptions options) : options_(std::move(options)) {}

FontSystem::~FontSystem() {
    Shutdown();
}

// Returns the object to its unloaded state; the next EnsureReady loads everything again. The order
// matters: open fonts close before the FreeType library they belong to, and before the file bytes
// that memory faces read from are let go.
void FontSystem::Shutdown() {
    for (auto& entry : openOrder_) Close(entry.second);
    openOrder_.clear();
    open_.clear();
    metrics_.clear();
    glyphs_.clear();
    atlas_.Clear();
    // Quads in a TextLayout point at entries of glyphs_, which are gone now. Each layout carries
    // the epoch it was made under, so a changed number marks those pointers as stale.
    ++epoch_;
    faces_.clear();
    bundled_.clear();
    fileBytes_.clear();
    bundledLoaded_ = false;
    fallback_.clear();
    provides_.clear();
    // -2 means not looked up yet, while -1 means looked up and nothing usable found. PrimaryFace
    // searches only on -2.
    primary_[0] = primary_[1] = -2;
    if (buffer_) hb_buffer_destroy(buffer_);
    buffer_ = nullptr;
    if (library_) FT_Done_FreeType(library_);
    library_ = nullptr;
#ifdef WARDROBE_SYSTEM_FONTS
    // Gives back the one reference held here, whether it was taken on fontconfig's current
    // configuration or came with a private one from FcConfigCreate.
    if (config_) FcConfigDestroy(config_);
#endif
    config_ = nullptr;
    fontconfigTried_ = false;
}

void FontSystem::Close(OpenFont& font) {
    // The HarfBuzz font holds a reference to the face of its own.
    if (font.hb) hb_font_destroy(font.hb);
    // Drops this code's own reference. FreeType frees the face once the HarfBuzz font's reference
    // is gone as well, so both releases are needed.
    if (font.face) FT_Done_Face(font.face);
    // Cleared handles make a second Close on the same object do nothing.
    font = {};
}

void FontSystem::SetOptions(FontSystemOptions options) {
    // Faces, fallbacks and metrics found under the old options would be wrong under the new ones,
    // so all of it goes first. Clearing noFontReported_ afterwards lets a new set without a usable
    // font be logged once again.
    Shutdown();
    options_ = std::move(options);
    noFontReported_ = false;
}

FontSystem::Stats FontSystem::GetStats() const {
    // Counts open fonts (one per face and size), known glyphs including the blank ones, and atlas
    // pages. The values are positional and follow the field order of Stats.
    return {openOrder_.size(), glyphs_.size(), atlas_.PageCount()};
}

std::string FontSystem::EncodeUtf8(std::u32string_view text) {
    std::string out;
    // One byte per code point is enough for ASCII; the string grows by itself for longer
    // sequences.
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values above U+10FFFF have no valid UTF-8 form, so they are written as
        // U+FFFD and the output always stays well formed.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9. The
            // longer branches split the value the same way, six bits for each trailing byte.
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
    return out;
}

std::u32string FontSystem::DecodeUtf8(std::string_view text) {
    // A broken sequence shows as one U+FFFD, and what follows it is read afresh.
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // doesn't reallocate.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const utf8::Step step = utf8::DecodeAt(text, i);
        out += step.ok ? step.codePoint : U'\uFFFD';
        // A failed step advances by its own length too, and the loop ends only because that length
        // is at least one.
        i += step.length;
    }
    return out;
}

void FontSystem::SetLanguage(std::string_view language) {
    // The default for Shape and FaceFor when nothing more specific is known. Cached fallbacks can
    // stay, as their keys include the language they were found for.
    language_ = ToLower(language);
}

// Called before any text work, and starts things in the order they depend on each other: font
// libraries, FreeType, the bundled list, then a primary face. Failures are logged once, though the
// call keeps returning false while they last.
bool FontSystem::EnsureReady() {
    if (!library_) {
#ifdef WARDROBE_FONTS_LOADED_LATER
        if (std::string why; !LoadFontLibraries(why)) {
            if (!noFontReported_) Log::Error("text: FontSystem: " + why + "; text stays blank");
            noFontReported_ = true;
            return false;
        }
#endif
        if (FT_Init_FreeType(&library_) != 0) {
            // A null library_ makes the next call try again and keeps Font from opening anything
            // meanwhile.
            library_ = nullptr;
            if (!noFontReported_) Log::Error("text: FontSystem: cannot start FreeType");
            noFontReported_ = true;
            return false;
        }
        // One buffer serves all shaping; ShapeRuns clears it before each run.
        buffer_ = hb_buffer_create();
    }
    if (!bundledLoaded_) LoadBundled();
    // Only the regular weight is required. The answer is remembered in primary_, so this test
    // costs next to nothing once it has been made.
    if (PrimaryFace(false) < 0) {
        if (!noFontReported_)
            Log::Error(
                "text: FontSystem: no usable font, neither the game's own nor the system's; text stays "
                "blank");
        noFontReported_ = true;
        return false;
    }
    return true;
}

void FontSystem::LoadBundled() {
    // Set before reading, so a missing or malformed list is reported once and not read again for
    // every text.
    bundledLoaded_ = true;
    bundled_.clear();
    // Explicit font folders replace the game's own fonts altogether; FindBundledFace then has
    // nothing to search, and faces come from those folders through fontconfig.
    if (!options_.fontDirs.empty() || !options_.useBundledFonts) return;
    const std::string dir = options_.bundledDir.empty() ? Resources::Root() + "/Fonts" : options_.bundledDir;
    const std::string list = dir + "/fonts.json";
    const std::optional<std::string> text = Resources::ReadFile(list);
    if (!text) {
        Log::Warning("text: FontSystem: no font list at " + list + "; only the system's fonts are used");
        return;
    }
    try {
        const nlohmann::json json = nlohmann::json::parse(*text);
        // The order of the list counts: its first entry becomes the primary face, and later ones
        // are tried in turn for characters the primary lacks.
        for (const auto& entry : json.at("faces")) {
            Bundled b;
            const std::string regular = entry.at("file").get<std::string>();
            // Optional: an entry without a bold file has its regular outlines thickened when bold
            // is asked for.
            const std::string bold = entry.value("bold", std::string());
            if (!PlainFileName(regular) || (!bold.empty() && !PlainFileName(bold)))
                throw std::runtime_error("font file names are plain names in the fonts folder");
            b.regular = dir + "/" + regular;
            if (!bold.empty()) b.bold = dir + "/" + bold;
            b.index = entry.value("index", 0);
            b.only = ToLower(entry.value("only", std::string()));
            if (auto it = entry.find("languages"); it != entry.end())
                for (const auto& [language, index] : it->items())
                    b.languageIndex[ToLower(language)] = index.get<int>();
            bundled_.push_back(std::move(b));
        }
    } catch (const std::exception& e) {
        Log::Error("text: FontSystem: " + list + " is malformed (" + e.what() +
                   "); only the system's fonts are used");
        // Drops the entries read before the faulty one as well, so the list counts as a whole or
        // not at all.
        bundled_.clear();
    }
}

// Sets up config_ on first need and remembers the outcome, so a failure isn't retried until
// Shutdown. False means there are no system fonts to search.
bool FontSystem::EnsureFontconfig() {
    if (fontconfigTried_) return config_ != nullptr;
    fontconfigTried_ = true;
#ifndef WARDROBE_SYSTEM_FONTS
    return false;
#else
    if (options_.fontDirs.empty()) {
        if (!options_.useSystemFonts) return false;
        // FcConfigReference(nullptr) takes a counted reference on the current configuration, which
        // Shutdown gives back with FcConfigDestroy. Without the reference, that call would release
        // a configuration shared with the rest of the process.
        config_ = FcInit() ? FcConfigReference(nullptr) : nullptr;
    } else {
        // Files are added one by one: adding a folder makes fontconfig want a cache folder.
        config_ = FcConfigCreate();
        for (const auto& dir : options_.fontDirs) AddFontFiles(config_, dir, 0);
    }
    return config_ != nullptr;
#endif
}

// Returns the existing number for a face already known and appends it otherwise. Until Shutdown
// faces_ only grows, so a face number stays valid inside the cache keys built from it. The same
// file with and without synthetic bold counts as two faces.
int FontSystem::AddFace(const std::string& file, int index, bool syntheticBold, bool bundled) {
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].file == file && faces_[i].index == index && faces_[i].syntheticBold == syntheticBold)
            return static_cast<int>(i);
    Face face;
    face.file = file;
    face.index = index;
    face.syntheticBold = syntheticBold;
    face.bundled = bundled;
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size()) - 1;
}

// Gives the face opened at a size, from a cache kept in order of last use. The pointer is good
// only until a later call evicts that font, so callers use it at once and don't store it.
FontSystem::OpenFont* FontSystem::Font(int face, int pixelSize) {
    if (face < 0 || face >= static_cast<int>(faces_.size()) || !library_) return nullptr;
    const uint64_t key = FontKey(face, pixelSize);
    if (auto it = open_.find(key); it != open_.end()) {
        // Moves the entry to the front of the list. splice leaves list iterators valid, so the one
        // stored in open_ needs no update.
        openOrder_.splice(openOrder_.begin(), openOrder_, it->second);
        return &it->second->second;
    }
    Face& f = faces_[face];
    if (f.broken) return nullptr;
    FT_Face ft = nullptr;
    FT_Error error = 0;
    if (f.bundled) {
        // The game's own fonts are read through Resources (on Android, out of the package) once per
        // file; every face and size of a file opens on the same bytes.
        if (!f.bytes) {
            // Keyed by path, so the faces of a collection share one copy. A failed read leaves the
            // pointer empty, and another face of that file would try the read again.
            auto& bytes = fileBytes_[f.file];
            if (!bytes) {
                if (auto data = Resources::ReadFile(f.file))
                    bytes = std::make_shared<const std::string>(std::move(*data));
            }
            f.bytes = bytes;
        }
        // FreeType reads from this memory for as long as the face is open and doesn't copy it,
        // which is why f.bytes keeps the data alive. An absent or empty file becomes an ordinary
        // open error.
        error = f.bytes && !f.bytes->empty()
                    ? FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(f.bytes->data()),
                                         static_cast<FT_Long>(f.bytes->size()), f.index, &ft)
                    : FT_Err_Cannot_Open_Resource;
    } else {
        error = FT_New_Face(library_, f.file.c_str(), f.index, &ft);
    }
    // Bitmap-only fonts are refused, since text is set at any pixel size. A width of 0 tells
    // FreeType to use the same value as the height.
    if (error == 0 &&
        (!FT_IS_SCALABLE(ft) || FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixelSize)) != 0))
        error = FT_Err_Invalid_Pixel_Size;
    if (error != 0) {
        // A broken file is tried once.
        Log::Warning("text: FontSystem: cannot open " + f.file + " (face " + std::to_string(f.index) +
                     "), FreeType error " + std::to_string(error));
        // The face may have opened and then failed the size check, in which case it still has to
        // be released.
        if (ft) FT_Done_Face(ft);
        // The mark is on the face, not on the size: after one failure no other size of it is
        // opened until Shutdown, though sizes already open remain usable.
        f.broken = true;
        return nullptr;
    }
    OpenFont font;
    font.face = ft;
    font.hb = hb_ft_font_create_referenced(ft);
    // Light hinting: crisp stems vertically, the design's own spacing horizontally.
    hb_ft_font_set_load_flags(font.hb, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
    // The strength is a 24th of the em height in 26.6 units: at 48 pixels, 48 * 64 / 24 = 128, or
    // two pixels. Rasterise thickens outlines by it and ShapeRuns widens the advances to match.
    if (f.syntheticBold)
        font.emboldenStrength = static_cast<int>(FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale) / 24);
    // Room is made before the new font goes in, so the one just opened can't be the one evicted.
    // The key is read from the last entry before that entry is popped.
    while (openOrder_.size() >= kMaxOpenFonts) {
        Close(openOrder_.back().second);
        open_.erase(openOrder_.back().first);
        openOrder_.pop_back();
    }
    openOrder_.emplace_front(key, font);
    open_[key] = openOrder_.begin();
    return &openOrder_.front().second;
}

// Tells whether a face has a glyph for the code point and remembers the answer. A face that can't
// be opened is stored as lacking it.
bool FontSystem::Provides(int face, char32_t cp) {
    if (face < 0) return false;
    // Code points up to U+10FFFF fit in 21 bits, with the face number above them: face 1 and 'A'
    // give 0x200041.
    const uint64_t key = (static_cast<uint64_t>(face) << 21) | cp;
    if (auto it = provides_.find(key); it != provides_.end()) return it->second;
    OpenFont* font = Font(face, kProbeSize);
    // Index 0 is the glyph a font keeps for missing characters, so it counts as not provided.
    const bool has = font && FT_Get_Char_Index(font->face, cp) != 0;
    provides_[key] = has;
    return has;
}

// Kept apart from the open fonts, so metrics survive the eviction of the font they came from.
// Returns nullptr when the font can't be opened, and stores nothing then.
const FontSystem::Metrics* FontSystem::FaceMetrics(int face, int pixelSize) {
    const uint64_t key = FontKey(face, pixelSize);
    if (auto it = metrics_.find(key); it != metrics_.end()) return &it->second;
    OpenFont* font = Font(face, pixelSize);
    if (!font) return nullptr;
    const FT_Face ft = font->face;
    const FT_Fixed scale = ft->size->metrics.y_scale;
    // Design units are scaled to 26.6 pixels and rounded up. With 2048 units to the em at 32
    // pixels, an ascender of 1900 (29.7) gives 30 and a descender of -500 (-7.8) gives -7; LayOut
    // flips the sign of the latter.
    return &(metrics_[key] = {Ceil26(FT_MulFix(ft->ascender, scale)), Ceil26(FT_MulFix(ft->descender, scale)),
                              Ceil26(FT_MulFix(ft->height, scale))});
}

#ifdef WARDROBE_SYSTEM_FONTS
namespace {
// Runs FcFontSort on `pattern` and hands each scalable candidate to `take` until it accepts one.
template <typename Take>
void ForEachCandidate(FcConfig* config, FcPattern* pattern, Take&& take) {
    // Fontconfig expects the configuration's rules and then the defaults to be applied to a
    // pattern before it is matched; otherwise aliases such as "sans-serif" would not resolve to
    // real families.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so fonts that add no new characters stay in the list.
    // PrimaryFace may need them when better matches don't open.
    FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    if (!set) return;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        // Starts as true, so a font that doesn't state the property isn't rejected.
        FcBool scalable = FcTrue;
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        int index = 0, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        if (take(font, reinterpret_cast<const char*>(file), index, weight)) break;
    }
    // The set owns its patterns, and the file strings belong to those patterns, so take has to
    // copy whatever it wants to keep.
    FcFontSetDestroy(set);
}
}  // namespace
#endif

namespace {
// The face of a collection that holds a language's glyph forms; regional variants without a face
// of their own take the nearest one.
int IndexFor(const std::map<std::string, int>& byLanguage, int fallback, std::string_view language) {
    // Expects language in the form ToLower gives. It tries the exact tag, then the Chinese
    // variants in order of closeness, then the part before the hyphen, so "ja-jp" finds "ja".
    if (language.empty() || byLanguage.empty()) return fallback;
    auto find = [&](const std::string& key) {
        auto it = byLanguage.find(key);
        return it == byLanguage.end() ? -1 : it->second;
    };
    if (int index = find(std::string(language)); index >= 0) return index;
    // With only "zh-cn" and "zh-tw" in the table, "zh-hk" and "zh-hant" both take the "zh-tw"
    // face, while "zh" and "zh-sg" take "zh-cn".
    if (language.substr(0, 2) == "zh") {
        const bool traditional = language.find("hant") != std::string_view::npos || language == "zh-tw";
        const bool hongKong = language == "zh-hk" || language == "zh-mo";
        static const char* const kHongKong[] = {"zh-hk", "zh-tw", "zh-cn"};
        static const char* const kTraditional[] = {"zh-tw", "zh-hk", "zh-cn"};
        static const char* const kSimplified[] = {"zh-cn", "zh-tw", "zh-hk"};
        for (const char* key : hongKong ? kHongKong : traditional ? kTraditional : kSimplified)
            if (int index = find(key); index >= 0) return index;
    }
    // Without a hyphen find returns npos and substr takes the whole tag, which only repeats the
    // exact lookup.
    if (int index = find(std::string(language.substr(0, language.find('-')))); index >= 0) return index;
    return fallback;
}
}  // namespace

// Finds the face tried first for every character, one per weight, and keeps the result. The first
// bundled entry wins if it opens; otherwise the best system match that opens is taken.
int FontSystem::PrimaryFace(bool bold) {
    int& slot = primary_[bold ? 1 : 0];
    if (slot != -2) return slot;
    // Stored before the search, so the early return without fontconfig also leaves "none found"
    // behind and later calls don't search again.
    slot = -1;
    if (!bundled_.empty()) {
        const Bundled& b = bundled_.front();
        // Called without a language on purpose: the primary face is the same for all texts, and
        // its cached slot has no language in it.
        const int index = IndexFor(b.languageIndex, b.index, {});
        // Bold without a bold file uses the regular one marked synthetic; a real bold file needs
        // no thickening.
        int face = !bold || b.bold.empty() ? AddFace(b.regular, index, bold, true)
                                           : AddFace(b.bold, index, false, true);
        // A bold file that doesn't open is replaced by the thickened regular, so bold text keeps
        // the same design.
        if (bold && !Font(face, kProbeSize)) face = AddFace(b.regular, index, true, true);
        if (Font(face, kProbeSize)) return slot = face;
    }
    if (!EnsureFontconfig()) return slot;
#ifdef WARDROBE_SYSTEM_FONTS
    FcPattern* pattern = FcPatternCreate();
    // Families are added in order of preference; fontconfig ranks earlier ones higher.
    for (const auto& family : options_.primaryFamilies)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    int found = -1;
    ForEachCandidate(config_, pattern, [&](FcPattern*, const char* file, int index, int weight) {
        // Fontconfig returns the nearest weight it has. When bold was asked for and the match is
        // lighter than demibold, the outlines are thickened instead.
        int face = AddFace(file, index, bold && weight < FC_WEIGHT_DEMIBOLD, false);
        // Returning false moves on to the next candidate, so an unreadable best match doesn't
        // leave the game without text.
        if (!Font(face, kProbeSize)) return false;
        found = face;
        return true;
    });
    FcPatternDestroy(pattern);
    return slot = found;
#else
    return slot;
#endif
}

// Takes the first entry, in list order, that provides the character. For Latin text FaceOf passes
// an empty language, so entries limited to one language are passed over there.
int FontSystem::FindBundledFace(char32_t cp, bool bold, std::string_view language) {
    for (const Bundled& b : bundled_) {
        // A face cut down to one language's texts keeps that language's glyph forms.
        if (!b.only.empty() && b.only != language) continue;
        const int index = IndexFor(b.languageIndex, b.index, language);
        int face = !bold || b.bold.empty() ? AddFace(b.regular, index, bold, true)
                                           : AddFace(b.bold, index, false, true);
        if (bold && !Font(face, kProbeSize)) face = AddFace(b.regular, index, true, true);
        if (Provides(face, cp)) return face;
    }
    return -1;
}

// Asks fontconfig for a sans-serif face with the character, preferring the language and weight.
// Returns -1 if system fonts are off or no candidate works.
int FontSystem::FindSystemFace(char32_t cp, bool bold, std::string_view language) {
    int found = -1;
    if (!EnsureFontconfig()) return found;
#ifdef WARDROBE_SYSTEM_FONTS
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so the local one can go right away.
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
        // The sort only ranks by coverage and still lists fonts without the character. Asking the
        // recorded character set rules them out without opening the file.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp))
            return false;
        int face = AddFace(file, index, bold && weight < FC_WEIGHT_DEMIBOLD, false);
        if (Provides(face, cp)) {
            found = face;
            return true;
        }
        // Only a font that claims the character and then fails to provide it counts as an attempt.
        // Returning true at the limit ends the walk with found still -1.
        return ++attempts >= kMaxOpenAttempts;
    });
    FcPatternDestroy(pattern);
#else
    (void)cp, (void)bold, (void)language;
#endif
    return found;
}

int FontSystem::FindFace(char32_t cp, bool bold, std::string_view language) {
    // Bundled fonts come before system ones, so text looks alike on different machines wherever
    // the game's own fonts cover it.
    const int face = FindBundledFace(cp, bold, language);
    return face >= 0 ? face : FindSystemFace(cp, bold, language);
}

// Picks the face for one character: the primary if it has it, otherwise a cached fallback for the
// character, weight and language. Returns -1 if no font provides it.
int FontSystem::FaceOf(char32_t cp, bool bold, std::string_view language) {
    const int primary = PrimaryFace(bold);
    if (Provides(primary, cp)) return primary;
    // Latin text does not care which CJK face it falls to; only ideographs, kana and Hangul do.
    if (IsHangul(cp))
        language = "ko";
    else if (IsKana(cp))
        language = "ja";
    else if (!IsCjk(cp))
        language = {};
    // 0 stands for no language, so the positions in languages_ are shifted up by one.
    uint64_t langId = 0;
    if (!language.empty()) {
        auto it = std::find(languages_.begin(), languages_.end(), language);
        // For a new language the iterator is at the end, which already gives the position the
        // append on the next line will fill.
        langId = static_cast<uint64_t>(it - languages_.begin()) + 1;
        if (it == languages_.end()) languages_.emplace_back(language);
    }
    // The code point takes bits 0 to 20, bold bit 21, and the language the bits from 22 up. U+3042
    // in bold with language 1 gives 0x603042.
    const uint64_t key = static_cast<uint64_t>(cp) | (uint64_t{bold} << 21) | (langId << 22);
    if (auto it = fallback_.find(key); it != fallback_.end()) return it->second;
    const int face = FindFace(cp, bold, language);
    // -1 is stored as well, so a character no font has costs the slow system search once.
    fallback_[key] = face;
    return face;
}

// Reports which file and index a character would be set in. Unlike Shape it puts no replacement in
// place of a missing character; the result is then left at its defaults.
FontSystem::FaceInfo FontSystem::FaceFor(char32_t codePoint, bool bold, std::string_view language) {
    if (!EnsureReady()) return {};
    std::string lang = language.empty() ? language_ : ToLower(language);
    int face = FaceOf(codePoint, bold, lang);
    if (face < 0) return {};
    return {faces_[face].file, faces_[face].index};
}

// Turns raw text into Shaped: line ends are unified, control characters dropped, and each
// remaining code point given a face. No glyphs or positions are made here; ShapeRuns does that for
// each size tried.
FontSystem::Shaped FontSystem::Shape(std::string_view utf8, bool bold) {
    Shaped shaped;
    shaped.bold = bold;
    std::u32string decoded = DecodeUtf8(utf8);
    // The text's own script settles which regional forms its ideographs take.
    std::string_view context = language_;
    // One script decides for the whole text, so the ideographs in a sentence with any kana take
    // Japanese forms throughout. Kana is tested first and wins over Hangul when both occur.
    if (std::any_of(decoded.begin(), decoded.end(), IsKana))
        context = "ja";
    else if (std::any_of(decoded.begin(), decoded.end(), IsHangul))
        context = "ko";
    shaped.language = std::string(context);
    const int primary = PrimaryFace(bold);
    // -2 means not looked up yet; the replacement face is sought at most once per call, and only
    // if a character is missing.
    int replacement = -2;
    for (size_t i = 0; i < decoded.size(); ++i) {
        char32_t c = decoded[i];
        if (c == U'\r') {
            // The CR of a CR LF pair is dropped and the LF makes the break on the next turn. A
            // lone CR becomes a break itself.
            if (i + 1 < decoded.size() && decoded[i + 1] == U'\n') continue;
            c = U'\n';
        }
        if (c == 0x2028 || c == 0x2029) c = U'\n';
        if (c == U'\t') c = U' ';
        if (c == U'\n') {
            shaped.text += c;
            // -1 keeps face in step with text and splits the runs, so no run spans two paragraphs.
            shaped.face.push_back(-1);
            continue;
        }
        // Control characters and the byte order mark have no shape; left in, they would show as
        // replacement marks.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFEFF) continue;
        // -1 at the start of the text or just after a break, where a space or mark has nothing to
        // follow and goes through FaceOf like any other character.
        int previous = shaped.face.empty() ? -1 : shaped.face.back();
        // Spaces and marks stay with the face of what they follow, so kerning sees them.
        if (previous >= 0 && (IsLineSpace(c) || IsCombiningMark(c))) {
            if (Provides(previous, c)) {
                shaped.text += c;
                shaped.face.push_back(previous);
                continue;
            }
            // Taking the selector from another face would split the run and part it from its base
            // character, so it is dropped.
            if (IsVariationSelector(c)) continue;
        }
        int face = FaceOf(c, bold, context);
        if (face < 0) {
            if (IsVariationSelector(c) || c == 0x200B || c == 0x200C || c == 0x200D) {
                // Invisible, but a zero-width space still marks where a line may end.
                if (c == 0x200B && primary >= 0) {
                    shaped.text += c;
                    shaped.face.push_back(primary);
                }
                continue;
            }
            if (replacement == -2) replacement = FaceOf(U'\uFFFD', bold, {});
            // Without even a replacement mark in any font, the character stays and goes to the
            // primary face, which sets its own missing-character glyph.
            c = replacement >= 0 ? U'\uFFFD' : c;
            face = replacement >= 0 ? replacement : primary;
        }
        shaped.text += c;
        shaped.face.push_back(face);
    }
    return shaped;
}

// Finds or creates the entry without drawing it. Quads keep this pointer, so it holds only until
// glyphs_ is cleared, and each place that clears it also raises epoch_.
Glyph* FontSystem::GlyphOf(int face, int pixelSize, uint32_t glyphId) {
    const uint64_t key = GlyphKey(face, pixelSize, glyphId);
    auto [it, added] = glyphs_.try_emplace(key);
    if (added) it->second.key = key;
    return &it->second;
}

// Draws a glyph into the atlas and fills in its size and offsets. False leaves the bitmap size at
// zero, as for a space or a glyph that failed to load.
bool FontSystem::Rasterise(Glyph& glyph) {
    // Set before anything can fail, so Resident and Place don't redo a failed glyph on each use.
    glyph.rasterised = true;
    glyph.bitmapWidth = glyph.bitmapHeight = 0;
    const int face = static_cast<int>(glyph.key >> 32);
    const int size = static_cast<int>((glyph.key >> 16) & 0xFFFF);
    const auto id = static_cast<FT_UInt>(glyph.key & 0xFFFF);
    // Past the largest raster size the bitmap is drawn larger; the metrics stay those of the size.
    const int raster = std::min(size, kMaxRasterSize);
    // At twice kMaxRasterSize the scale is 2: the bitmap is drawn at the limit, and the offsets
    // and size below are doubled to fill the place the layout gave it.
    const float scale = static_cast<float>(size) / static_cast<float>(raster);
    OpenFont* font = Font(face, raster);
    if (!font) return false;
    FT_Face ft = font->face;
    // The same load flags as the HarfBuzz font uses, so the shapes agree with the advances they
    // were spaced by.
    if (FT_Load_Glyph(ft, id, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_GlyphSlot slot = ft->glyph;
    // Outlines can only be thickened before FT_Render_Glyph turns them into pixels.
    if (font->emboldenStrength && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, font->emboldenStrength);
    // A glyph the font stores as a bitmap is already pixels and needs no rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    if (w <= 0 || h <= 0 || !bitmap.buffer) return false;
    std::vector<uint8_t> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // pitch is the distance between rows in bytes and may be more than the width, so each row
        // is copied on its own into the tightly packed buffer.
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = alpha.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_GRAY:
                    out[x] = row[x];
                    break;
                case FT_PIXEL_MODE_MONO:
                    // Eight pixels to a byte, the leftmost in the highest bit: x = 10 reads byte 1
                    // with the mask 0x80 >> 2 = 0x20.
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                    break;
                case FT_PIXEL_MODE_BGRA:
                    // Colour glyphs keep only their alpha, since the coverage buffer has one byte
                    // per pixel.
                    out[x] = row[x * 4 + 3];
                    break;
                default:
                    out[x] = 0;
                    break;
            }
        }
    }
    if (!atlas_.Add(GlyphAtlas::BandOf(raster), w, h, alpha.data(), w, glyph.slot)) return false;
    glyph.bitmapWidth = w, glyph.bitmapHeight = h;
    glyph.left = static_cast<float>(slot->bitmap_left) * scale;
    // FreeType measures the top upwards from the baseline while layout coordinates run down, hence
    // the sign.
    glyph.top = static_cast<float>(-slot->bitmap_top) * scale;
    glyph.width = static_cast<float>(w) * scale;
    glyph.height = static_cast<float>(h) * scale;
    return true;
}

// Makes sure the pixels are in the atlas before use. The atlas may have given the glyph's place to
// others since it was drawn, in which case it is rasterised again; blank glyphs return false.
bool FontSystem::Resident(Glyph& glyph) {
    if (!glyph.rasterised) Rasterise(glyph);
    if (glyph.Blank()) return false;
    if (!atlas_.Holds(glyph.slot) && !Rasterise(glyph)) return false;
    atlas_.Touch(glyph.slot.page);
    return true;
}

Texture* FontSystem::GlyphTexture(Glyph& glyph, uint64_t frame, Rect& texels) {
    // A frame of 0 means no new frame is announced to the atlas.
    if (frame) atlas_.BeginUse(frame);
    if (!Resident(glyph)) return nullptr;
    // Read after Resident, because drawing the glyph again can put it in another slot or page.
    texels = {static_cast<float>(glyph.slot.x), static_cast<float>(glyph.slot.y),
              static_cast<float>(glyph.bitmapWidth), static_cast<float>(glyph.bitmapHeight)};
    return atlas_.PageTexture(glyph.slot.page);
}

// Cuts the text into stretches of one face and shapes each with HarfBuzz, giving glyphs in drawing
// order and an advance per code point. LayOut breaks lines on those advances.
void FontSystem::ShapeRuns(const Shaped& text, int pixelSize, Layout& layout) {
    const std::u32string& s = text.text;
    layout.advance.assign(s.size(), 0);
    layout.glyphs.clear();
    const hb_language_t language =
        text.language.empty() ? HB_LANGUAGE_INVALID : hb_language_from_string(text.language.c_str(), -1);
    for (size_t begin = 0; begin < s.size();) {
        size_t end = begin + 1;
        while (end < s.size() && text.face[end] == text.face[begin]) ++end;
        const int face = text.face[begin];
        // Line breaks and faces that fail to open add no glyphs, and their code points keep an
        // advance of 0.
        OpenFont* font = face >= 0 ? Font(face, pixelSize) : nullptr;
        if (font) {
            // A run of one face is shaped with the text around it as context, so joining and
            // kerning see past its ends.
            hb_buffer_clear_contents(buffer_);
            // Passing the whole text with an offset also makes cluster values count from the start
            // of the text, not of the run; advance and Place rely on that.
            hb_buffer_add_utf32(buffer_, reinterpret_cast<const uint32_t*>(s.data()),
                                static_cast<int>(s.size()), static_cast<unsigned>(begin),
                                static_cast<int>(end - begin));
            // Guesses script and direction from the run's own characters. The language set after
            // it replaces the guess, which would come from the process locale.
            hb_buffer_guess_segment_properties(buffer_);
            if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(buffer_, language);
            hb_shape(font->hb, buffer_, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
            const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer_, &count);
            // Thickened outlines are wider, so the advance grows as well: a strength of 85 units
            // rounds to one pixel.
            const int bolder = font->emboldenStrength ? Round26(font->emboldenStrength) : 0;
            for (unsigned g = 0; g < count; ++g) {
                ShapedGlyph glyph;
                glyph.id = info[g].codepoint;
                glyph.face = face;
                glyph.cluster = std::min<uint32_t>(info[g].cluster, static_cast<uint32_t>(s.size() - 1));
                glyph.xOffset = Round26(position[g].x_offset);
                glyph.yOffset = Round26(position[g].y_offset);
                // Glyphs that don't move the pen, such as combining marks, must stay at zero or
                // they would push the next letter away.
                glyph.advance = Round26(position[g].x_advance) + (position[g].x_advance ? bolder : 0);
                // A ligature puts its whole advance on the first code point of its cluster and the
                // others keep 0, so sums over a range of code points still give its width.
                layout.advance[glyph.cluster] += glyph.advance;
                layout.glyphs.push_back(glyph);
            }
        }
        begin = end;
    }
}

// Shapes and wraps the text at one size. Fit and Balance call it repeatedly with other sizes or
// widths, and no glyph is drawn here. An empty layout comes back for empty text or without
// metrics.
FontSystem::Layout FontSystem::LayOut(const Shaped& text, int pixelSize, float lineSpacing, int maxWidth) {
    Layout layout;
    // Line height comes from the primary face alone, so a fallback character in a line doesn't
    // change the spacing.
    const Metrics* metrics = FaceMetrics(PrimaryFace(text.bold), pixelSize);
    if (!metrics || text.text.empty()) return layout;
    layout.ascent = metrics->ascent;
    const int descent = -metrics->descent;
    // A line skip of 38 with spacing 1.2 gives 45.6, rounded to 46. Negative spacing counts as
    // zero, which sets all lines on one baseline.
    layout.pitch = std::max(0, static_cast<int>(std::lround(metrics->lineSkip * std::max(0.f, lineSpacing))));
    ShapeRuns(text, pixelSize, layout);
    // A maxWidth of 0 is what callers pass for text that doesn't wrap; the line breaks in the text
    // still apply.
    for (const LineSpan& span : WrapText(text.text, layout.advance, maxWidth, text.language))
        layout.lines.push_back({span.begin, span.end, span.width});
    for (const Line& line : layout.lines) layout.width = std::max(layout.width, line.width);
    // The pitch counts between lines only: three lines with ascent 30, descent 7 and pitch 38 are
    // 30 + 7 + 2 * 38 = 113 high.
    layout.height = layout.ascent + descent + static_cast<int>(layout.lines.size() - 1) * layout.pitch;
    return layout;
}

// Turns a finished layout into quads clipped to the box, with y running down from its top. Glyphs
// met for the first time are rasterised here, as their size and offsets are needed.
void FontSystem::Place(const Shaped& text, const Layout& layout, int pixelSize, TextAnchor anchor,
                       int boxWidth, int boxHeight, TextLayout& out) {
    // The anchor values run row by row, three to a row: value 5 is column 2, row 1, which is right
    // aligned and vertically centred. Reordering the enum would break this.
    const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    const int top = row == 0   ? 0
                    : row == 1 ? FloorDiv2(boxHeight - layout.height)
                               : boxHeight - layout.height;
    const float w = static_cast<float>(boxWidth), h = static_cast<float>(boxHeight);
    const std::u32string& s = text.text;
    // The glyphs of a paragraph are one block of the list, in drawing order (a run set right to
    // left counts its code points down); each line takes those of its code points from the block.
    size_t paragraph = std::u32string::npos, blockBegin = 0, blockEnd = 0;
    for (size_t n = 0; n < layout.lines.size(); ++n) {
        const Line& line = layout.lines[n];
        size_t ps = line.begin;
        while (ps > 0 && s[ps - 1] != U'\n') --ps;
        if (ps != paragraph) {
            paragraph = ps;
            size_t pe = s.find(U'\n', line.begin);
            if (pe == std::u32string::npos) pe = s.size();
            // Paragraphs come in text order, so the search goes on from where the last block ended
            // and the glyph list is walked once.
            blockBegin = blockEnd;
            while (blockBegin < layout.glyphs.size() && layout.glyphs[blockBegin].cluster < ps) ++blockBegin;
            blockEnd = blockBegin;
            while (blockEnd < layout.glyphs.size() && layout.glyphs[blockEnd].cluster < pe) ++blockEnd;
        }
        const int baseline = top + layout.ascent + static_cast<int>(n) * layout.pitch;
        // Lines more than two sizes outside the box can't show: with a box 40 high and size 32,
        // baselines beyond 104 are skipped. The margin leaves room for tall accents and deep
        // descenders.
        if (baseline - 2 * pixelSize > boxHeight || baseline + 2 * pixelSize < 0) continue;
        int pen = column == 0 ? 0 : column == 1 ? FloorDiv2(boxWidth - line.width) : boxWidth - line.width;
        for (size_t g = blockBegin; g < blockEnd; ++g) {
            const ShapedGlyph& shaped = layout.glyphs[g];
            if (shaped.cluster < line.begin || shaped.cluster >= line.end) continue;
            const int x = pen + shaped.xOffset;
            // The pen moves before any skip below, so glyphs left out still take their width and
            // the rest of the line stays in place.
            pen += shaped.advance;
            // A very long line only costs the glyphs that show.
            if (x > boxWidth + 2 * pixelSize || pen < -2 * pixelSize) continue;
            Glyph* glyph = GlyphOf(shaped.face, pixelSize, shaped.id);
            if (!glyph->rasterised) Rasterise(*glyph);
            if (glyph->Blank()) continue;
            TextLayout::Quad q;
            q.glyph = glyph;
            const float x0 = static_cast<float>(x) + glyph->left;
            // HarfBuzz offsets point up and the box's y runs down, so the offset is subtracted.
            const float y0 = static_cast<float>(baseline - shaped.yOffset) + glyph->top;
            const float x1 = x0 + glyph->width, y1 = y0 + glyph->height;
            // Clipped to the box, as a picture of the box would be.
            const float cx0 = std::max(x0, 0.f), cy0 = std::max(y0, 0.f);
            const float cx1 = std::min(x1, w), cy1 = std::min(y1, h);
            if (cx1 <= cx0 || cy1 <= cy0) continue;
            q.x = cx0, q.y = cy0, q.width = cx1 - cx0, q.height = cy1 - cy0;
            // The fractions say which part of the glyph is left after clipping: x0 = -5 with width
            // 20 is cut at 0, so u0 = 0.25 and u1 = 1.
            q.u0 = (cx0 - x0) / glyph->width, q.u1 = (cx1 - x0) / glyph->width;
            q.v0 = (cy0 - y0) / glyph->height, q.v1 = (cy1 - y0) / glyph->height;
            out.quads.push_back(q);
        }
    }
}

// Chooses the text size. Without bestFit it is the style's own; with it, the largest size from
// bestFitMin up that fits the box, or the minimum if none does.
bool FontSystem::Fit(const Shaped& shaped, const TextStyle& style, int boxWidth, int boxHeight,
                     Layout& layout, int& size) {
    size = std::clamp(static_cast<int>(std::lround(style.fontSize)), 1, kMaxPixelSize);
    const int wrapWidth = style.wrap ? boxWidth : 0;
    layout = LayOut(shaped, size, style.lineSpacing, wrapWidth);
    // Shrinking to fit, a word is not cut in two while a smaller size could keep it whole.
    auto fits = [&](const Layout& l) {
        return l.width <= boxWidth && l.height <= boxHeight && (!style.bestFit || !CutsAWord(shaped, l));
    };
    if (!style.bestFit || fits(layout)) {
        Balance(shaped, style, layout, size);
        return true;
    }
    // The smallest size allowed is used even when it still does not fit (or still cuts a word).
    int lo = std::clamp(style.bestFitMin, 1, size), hi = size - 1;
    // Laid out up front as the result to fall back on, so the loop can end without a hit.
    Layout best = LayOut(shaped, lo, style.lineSpacing, wrapWidth);
    int bestSize = lo;
    ++lo;
    // From size 32 with a minimum of 10 it tries 21, then 26 if that fits or 15 if not. Halving
    // relies on smaller sizes fitting whenever a larger one does.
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
    Balance(shaped, style, layout, size);
    return true;
}

bool FontSystem::CutsAWord(const Shaped& shaped, const Layout& layout) {
    // Letters of scripts that put spaces between words (Latin, Cyrillic, Greek, Hangul): a line
    // that ends between two of them, with no space taken, has cut a word.
    auto inWord = [](char32_t c) {
        // Digits count as letters here, so a number isn't split either. The two codes left out of
        // the Latin range are the multiplication and division signs.
        return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
               (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F) ||
               (c >= 0xAC00 && c <= 0xD7A3);
    };
    for (size_t i = 0; i + 1 < layout.lines.size(); ++i) {
        const size_t end = layout.lines[i].end, next = layout.lines[i + 1].begin;
        // If one line ends at 5 and the next begins at 6, the break took a space or line end and
        // nothing was cut. Only where both positions are equal can a word have been split.
        if (end == 0 || end != next || next >= shaped.text.size()) continue;
        if (inWord(shaped.text[end - 1]) && inWord(shaped.text[next])) return true;
    }
    return false;
}

// Works on the size Fit has settled and only narrows the wrap width. Place centres each line in
// the full box, so a narrower layout doesn't shift the text.
void FontSystem::Balance(const Shaped& shaped, const TextStyle& style, Layout& layout, int size) {
    // Centred text that wraps is set in lines of even length: the narrowest width that needs no
    // more lines than the box does. A question does not end with its last word alone ("か？").
    const bool centred = style.alignment == TextAnchor::UpperCenter ||
                         style.alignment == TextAnchor::MiddleCenter ||
                         style.alignment == TextAnchor::LowerCenter;
    if (!style.wrap || !centred || layout.lines.size() < 2 || layout.width <= 0) return;
    const size_t lines = layout.lines.size();
    // If the box already forces a word to be cut, cuts are accepted in the trials too; otherwise a
    // narrower width must not bring one in.
    const bool cut = CutsAWord(shaped, layout);
    // No width below the average can hold the text in as many lines: two lines at most 300 wide
    // start the search at 150, and the first trial is at 225.
    int lo = std::max(1, layout.width / static_cast<int>(lines)), hi = layout.width;
    Layout best;
    bool found = false;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        Layout trial = LayOut(shaped, size, style.lineSpacing, mid);
        if (trial.lines.size() <= lines && (cut || !CutsAWord(shaped, trial))) {
            // mid stays in the range as the best so far, so the loop ends with the narrowest width
            // that passed. If none did, the layout from Fit is kept.
            best = std::move(trial), found = true, hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    if (found) layout = std::move(best);
}

// Sets text into quads for drawing: shape, fit, then place. frame goes to the atlas; Render passes
// 0.
TextLayout FontSystem::Arrange(std::string_view utf8, const TextStyle& style, int boxWidth, int boxHeight,
                               uint64_t frame) {
    TextLayout out;
    if (boxWidth > kMaxBoxSide || boxHeight > kMaxBoxSide || int64_t{boxWidth} * boxHeight > kMaxBoxPixels) {
        Log::Error("text: FontSystem: text box " + std::to_string(boxWidth) + "x" +
                   std::to_string(boxHeight) + " is too large to render");
        // Empty results carry the current epoch too, so a caller comparing epochs doesn't take
        // them for stale.
        out.epoch = epoch_;
        return out;
    }
    // EnsureReady comes last, so empty texts and boxes don't load any font.
    if (boxWidth <= 0 || boxHeight <= 0 || utf8.empty() || !EnsureReady()) {
        out.epoch = epoch_;
        return out;
    }
    atlas_.BeginUse(frame);
    if (glyphs_.size() > kMaxGlyphs) {
        // Pages stay: text already queued this frame still draws from them.
        glyphs_.clear();
        ++epoch_;
    }
    out.epoch = epoch_;
    Shaped shaped = Shape(utf8, style.bold);
    Layout layout;
    int size = 0;
    Fit(shaped, style, boxWidth, boxHeight, layout, size);
    Place(shaped, layout, size, style.alignment, boxWidth, boxHeight, out);
    out.pixelSize = size;
    return out;
}

// Draws the text in memory instead of through textures, from the same quads and atlas pages. The
// result has the size of the box, fully transparent where there is no text or no usable font.
TextImage FontSystem::Render(std::string_view utf8, const TextStyle& style, int boxWidth, int boxHeight) {
    TextImage image;
    boxWidth = std::max(0, boxWidth), boxHeight = std::max(0, boxHeight);
    if (boxWidth > kMaxBoxSide || boxHeight > kMaxBoxSide || int64_t{boxWidth} * boxHeight > kMaxBoxPixels) {
        Log::Error("text: FontSystem: text box " + std::to_string(boxWidth) + "x" +
                   std::to_string(boxHeight) + " is too large to render");
        return image;
    }
    image.width = boxWidth, image.height = boxHeight;
    std::vector<uint8_t> alpha(static_cast<size_t>(boxWidth) * boxHeight, 0);
    TextLayout layout = Arrange(utf8, style, boxWidth, boxHeight, 0);
    for (const TextLayout::Quad& q : layout.quads) {
        Glyph& glyph = *q.glyph;
        // Glyphs placed later may have taken over the atlas space of earlier ones, so each is
        // checked again, and drawn again if need be, just before its pixels are read.
        if (!Resident(glyph)) continue;
        const ImageRGBA& page = atlas_.PagePixels(glyph.slot.page);
        const int qx = static_cast<int>(std::lround(q.x)), qy = static_cast<int>(std::lround(q.y));
        const int qw = static_cast<int>(std::lround(q.width)), qh = static_cast<int>(std::lround(q.height));
        for (int dy = 0; dy < qh; ++dy) {
            const int y = qy + dy;
            if (y < 0 || y >= boxHeight) continue;
            // Samples at pixel centres: the first of 10 rows reads at 0.05 of the visible part.
            // Where a glyph is larger than its bitmap, several pixels read the same texel.
            const float v = q.v0 + (static_cast<float>(dy) + 0.5f) / static_cast<float>(qh) * (q.v1 - q.v0);
            const int ty = glyph.slot.y +
                           std::clamp(static_cast<int>(v * glyph.bitmapHeight), 0, glyph.bitmapHeight - 1);
            uint8_t* dst = alpha.data() + static_cast<size_t>(y) * boxWidth;
            for (int dx = 0; dx < qw; ++dx) {
                const int x = qx + dx;
                if (x < 0 || x >= boxWidth) continue;
                const float u =
                    q.u0 + (static_cast<float>(dx) + 0.5f) / static_cast<float>(qw) * (q.u1 - q.u0);
                const int tx = glyph.slot.x +
                               std::clamp(static_cast<int>(u * glyph.bitmapWidth), 0, glyph.bitmapWidth - 1);
                // The coverage is taken from the page's alpha channel.
                const unsigned a = page.At(tx, ty)[3];
                if (!a) continue;
                const unsigned d = dst[x];
                // Adds coverage where glyphs overlap without passing 255: 128 over 128 gives 128 +
                // (128 * 127 + 127) / 255 = 192.
                dst[x] = static_cast<uint8_t>(d + (a * (255 - d) + 127) / 255);
            }
        }
    }
    image.rgba.resize(alpha.size() * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
        uint8_t* p = image.rgba.data() + i * 4;
        // The colour is white also where alpha is zero; only alpha carries the text.
        p[0] = p[1] = p[2] = 255;
        p[3] = alpha[i];
    }
    return image;
}

// Gives the size of the text at the style's own size, without shrinking to fit or evening out
// lines, and without touching the atlas. Empty text or no usable font measures as zero.
FontSystem::Size FontSystem::Measure(std::string_view utf8, const TextStyle& style, int maxWidth) {
    if (utf8.empty() || !EnsureReady()) return {};
    Shaped shaped = Shape(utf8, style.bold);
    // The same rounding and limits as in Fit, so a box made from this measure matches what Arrange
    // sets.
    int size = std::clamp(static_cast<int>(std::lround(style.fontSize)), 1, kMaxPixelSize);
    Layout layout = LayOut(shaped, size, style.lineSpacing, style.wrap ? maxWidth : 0);
    return {layout.width, layout.height};
}

}  // namespace engine
