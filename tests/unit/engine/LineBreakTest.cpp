#include "engine/LineBreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FontSystem.h"

namespace {

using engine::FontSystem;

// A fixed-pitch model of a font: ASCII, Latin and Cyrillic letters one column, CJK and Hangul two,
// combining marks none, so widths in a table read as columns.
int Columns(char32_t c) {
    if (engine::IsCombiningMark(c)) return 0;
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60))
        return 2;
    return 1;
}

std::string Utf8(std::u32string_view s) {
    return engine::FontSystem::EncodeUtf8(s);
}

// The lines of `text` in a box `width` columns wide, joined by '|'.
std::string Wrap(const std::string& text, int width, const char* language = "") {
    const std::u32string s = FontSystem::DecodeUtf8(text);
    std::vector<int> advance;
    for (char32_t c : s) advance.push_back(c == U'\n' ? 0 : Columns(c));
    std::string out;
    for (const engine::LineSpan& line : engine::WrapText(s, advance, width, language)) {
        if (!out.empty()) out += '|';
        out += Utf8(std::u32string_view(s).substr(line.begin, line.end - line.begin));
        int columns = 0;
        for (size_t i = line.begin; i < line.end; ++i) columns += advance[i];
        EXPECT_EQ(line.width, columns) << text;
    }
    return out;
}

TEST(LineBreakTest, LinesEndWhereUnicodeAllowsAndTheBoxEnds) {
    struct Case {
        const char* text;
        int width;
        const char* lines;
        const char* language = "";
    };
    const Case cases[] = {
        // Spaces: the break follows them, they hang at the line's end and vanish at its start.
        {"The quick brown fox", 10, "The quick|brown fox"},
        {"The quick brown fox", 9, "The quick|brown fox"},
        {"The quick brown fox", 0, "The quick brown fox"},
        {"a    b", 1, "a|b"},
        {"Привет мир, как дела", 11, "Привет мир,|как дела"},
        // A hyphen lets the line end after it.
        {"well-known words", 6, "well-|known|words"},
        // A word wider than the box is cut where it stops fitting.
        {"Supercalifragilistic", 8, "Supercal|ifragili|stic"},
        {"x Supercalifragilistic", 8, "x|Supercal|ifragili|stic"},
        // Combining marks stay on their base, even where the cut falls.
        {"e\u0301e\u0301e\u0301e\u0301", 3, "e\u0301e\u0301e\u0301|e\u0301"},
        // Explicit breaks always end a line; an empty paragraph is an empty line.
        {"one\ntwo three", 20, "one|two three"},
        {"a\n\nb", 5, "a||b"},
        // Ideographs break between any two, but a closing mark never starts a line and an opening
        // one never ends it.
        {"你好你好你好", 4, "你好|你好|你好"},
        {"你好。你好", 4, "你|好。|你好"},
        {"你好「好」", 6, "你好|「好」"},
        {"Hello 世界", 8, "Hello 世|界"},
        // Small kana and the prolonged sound mark cling to what comes before them.
        {"ひらがなっとく", 8, "ひらが|なっとく", "ja"},
        {"ゲームのルールを", 9, "ゲームの|ルールを", "ja"},
        // A katakana word is one word: "アン|ロック" is never a line end ...
        {"アイテムをアンロック", 14, "アイテムを|アンロック", "ja"},
        {"アンロックする", 10, "アンロック|する", "ja"},
        {"ボタン・アンロック", 12, "ボタン・|アンロック", "ja"},
        // ... unless the word alone is wider than the box.
        {"アンロック", 6, "アンロ|ック", "ja"},
        // Korean breaks at spaces, not between the syllables of a word.
        {"잠금 해제하기 완료", 10, "잠금|해제하기|완료", "ko"},
        // Numbers with their signs and separators hold together.
        {"Price ¥1,000", 8, "Price|¥1,000"},
        {"100% done", 5, "100%|done"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width, c.language), c.lines) << c.text << " at " << c.width;
}

TEST(LineBreakTest, ZeroWidthSpaceOffersABreakAndMalformedInputIsSafe) {
    EXPECT_EQ(Wrap("ab\u200Bcd", 3), "ab\u200B|cd");
    // Fewer advances than code points, nothing to lay out, a box narrower than any character.
    const std::u32string text = U"abc def";
    const int two[] = {1, 1};
    EXPECT_FALSE(engine::WrapText(text, two, 2).empty());
    EXPECT_EQ(engine::WrapText(U"", {}, 10).size(), 1u);
    EXPECT_EQ(Wrap("abc", 0), "abc");
    EXPECT_EQ(Wrap("你好", 1), "你|好");
}

// Through the real fonts: the Japanese button text wraps as a word.
TEST(LineBreakTest, JapaneseButtonTextWrapsAsWords) {
    engine::FontSystemOptions options;
    options.bundledDir = std::string(WARDROBE_RES_DIR) + "/Fonts";
    FontSystem fonts(options);
    engine::TextStyle style;
    style.alignment = engine::TextAnchor::UpperLeft;
    const int oneLine = fonts.Measure("ア", style, 0).height;
    const int first = fonts.Measure("アイテムを", style, 0).width;
    const int word = fonts.Measure("アンロック", style, 0).width;
    ASSERT_GT(word, 0);
    // Room for "アイテムをアン" but not the whole word after it: the word moves down whole.
    const int box = fonts.Measure("アイテムをアン", style, 0).width + 2;
    const FontSystem::Size size = fonts.Measure("アイテムをアンロック", style, box);
    EXPECT_EQ(size.width, std::max(first, word));
    EXPECT_GT(size.height, oneLine);
    EXPECT_LT(size.height, 2 * oneLine + oneLine / 2);
}

}  // namespace
