#pragma once
// Text rasteriser: lays out UTF-8 text in a box and renders it to a white, alpha-coverage image.
// Fonts come from fontconfig; any code point the primary font lacks is drawn with a font that has
// it, so one string can mix Latin, Cyrillic, Chinese, Japanese and Korean.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;
typedef struct _FcConfig FcConfig;

namespace engine {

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
    // Families tried in order for the primary font; fontconfig's sans-serif follows them.
    std::vector<std::string> primaryFamilies = {"Comfortaa", "Quicksand", "DejaVu Sans", "Noto Sans"};
    // When not empty, only fonts in these folders are used instead of the system's fonts.
    std::vector<std::string> fontDirs;
};

class FontSystem {
public:
    struct Size {
        int width = 0, height = 0;
    };

    static FontSystem& Instance();

    FontSystem();
    explicit FontSystem(FontSystemOptions options);
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    // Rasterises `utf8` into a box of boxWidth x boxHeight pixels; the image has exactly that size.
    // Text overflowing vertically is clipped; horizontally it is wrapped or clipped.
    TextImage Render(std::string_view utf8, const TextStyle& style, int boxWidth, int boxHeight);
    // Size the laid-out text takes at style.fontSize: the widest line's advance by the lines' height.
    // maxWidth <= 0 (or style.wrap off) lays out without wrapping; bestFit is not applied.
    Size Measure(std::string_view utf8, const TextStyle& style, int maxWidth);

    // Language whose glyph forms Han characters take when the text itself gives no hint
    // (kana means Japanese, Hangul means Korean): "zh-cn", "zh-tw", "zh-hk", "ja", "ko", or
    // empty for fontconfig's default.
    void SetLanguage(std::string_view language);

    // Which font file and face index draws `codePoint` (empty file when no font has it).
    struct FaceInfo {
        std::string file;
        int index = 0;
    };
    FaceInfo FaceFor(char32_t codePoint, bool bold = false, std::string_view language = {});

    // Closes every font and lets go of SDL_ttf and fontconfig; the next call starts them again.
    // The destructor does this too; call it before the program stops SDL_ttf for good.
    void Shutdown();

    // Invalid bytes become U+FFFD, one per maximal ill-formed subsequence; never throws.
    static std::u32string DecodeUtf8(std::string_view utf8);

private:
    struct Face {
        std::string file;
        int index = 0;
        bool syntheticBold = false;
    };
    struct Line {
        size_t begin = 0, end = 0;  // code point range, trailing spaces excluded
        int width = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        int width = 0, height = 0;
        int ascent = 0, pitch = 0;
    };
    struct Shaped;  // decoded text with the face chosen for each code point

    bool EnsureReady();
    int PrimaryFace(bool bold);
    int FindFace(char32_t cp, bool bold, std::string_view language);
    int FaceOf(char32_t cp, bool bold, std::string_view language);
    int AddFace(const std::string& file, int index, bool syntheticBold);
    TTF_Font* Font(int face, int pixelSize);
    Shaped Shape(std::string_view utf8, bool bold);
    int RunAdvance(const Shaped& text, size_t begin, size_t end, int pixelSize);
    Layout LayOut(const Shaped& text, int pixelSize, float lineSpacing, int maxWidth);
    void Draw(const Shaped& text, const Layout& layout, int pixelSize, TextAnchor anchor, int boxWidth,
              int boxHeight, std::vector<uint8_t>& alpha);
    void BlitRun(TTF_Font* font, const std::string& utf8, char32_t first, std::u32string_view run, int pen,
                 int baseline, int boxWidth, int boxHeight, std::vector<uint8_t>& alpha);

    FontSystemOptions options_;
    FcConfig* config_ = nullptr;  // a reference we hold
    bool ttfStarted_ = false;
    bool fontconfigFailed_ = false;
    bool noFontReported_ = false;
    std::string language_;
    std::vector<std::string> languages_;  // interned for the fallback key
    std::vector<Face> faces_;
    int primary_[2] = {-2, -2};                       // by bold; -2 unresolved, -1 none
    std::unordered_map<uint64_t, int> fallback_;      // (code point, bold, language) -> face or -1
    std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (face, pixel size) -> open font
};

}  // namespace engine
