/*
 * Checks how text is decoded, matched to fonts, measured, wrapped, aligned and drawn, mostly by
 * rendering strings into RGBA buffers and reading the alpha channel back. Small helpers reduce a
 * buffer to a box of ink or a count of lines, which the cases compare with what Measure reports,
 * so measuring and drawing check one another. Cases on the shared fixture use the game's fonts
 * with the system's behind them; the others build font folders under the temporary directory and a
 * font system of their own.
 */
#include "engine/FontSystem.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

using engine::FontSystem;
using engine::TextAnchor;
using engine::TextImage;
using engine::TextStyle;

// 24 code points: words of 5, 6, 2, 5 and 2 letters with 4 single spaces between them. The word
// lists used below must match it.
const char* const kMixed = "Hello Привет 你好 こんにちは 안녕";

// Bounding box and summed alpha of the pixels that have any, with both ends inclusive. The
// minimums start huge and the maximums at -1, so the first pixel found replaces all four and an
// untouched box reads as empty.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    long total = 0;
    bool Empty() const { return maxX < 0; }
};

// Scans columns x0 up to but not including x1; a negative x1 stands for the image width. Both ends
// are clamped, so -3 to 950 on a 900 pixel wide image reads columns 0 to 899.
Ink InkOf(const TextImage& image, int x0 = 0, int x1 = -1) {
    Ink ink;
    if (x1 < 0) x1 = image.width;
    for (int y = 0; y < image.height; ++y)
        for (int x = std::max(0, x0); x < std::min(x1, image.width); ++x) {
            // Alpha is the last of a pixel's four bytes: at x = 2, y = 1 in a 900 pixel wide image
            // it is byte (900 + 2) * 4 + 3 = 3611.
            int a = image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
            if (!a) continue;
            ink.total += a;
            ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

// Groups of rows with ink, separated by empty rows: the visible lines.
int InkBands(const TextImage& image) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height; ++y) {
        bool any = false;
        for (int x = 0; x < image.width && !any; ++x)
            any = image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
        // Counts the step from an empty row to an inked one: rows ink, ink, empty, ink give 2. The
        // dot of an i adds a band of its own unless other glyphs cover the rows between.
        if (any && !inBand) ++bands;
        inBand = any;
    }
    return bands;
}

TextStyle Style(TextAnchor anchor = TextAnchor::UpperLeft, bool wrap = false) {
    TextStyle style;
    style.alignment = anchor;
    style.wrap = wrap;
    return style;
}

// The game's own fonts from the built resources folder, the system's behind them.
engine::FontSystemOptions GameFonts() {
    engine::FontSystemOptions options;
    options.bundledDir = std::string(WARDROBE_RES_DIR) + "/Fonts";
    return options;
}

class FontSystemTest : public ::testing::Test {
protected:
    FontSystem fonts{GameFonts()};
};

