#pragma once
// Text rasteriser: lays out UTF-8 text in a box and turns it into glyphs kept in shared atlas
// pages, drawn as quads (Text) or composed into a white, alpha-coverage image (Render).
// Fonts ship with the game (resources folder Fonts/, listed in Fonts/fonts.json); any code point
// the primary font lacks is drawn with a font that has it, so one string can mix Latin, Cyrillic,
// Chinese, Japanese and Korean. On the desktop, fonts installed through fontconfig are a fallback
// for what the game's own fonts lack.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/GlyphAtlas.h"

typedef struct _FcConfig FcConfig;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;
typedef struct hb_buffer_t hb_buffer_t;

namespace engine {

class Texture;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    float fontSize = 32.f;  // pixel size of the em
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;  // word wrap at the box width; CJK may break between any two ideographs
    bool bold = false;
    float lineSpacing = 1.0f;  // multiple of the primary font's line height
    bool bestFit = false;      // shrink from fontSize down to bestFitMin until the text fits the box
    int bestFitMin = 10;
};

// White glyphs with coverage in alpha, straight (not premultiplied) RGBA8888, row-major,
// 4 bytes per pixel R,G,B,A in memory order.
struct TextImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct FontSystemOptions {
    // Families tried in order for the primary font among the system's fonts; fontconfig's
    // sans-serif follows them.
    std::vector<std::string> primaryFamilies = {"Comfortaa", "Quicksand", "DejaVu Sans", "Noto Sans"};
    // When not empty, only fonts in these folders are used (through fontconfig), neither the
    // game's own fonts nor the system's.
    std::vector<std::string> fontDirs;
    // Folder of the fonts that ship with the game and their fonts.json; empty means "Fonts" in
    // the resources folder (Resources::Root()) as it is when text is first drawn.
    std::string bundledDir;
    bool useBundledFonts = true;
#ifdef __ANDROID__
    bool useSystemFonts = false;
#else
    bool useSystemFonts = true;  // fontconfig, for code points the game's own fonts lack
#endif
};

// A glyph of a face at one pixel size: its bitmap box and where the bitmap is in the atlas.
struct Glyph {
    // Bitmap box relative to the pen on the baseline, y down, in pixels of the size asked for.
    float left = 0, top = 0, width = 0, height = 0;
    int bitmapWidth = 0, bitmapHeight = 0;  // texels (fewer than width x height above kMaxRasterSize)
    GlyphAtlas::Slot slot;
    uint64_t key = 0;
    bool rasterised = false;  // the bitmap box is known (metrics alone serve measuring)
    bool Blank() const { return bitmapWidth <= 0 || bitmapHeight <= 0; }
};

// Text laid out in a box, as glyph boxes in box pixels (origin top left, y down), clipped to it.
struct TextLayout {
    struct Quad {
        Glyph* glyph = nullptr;
        float x = 0, y = 0, width = 0, height = 0;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // the part of the glyph's bitmap shown, 0 to 1
    };
    std::vector<Quad> quads;
    int pixelSize = 0;   // the size drawn at (after best fit)
    uint64_t epoch = 0;  // FontSystem::Epoch() it was made in
};

class FontSystem {
public:
    struct Size {
        int width = 0, height = 0;
    };
    // Glyphs are rasterised at most this large; larger text scales them up.
    static constexpr int kMaxRasterSize = 256;
    // At most this many fonts (a face at a pixel size) are open at once.
    static constexpr size_t kMaxOpenFonts = 16;

    static FontSystem& Instance();

    FontSystem();
    explicit FontSystem(FontSystemOptions options);
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    // Replaces the options (Android: no system fonts); every font is closed and found again.
    void SetOptions(FontSystemOptions options);

    // Rasterises `utf8` into a box of boxWidth x boxHeight pixels; the image has exactly that size.
    // Text overflowing vertically is clipped; horizontally it is wrapped or clipped.
    TextImage Render(std::string_view utf8, const TextStyle& style, int boxWidth, int boxHeight);
    // Size the laid-out text takes at style.fontSize: the widest line's advance by the lines' height.
    // maxWidth <= 0 (or style.wrap off) lays out without wrapping; bestFit is not applied.
    Size Measure(std::string_view utf8, const TextStyle& style, int maxWidth);
    // The glyphs of `utf8` laid out as Render lays them out, to be drawn from the atlas.
    // `frame` is the renderer's frame number when drawing (0 for a layout used at once).
    TextLayout Arrange(std::string_view utf8, const TextStyle& style, int boxWidth, int boxHeight,
                       uint64_t frame = 0);
    // The atlas texture and texel rectangle of a glyph of a layout made in this epoch, rasterised
    // again if its page was reused since; nullptr when it has no bitmap. `frame` is the renderer's
    // frame number: pages drawn from in that frame are kept until it ends.
    Texture* GlyphTexture(Glyph& glyph, uint64_t frame, Rect& texels);
    // Changes when every glyph was dropped (Shutdown, or the glyph table outgrowing its bound):
    // layouts of an earlier epoch are stale.
    uint64_t Epoch() const { return epoch_; }

    // Language whose glyph forms Han characters take when the text itself gives no hint
    // (kana means Japanese, Hangul means Korean): "zh-cn", "zh-tw", "zh-hk", "ja", "ko", or
    // empty for the default (Japanese forms in the game's own fonts).
    void SetLanguage(std::string_view language);
    const std::string& Language() const { return language_; }

