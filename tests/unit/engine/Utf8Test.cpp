/*
 * Checks how raw bytes are read as code points, one step at a time and over whole strings. The
 * first test runs a table of byte strings through DecodeAt at offset 0 and expects IsValid to
 * agree. The second reads a mixed string through the font's decoder, where a broken sequence may
 * cost one mark but none of the text after it.
 */
#include "engine/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FontSystem.h"

namespace {

using engine::utf8::DecodeAt;

struct Case {
    const char* what;
    std::string bytes;
    bool ok;        // the first sequence is well formed
    // A broken sequence takes its longest usable start, at least 1: E4 B8 cut short takes 2, but
    // E0 80 AF takes 1, since 80 may not follow E0.
    size_t length;  // bytes the first step takes
    char32_t codePoint;
};

TEST(Utf8Test, DecodesOneSequenceOrTakesTheBrokenStartOfOne) {
    const std::vector<Case> cases = {
        {"ASCII", "A", true, 1, U'A'},
        {"two bytes", "\xC3\xA9", true, 2, U'\u00E9'},
        {"three bytes", "\xE4\xB8\xAD", true, 3, U'\u4E2D'},
        {"four bytes", "\xF0\x9F\x91\x97", true, 4, U'\U0001F457'},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, 4, U'\U0010FFFF'},
        {"last before the surrogates", "\xED\x9F\xBF", true, 3, U'\uD7FF'},
        {"stray continuation byte", "\x80", false, 1, 0},
        {"overlong two-byte lead", "\xC0\xAF", false, 1, 0},
        {"overlong three bytes", "\xE0\x80\xAF", false, 1, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, 1, 0},
        {"surrogate", "\xED\xA0\x80", false, 1, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, 1, 0},
        {"lead past F4", "\xF5\x80\x80\x80", false, 1, 0},
        {"truncated three bytes", "\xE4\xB8", false, 2, 0},
        {"truncated four bytes", "\xF0\x9F\x91", false, 3, 0},
        {"continuation missing mid-way",
         "\xE4\xB8"
         "A",
         false, 2, 0},
    };
    for (const Case& c : cases) {
        const engine::utf8::Step step = DecodeAt(c.bytes, 0);
        EXPECT_EQ(step.ok, c.ok) << c.what;
        EXPECT_EQ(step.length, c.length) << c.what;
        if (c.ok) {
            EXPECT_EQ(step.codePoint, c.codePoint) << c.what;
        }
        // Each row holds a single sequence, good or broken, so the whole string is valid exactly
        // when its first step is.
        EXPECT_EQ(engine::utf8::IsValid(c.bytes), c.ok) << c.what;
    }
}

TEST(Utf8Test, TextShowsOneReplacementPerBrokenSequenceAndReadsOnAfterIt) {
    // The font's decoder: a truncated sequence before a letter is one U+FFFD, and the letter stays.
    EXPECT_EQ(engine::FontSystem::DecodeUtf8("a\xE4\xB8"
                                             "b\x80\xC3\xA9"),
              U"a\uFFFDb\uFFFD\u00E9");
    EXPECT_TRUE(engine::utf8::IsValid(""));
    // ED BF BF would be U+DFFF, the last surrogate, and the good letters before it do not make up
    // for that.
    EXPECT_FALSE(engine::utf8::IsValid("ok\xED\xBF\xBF"));
}

}  // namespace