// Checks the string at three levels: the chosen face really holds the character, each word leaves
// ink where Measure predicts it, and the tops of fallback glyphs stand at the right height over
// the common baseline.
TEST_F(FontSystemTest, MixedScriptsEachGetARealGlyph) {
    const std::u32string text = FontSystem::DecodeUtf8(kMixed);
    ASSERT_EQ(text.size(), 24u);
    // SDL_ttf counts its initialisations, so this call and the matching TTF_Quit leave in place
    // one that the font system may hold.
    ASSERT_EQ(TTF_Init(), 0);
    for (char32_t c : text) {
        if (c == U' ') continue;
        FontSystem::FaceInfo face = fonts.FaceFor(c);
        ASSERT_FALSE(face.file.empty()) << "no font for U+" << std::hex << static_cast<unsigned>(c);
        TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), 16, face.index);
        ASSERT_NE(font, nullptr) << face.file;
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, c))
            << face.file << " lacks U+" << std::hex << static_cast<unsigned>(c);
        TTF_CloseFont(font);
    }
    TTF_Quit();

    // Every word lands where the layout puts it, with ink of its own.
    const TextStyle style = Style();
    TextImage image = fonts.Render(kMixed, style, 900, 60);
    ASSERT_EQ(image.width, 900);
    ASSERT_EQ(image.height, 60);
    ASSERT_EQ(image.rgba.size(), 900u * 60 * 4);
    const std::vector<std::string> words = {"Hello", "Привет", "你好", "こんにちは", "안녕"};
    std::string prefix;
    for (const std::string& word : words) {
        const int wordWidth = fonts.Measure(word, style, 0).width;
        const int end = fonts.Measure(prefix + word, style, 0).width;
        // Taken back from the end instead of measuring the prefix, which ends in a space: the
        // result then does not depend on how a trailing space is measured.
        const int start = end - wordWidth;
        ASSERT_GT(wordWidth, 20) << word;
        // A fifth is cut off both sides so a neighbour's overhang is not taken for this word's
        // ink: a word at 100 to 150 is read from 110 to 140.
        Ink ink = InkOf(image, start + wordWidth / 5, end - wordWidth / 5);
        EXPECT_GT(ink.total, 255 * 40) << word;
        prefix += word + " ";
    }

    // Fonts of different ascent share the baseline: 'H' sits on it, and each fallback glyph's top
    // is its font's bearing above it.
    const int baseline = InkOf(image, 0, fonts.Measure("H", style, 0).width).maxY + 1;
    ASSERT_GT(baseline, 20);
    ASSERT_EQ(TTF_Init(), 0);
    for (const char* word : {"你好", "안녕"}) {
        const std::u32string glyphs = FontSystem::DecodeUtf8(word);
        FontSystem::FaceInfo face = fonts.FaceFor(glyphs[0], false, "ja");
        // maxy is a height in pixels at the opened size, so it can be compared with the picture
        // only if 32 is the size the default style draws at.
        TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), 32, face.index);
        ASSERT_NE(font, nullptr);
        int top = 0, minx, maxx, miny, maxy, advance;
        for (char32_t c : glyphs)
            if (TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) == 0)
                top = std::max(top, maxy);
        TTF_CloseFont(font);
        const size_t at = std::string(kMixed).find(word);
        const int end = fonts.Measure(std::string(kMixed).substr(0, at) + word, style, 0).width;
        const int start = end - fonts.Measure(word, style, 0).width;
        // Rows count downwards and heights upwards: with the baseline at row 30 and a tallest
        // glyph of 26, the ink has to begin at row 4, give or take one.
        EXPECT_NEAR(InkOf(image, start, end).minY, baseline - top, 1) << word;
    }
    TTF_Quit();
    EXPECT_LT(InkOf(image).maxX, fonts.Measure(kMixed, style, 0).width + 3);
}

TEST_F(FontSystemTest, HanTakesTheRegionalFaceTheTextAsksFor) {
    FontSystem::FaceInfo simplified = fonts.FaceFor(U'你', false, "zh-cn");
    if (simplified.file.find("NotoSansCJK") == std::string::npos)
        GTEST_SKIP() << "Noto Sans CJK not installed";
    // Noto Sans CJK collections hold JP, KR, SC, TC, HK at faces 0 to 4.
    EXPECT_EQ(simplified.index, 2);
    // Written with an underscore and capitals, unlike zh-cn above: both spellings have to select a
    // regional face.
    EXPECT_EQ(fonts.FaceFor(U'你', false, "zh_TW").index, 3);
    EXPECT_EQ(fonts.FaceFor(U'你', false, "ja").index, 0);
    EXPECT_EQ(fonts.FaceFor(U'안', false, "zh-cn").index, 1);  // Hangul is Korean whatever the setting
    EXPECT_EQ(fonts.FaceFor(U'こ', false, "zh-cn").index, 0);
    EXPECT_NE(fonts.FaceFor(U'你', true, "zh-cn").file.find("Bold"), std::string::npos);
}

TEST_F(FontSystemTest, BoldDrawsHeavierStrokes) {
    for (const char* text : {"Hello", "你好"}) {
        TextStyle regular = Style(), bold = Style();
        bold.bold = true;
        long thin = InkOf(fonts.Render(text, regular, 300, 60)).total;
        long heavy = InkOf(fonts.Render(text, bold, 300, 60)).total;
        // At least a tenth more ink is asked for: 5000 for the regular strokes needs more than
        // 5500 for the bold ones.
        EXPECT_GT(heavy, thin * 11 / 10) << text;
    }
}