    // Which font file and face index draws `codePoint` (empty file when no font has it).
    struct FaceInfo {
        std::string file;
        int index = 0;
    };
    FaceInfo FaceFor(char32_t codePoint, bool bold = false, std::string_view language = {});

    struct Stats {
        size_t openFonts = 0, glyphs = 0;
        int atlasPages = 0;
    };
    Stats GetStats() const;

    // Closes every font, drops the glyphs and lets go of FreeType and fontconfig; the next call
    // starts them again. The destructor does this too.
    void Shutdown();

    // Invalid bytes become U+FFFD, one per maximal ill-formed subsequence; never throws.
    static std::u32string DecodeUtf8(std::string_view utf8);
    // The code points as UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
    static std::string EncodeUtf8(std::u32string_view text);

private:
    struct Face {
        std::string file;
        int index = 0;
        bool syntheticBold = false;
        std::shared_ptr<const std::string> bytes;  // the game's own fonts are read into memory
        bool bundled = false;
        bool broken = false;
    };
    struct Bundled {
        std::string regular, bold;                 // full paths
        int index = 0;                             // face index when no language is asked for
        std::map<std::string, int> languageIndex;  // face index by language ("ja", "zh-cn", …)
        std::string only;                          // when set, drawn only for this language
    };
    // A glyph out of shaping: which glyph of which face, for which code point, and where.
    struct ShapedGlyph {
        uint32_t id = 0;
        int face = -1;
        uint32_t cluster = 0;                       // index of the first code point it draws
        int xOffset = 0, yOffset = 0, advance = 0;  // pixels; yOffset is up
    };
    struct Line {
        size_t begin = 0, end = 0;  // code point range, trailing spaces excluded
        int width = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        int width = 0, height = 0;
        int ascent = 0, pitch = 0;
        std::vector<int> advance;         // per code point: the advances of the glyphs it starts
        std::vector<ShapedGlyph> glyphs;  // in drawing order, paragraph by paragraph
    };
    struct Metrics {
        int ascent = 0, descent = 0, lineSkip = 0;
    };
    // A face open at a pixel size, with its HarfBuzz font for shaping.
    struct OpenFont {
        FT_Face face = nullptr;
        hb_font_t* hb = nullptr;
        int emboldenStrength = 0;  // 26.6 pixels, for a face drawn bold by thickening its outlines
    };
    struct Shaped;  // decoded text with the face chosen for each code point

    bool EnsureReady();
    void LoadBundled();
    bool EnsureFontconfig();
    int PrimaryFace(bool bold);
    int FindFace(char32_t cp, bool bold, std::string_view language);
    int FindBundledFace(char32_t cp, bool bold, std::string_view language);
    int FindSystemFace(char32_t cp, bool bold, std::string_view language);
    int FaceOf(char32_t cp, bool bold, std::string_view language);
    int AddFace(const std::string& file, int index, bool syntheticBold, bool bundled);
    bool Provides(int face, char32_t cp);
    OpenFont* Font(int face, int pixelSize);
    void Close(OpenFont& font);
    void ShapeRuns(const Shaped& text, int pixelSize, Layout& layout);
    const Metrics* FaceMetrics(int face, int pixelSize);
    Glyph* GlyphOf(int face, int pixelSize, uint32_t glyphId);
    bool Rasterise(Glyph& glyph);
    bool Resident(Glyph& glyph);
    Shaped Shape(std::string_view utf8, bool bold);
    Layout LayOut(const Shaped& text, int pixelSize, float lineSpacing, int maxWidth);
    void Place(const Shaped& text, const Layout& layout, int pixelSize, TextAnchor anchor, int boxWidth,
               int boxHeight, TextLayout& out);
    bool Fit(const Shaped& shaped, const TextStyle& style, int boxWidth, int boxHeight, Layout& layout,
             int& size);
    void Balance(const Shaped& shaped, const TextStyle& style, Layout& layout, int size);
    static bool CutsAWord(const Shaped& shaped, const Layout& layout);

    FontSystemOptions options_;
    FcConfig* config_ = nullptr;  // a reference we hold
    FT_Library library_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
    bool fontconfigTried_ = false;
    bool bundledLoaded_ = false;
    bool noFontReported_ = false;
    std::string language_;
    std::vector<std::string> languages_;  // interned for the fallback key
    std::vector<Face> faces_;
    std::vector<Bundled> bundled_;
    std::map<std::string, std::shared_ptr<const std::string>> fileBytes_;
    int primary_[2] = {-2, -2};                    // by bold; -2 unresolved, -1 none
    std::unordered_map<uint64_t, int> fallback_;   // (code point, bold, language) -> face or -1
    std::unordered_map<uint64_t, bool> provides_;  // (face, code point) -> has a glyph
    // Open fonts, most recently used first; the map points into the list.
    std::list<std::pair<uint64_t, OpenFont>> openOrder_;
    std::unordered_map<uint64_t, std::list<std::pair<uint64_t, OpenFont>>::iterator> open_;
    std::unordered_map<uint64_t, Metrics> metrics_;  // (face, pixel size)
    std::unordered_map<uint64_t, Glyph> glyphs_;     // (face, pixel size, glyph id)
    GlyphAtlas atlas_;
    uint64_t epoch_ = 1;
};

}  // namespace engine