TEST_F(FontSystemTest, WrapsAtTheBoxWidth) {
    struct Case {
        const char* text;
        int width;
        int minLines;
    };
    const Case cases[] = {
        {"The quick brown fox jumps over the lazy dog", 200, 3},
        {"你好你好你好你好你好你好", 100, 4},            // no spaces: ideographs break anywhere
        {"Supercalifragilisticexpialidocious", 120, 3},  // one word wider than the box is cut
        {"Привет мир, как дела сегодня", 150, 2},
    };
    const TextStyle style = Style(TextAnchor::UpperLeft, true);
    const int oneLine = fonts.Measure("A", style, 0).height;
    // The step from one line to the next, which need not equal the height of a single line. A
    // block of n lines is oneLine + (n - 1) * pitch high, so with 38 and 36 a height of 110 means
    // (110 - 38) / 36 + 1 = 3 lines.
    const int pitch = fonts.Measure("A\nA", style, 0).height - oneLine;
    ASSERT_GT(pitch, 0);
    for (const Case& c : cases) {
        FontSystem::Size wide = fonts.Measure(c.text, style, 0);
        FontSystem::Size narrow = fonts.Measure(c.text, style, c.width);
        // The style wraps, but a width of 0 means no limit, so the text stays on one line.
        EXPECT_EQ(wide.height, oneLine) << c.text;
        EXPECT_LE(narrow.width, c.width) << c.text;
        EXPECT_GE((narrow.height - oneLine) / pitch + 1, c.minLines) << c.text;
        TextImage image = fonts.Render(c.text, style, c.width, 400);
        EXPECT_GE(InkBands(image), c.minLines) << c.text;
        EXPECT_LE(InkOf(image).maxX, c.width - 1) << c.text;
    }
    // Ideographs fill the rest of a line instead of moving down as one block, and a closing mark
    // never starts a line: it takes the ideograph before it along.
    const int fill = fonts.Measure("Hi 你好你", style, 0).width + 2;
    // Three ideographs fit behind "Hi" and the other three take the second line. Moved down as one
    // block, the six would not fit a single line of this box and would make a third.
    EXPECT_EQ(fonts.Measure("Hi 你好你好你好", style, fill).height, oneLine + pitch);
    const int four = fonts.Measure("你好你好", style, 0).width;
    // The box has room for four ideographs but not for the mark as well, so the lines become three
    // ideographs, then one with the mark. Measure reports the widest line, hence the width of
    // three.
    EXPECT_EQ(fonts.Measure("你好你好。", style, four + 2).width, fonts.Measure("你好你", style, 0).width);

    // No wrapping: one line, clipped at the box edge.
    TextImage clipped = fonts.Render(cases[0].text, Style(TextAnchor::UpperLeft, false), 200, 400);
    EXPECT_EQ(InkBands(clipped), 1);
    EXPECT_GE(InkOf(clipped).maxX, 195);

    // Explicit breaks and line spacing.
    TextStyle spaced = style;
    spaced.lineSpacing = 2.f;
    // "\r\n" has to count as one break: three lines are two steps high, and counting it twice
    // would add a third.
    EXPECT_EQ(fonts.Measure("A\nB\r\nC", style, 0).height, oneLine + 2 * pitch);
    EXPECT_NEAR(fonts.Measure("A\nB", spaced, 0).height, oneLine + 2 * pitch, 1);
}

// Centred text that wraps is set in even lines, so a question never leaves its last word alone;
// text set from the left still fills each line.
TEST_F(FontSystemTest, CentredTextWrapsIntoEvenLines) {
    // The widths of the ink of each line, top to bottom.
    auto lineWidths = [](const TextImage& image) {
        std::vector<int> widths;
        bool inBand = false;
        for (int y = 0; y < image.height; ++y) {
            int x0 = image.width, x1 = -1;
            for (int x = 0; x < image.width; ++x)
                if (image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3])
                    x0 = std::min(x0, x), x1 = x;
            if (x1 >= 0 && !inBand) widths.push_back(0);
            // Keeps the widest single row of the line, not the span of its rows together: rows
            // inked from 2 to 10 and from 5 to 14 give 10, not 13.
            if (x1 >= 0) widths.back() = std::max(widths.back(), x1 - x0 + 1);
            inBand = x1 >= 0;
        }
        return widths;
    };
    TextStyle centred = Style(TextAnchor::MiddleCenter, true);
    centred.fontSize = 40;
    TextStyle fromLeft = centred;
    fromLeft.alignment = TextAnchor::MiddleLeft;
    for (const char* text :
         {"お部屋をぜんぶ片付けますか？", "Do you really want to clear the whole room now?",
          "Вы точно хотите убрать всё из комнаты?"}) {
        // A box just too narrow for the whole text leaves a few characters over.
        const int whole = fonts.Measure(text, centred, 0).width;
        // With a whole width of 600 the box is 540. Set from the left, the first line must pass
        // 405; centred, it must stay below 405 and the second must be more than half as wide as
        // the first.
        const int box = whole * 9 / 10;
        const auto left = lineWidths(fonts.Render(text, fromLeft, box, 300));
        const auto even = lineWidths(fonts.Render(text, centred, box, 300));
        ASSERT_EQ(even.size(), 2u) << text;
        EXPECT_GT(even[1], even[0] / 2) << text;
        EXPECT_LT(even[0], box * 3 / 4) << text;
        ASSERT_EQ(left.size(), 2u) << text;
        EXPECT_GT(left[0], box * 3 / 4) << text;
    }
}

TEST_F(FontSystemTest, AnchorsPlaceTheInk) {
    const int w = 300, h = 200;
    for (int anchor = 0; anchor < 9; ++anchor) {
        SCOPED_TRACE(anchor);
        Ink ink = InkOf(fonts.Render("Hi", Style(static_cast<TextAnchor>(anchor)), w, h));
        ASSERT_FALSE(ink.Empty());
        // The nine anchors run row by row, so the remainder picks the column and the quotient the
        // row: 5 is column 2, row 1, the right edge at middle height.
        switch (anchor % 3) {
            case 0:
                EXPECT_LT(ink.minX, 6);
                break;
            case 1:
                EXPECT_NEAR((ink.minX + ink.maxX) / 2, w / 2, 4);
                break;
            case 2:
                EXPECT_GT(ink.maxX, w - 7);
                break;
        }
        switch (anchor / 3) {
            case 0:
                EXPECT_LT(ink.minY, 12);
                break;
            case 1:
                EXPECT_NEAR((ink.minY + ink.maxY) / 2, h / 2, 8);
                break;
            case 2:
                EXPECT_GT(ink.maxY, h - 12);
                break;
        }
    }
    // A one-font line hundreds of boxes wide still covers the box edge to edge, whatever the
    // alignment.
    std::string longLine;
    for (int i = 0; i < 400; ++i) longLine += "wardrobe ";
    for (TextAnchor anchor : {TextAnchor::MiddleLeft, TextAnchor::MiddleCenter, TextAnchor::MiddleRight}) {
        // Centred or set from the right, the line starts far to the left of column 0, so what
        // shows in the box comes from its middle or its end.
        TextImage image = fonts.Render(longLine, Style(anchor), 200, 50);
        EXPECT_FALSE(InkOf(image, 0, 8).Empty()) << static_cast<int>(anchor);
        EXPECT_FALSE(InkOf(image, 192, 200).Empty()) << static_cast<int>(anchor);
    }

    // Each line of a block is aligned on its own.
    Ink shortLine = InkOf(fonts.Render("Hello world\nHi", Style(TextAnchor::LowerRight), w, h));
    Ink twoLines = InkOf(fonts.Render("Hello world\nHi", Style(TextAnchor::UpperRight), w, h));
    EXPECT_GT(shortLine.maxX, w - 7);
    EXPECT_GT(twoLines.maxX, w - 7);
}

TEST_F(FontSystemTest, MeasureMatchesRenderedInk) {
    TextStyle wrapped = Style(TextAnchor::UpperLeft, true);
    for (const char* text : {"Hello", "Привет мир", kMixed, "Two\nlines here", "gjpqy ÅÉÎ"}) {
        FontSystem::Size size = fonts.Measure(text, wrapped, 0);
        // The 40 pixels to spare keep the box from clipping, so ink running past the measured size
        // would show up in the checks below.
        Ink ink = InkOf(fonts.Render(text, wrapped, size.width + 40, size.height + 40));
        SCOPED_TRACE(text);
        ASSERT_FALSE(ink.Empty());
        EXPECT_LE(ink.minX, 4);
        // maxX is the last inked column and width a count, hence the + 1.
        EXPECT_NEAR(ink.maxX + 1, size.width, 4);
        EXPECT_LE(ink.maxY + 1, size.height + 2);
        EXPECT_GE(ink.maxY + 1, size.height - 12);
    }
    EXPECT_EQ(fonts.Measure("", wrapped, 0).width, 0);
}

TEST_F(FontSystemTest, BestFitShrinksUntilTheTextFits) {
    TextStyle style = Style(TextAnchor::MiddleCenter, true);
    const char* text = "Save this outfit?";
    const int w = 120, h = 40;
    ASSERT_GT(fonts.Measure(text, style, w).height, h);
    // The largest size whose layout fits the box.
    TextStyle expected = style;
    // Works out by brute force the size best fit has to find, going down one unit at a time from
    // the style's own size. The assertions around it make sure that the full size does not fit and
    // that the loop took a step.
    while (expected.fontSize > 1.f) {
        FontSystem::Size size = fonts.Measure(text, expected, w);
        if (size.width <= w && size.height <= h) break;
        expected.fontSize -= 1.f;
    }
    ASSERT_LT(expected.fontSize, style.fontSize);
    style.bestFit = true;
    TextImage fitted = fonts.Render(text, style, w, h);
    // Compares every byte, so best fit must reach the same size, line breaks and position as
    // drawing at that size directly.
    EXPECT_EQ(fitted.rgba, fonts.Render(text, expected, w, h).rgba) << "expected size " << expected.fontSize;
    Ink ink = InkOf(fitted);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GT(ink.minY, 0);
    EXPECT_LT(ink.maxY, h - 1);

    // The minimum is a floor: text that cannot fit is drawn at it and clipped.
    style.bestFitMin = 20;
    expected.fontSize = 20.f;
    // The second style has best fit off, so equal pictures show that the search stopped at 20
    // although the text is still too large for the box.
    EXPECT_EQ(fonts.Render(text, style, 60, 20).rgba, fonts.Render(text, expected, 60, 20).rgba);
}

TEST_F(FontSystemTest, MalformedInputNeverBreaksIt) {
    struct Case {
        std::string bytes;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", U"\u20AC \U0001F600"},
        {"a\xC3", U"a\uFFFD"},                              // truncated at the end
        {"\xE2\x82z", U"\uFFFDz"},                          // truncated in the middle
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\x80\xFF", U"\uFFFD\uFFFD"},
    };
    // A sequence that starts well and breaks off gives one mark, as with the two bytes before "z".
    // Where the second byte is not allowed after the first, each byte gives its own: the three
    // bytes of the surrogate become three marks.
    for (const Case& c : cases) EXPECT_EQ(FontSystem::DecodeUtf8(c.bytes), c.decoded) << c.bytes;

    // A lone bad byte still shows as the replacement mark.
    EXPECT_FALSE(InkOf(fonts.Render("\xFF", Style(), 64, 64)).Empty());

    // The seed is constant and the generator's output is set by the C++ standard, so a failing
    // round comes back on the next run. The rounds mix lengths of 0 to 23 bytes, nine anchors,
    // wrapping on and off, and best fit in every third.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 24, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        TextStyle style = Style(static_cast<TextAnchor>(round % 9), round % 2);
        style.bestFit = round % 3 == 0;
        TextImage image = fonts.Render(bytes, style, 50 + round % 7, 30);
        ASSERT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * image.height * 4);
        fonts.Measure(bytes, style, 40);
    }
    // A negative height must end in an empty buffer, not turn into a huge size when converted to
    // size_t.
    EXPECT_EQ(fonts.Render("x", Style(), 0, -5).rgba.size(), 0u);
}

TEST(FontSystemOwnFoldersTest, NoFontLogsOnceAndRendersBlank) {
    const std::filesystem::path empty = std::filesystem::path(::testing::TempDir()) / "fontsystem_no_fonts";
    std::filesystem::create_directories(empty);
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    {
        engine::FontSystemOptions options;
        options.fontDirs = {empty.string()};
        FontSystem fonts(options);
        for (int i = 0; i < 2; ++i) {
            TextImage image = fonts.Render("Hello", Style(), 40, 20);
            ASSERT_EQ(image.width, 40);
            ASSERT_EQ(image.height, 20);
            ASSERT_EQ(image.rgba.size(), 40u * 20 * 4);
            EXPECT_TRUE(InkOf(image).Empty());
        }
        EXPECT_EQ(fonts.Measure("Hello", Style(), 0).width, 0);
    }
    engine::Log::SetSink({});
    // Two renders and a measure went through the same font system, yet the missing font is
    // reported once.
    EXPECT_EQ(errors.size(), 1u);

    // The same folder with one font in it is enough to draw.
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "DejaVu Sans not installed";
    std::filesystem::copy_file(dejavu, empty / "Own.ttf", std::filesystem::copy_options::overwrite_existing);
    engine::FontSystemOptions options;
    options.fontDirs = {empty.string()};
    FontSystem fonts(options);
    EXPECT_FALSE(InkOf(fonts.Render("Hello", Style(), 100, 40)).Empty());
    EXPECT_EQ(fonts.FaceFor(U'H').file, (empty / "Own.ttf").string());
    std::filesystem::remove_all(empty);
}

// Leaves a picture of the mixed string for a human eye.
// The browser's font list: a face cut down to one language's texts draws only for that language,
// and a face listed before its file has arrived is passed over until the fonts are found again.
TEST(FontSystemOwnFoldersTest, LanguageOnlyFacesAndAFaceThatArrivesLater) {
    const std::filesystem::path res = std::string(WARDROBE_RES_DIR) + "/Fonts";
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "fontsystem_arriving";
    // create_symlink fails where the name already exists, so links left by an earlier run have to
    // go first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* name : {"Comfortaa-Regular.ttf", "NotoSansCJK-Regular.ttc"})
        std::filesystem::create_symlink(res / name, dir / name);
    // The same collection under a second name: the file name in FaceFor's answer then tells which
    // entry of the list was chosen.
    std::filesystem::create_symlink(res / "NotoSansCJK-Regular.ttc", dir / "KoreanOnly.ttc");
    {
        // The inner scope closes the stream, so the list is complete on disk before the font
        // system reads it.
        std::ofstream list(dir / "fonts.json");
        // The order of the entries is their priority: "Later.ttc" stands before the full
        // collection, so it wins once its file is there.
        list << R"({"faces": [{"file": "Comfortaa-Regular.ttf"},
                              {"file": "KoreanOnly.ttc", "index": 1, "only": "ko"},
                              {"file": "Later.ttc", "index": 0},
                              {"file": "NotoSansCJK-Regular.ttc", "languages": {"ja": 0, "ko": 1}}]})";
    }
    engine::FontSystemOptions options;
    options.bundledDir = dir.string();
    options.useSystemFonts = false;
    FontSystem fonts(options);
    EXPECT_EQ(fonts.FaceFor(U'안', false, "ko").file, (dir / "KoreanOnly.ttc").string());
    // Two earlier entries are passed over here: the Korean one because the language is Japanese,
    // and "Later.ttc" because its file does not exist yet.
    EXPECT_EQ(fonts.FaceFor(U'你', false, "ja").file, (dir / "NotoSansCJK-Regular.ttc").string());
    EXPECT_EQ(fonts.FaceFor(U'你', false, "ja").index, 0);
    EXPECT_FALSE(InkOf(fonts.Render("你", Style(), 60, 60)).Empty());

    std::filesystem::create_symlink(res / "NotoSansCJK-Regular.ttc", dir / "Later.ttc");
    EXPECT_EQ(fonts.FaceFor(U'你', false, "ja").file, (dir / "NotoSansCJK-Regular.ttc").string())
        << "what was found stays found until the fonts are looked for again";
    // Drops the faces found so far. The object stays usable, and the next request reads the folder
    // again.
    fonts.Shutdown();
    EXPECT_EQ(fonts.FaceFor(U'你', false, "ja").file, (dir / "Later.ttc").string());
    EXPECT_FALSE(InkOf(fonts.Render("你", Style(), 60, 60)).Empty());
    std::filesystem::remove_all(dir);
}

TEST_F(FontSystemTest, WritesMixedScriptPicture) {
    const int w = 520, h = 200;
    TextStyle style = Style(TextAnchor::MiddleCenter, true);
    TextImage image = fonts.Render(
        std::string(kMixed) + "\n繁體中文 Ấp ĝj\nБольшой текст, 漢字かな交じり文です。", style, w, h);
    std::vector<uint8_t> pixels(image.rgba.size());
    // Lays white ink over a dark background by its alpha: 0 keeps the background, 255 gives white,
    // and 128 makes red 40 + 215 * 128 / 255 = 147.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const int a = image.rgba[i + 3];
        pixels[i] = static_cast<uint8_t>(40 + (255 - 40) * a / 255);
        pixels[i + 1] = static_cast<uint8_t>(30 + (255 - 30) * a / 255);
        pixels[i + 2] = static_cast<uint8_t>(70 + (255 - 70) * a / 255);
        pixels[i + 3] = 255;
    }
    // The surface uses the pixel vector's memory without copying it, so the vector has to live
    // until the surface is freed.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "fontsystem_mixed.png").string();
    EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    std::cout << "mixed-script picture: " << path << "\n";
}

}  // namespace
