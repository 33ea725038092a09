// The game finds the fonts it ships with in its own resources folder, with fontconfig unavailable,
// and draws every script of its texts with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

// Bright pixels of the launch error box (white text on a dark plum panel, 900 x 300 around
// (540, 1440) on a 1080 x 1920 screen).
int TextPixels(const Png& shot) {
    int bright = 0;
    for (int y = 1300; y < 1580; ++y)
        for (int x = 100; x < 980; ++x)
            if (shot.at(x, y)[0] > 200 && shot.at(x, y)[1] > 200 && shot.at(x, y)[2] > 200) ++bright;
    return bright;
}

TEST(GameFontsTest, TheGameDrawsTextFromItsOwnFontsWithFontconfigUnavailable) {
    const fs::path dir = TempDir("fonts");
    // Fontconfig with not a single font; the game has to find its fonts by itself.
    std::ofstream(dir / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
           "<fontconfig><cachedir>"
        << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    const std::string script = "wait-frames 10\nscreenshot " + (dir / "shot.png").string() + "\nquit\n";
    // Without the default language table the launch stops at its first step and says why in a
    // text box: text on the first screen.
    const fs::path withFonts = LinkedResources(dir / "a", {"Table/default_language.json"});
    const GameRun run = RunGame(dir, script, "--res " + withFonts.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Table/default_language"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FontSystem"), std::string::npos) << run.output;
    Png shot(dir / "shot.png");
    ASSERT_TRUE(shot.ok());
    ASSERT_EQ(shot.w(), 1080);
    EXPECT_GT(TextPixels(shot), 3000) << "the message shows";

    // The same without the fonts folder: nothing to draw with, and the log says so.
    const fs::path withoutFonts = LinkedResources(dir / "b", {"Table/default_language.json", "Fonts"});
    const GameRun bare = RunGame(dir, script, "--res " + withoutFonts.string());
    unsetenv("FONTCONFIG_FILE");
    ASSERT_EQ(bare.exitCode, 0) << bare.output;
    EXPECT_NE(bare.output.find("no usable font"), std::string::npos) << bare.output;
    Png blank(dir / "shot.png");
    ASSERT_TRUE(blank.ok());
    EXPECT_LT(TextPixels(blank), 50);
    fs::remove_all(dir);
}

// Every script the game ships texts in, drawn by the started game from its own fonts: the
// delete-all prompt of the dress screen in English, Russian, Simplified Chinese, Japanese and
// Korean, with a fontconfig that knows no font at all.
TEST(GameFontsTest, ThePromptsOfEveryScriptAreDrawnFromTheGamesOwnFonts) {
    const fs::path dir = TempDir("scripts");
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>"
                                      << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    struct Case {
        int lang;
        const char* table;
    };
    const std::vector<Case> cases = {{10, "en"}, {30, "ru"}, {40, "zh_cn"}, {22, "ja"}, {23, "ko"}};
    const auto tablePath = [](const char* table) {
        return fs::path(WARDROBE_BUILT_RES) / "Table" / (std::string("language_") + table + ".json");
    };
    // The prompt's text box on a 1080 x 1920 screen, and its dark ink.
    const int x0 = 160, y0 = 820, x1 = 920, y1 = 1020;
    auto ink = [&](const Png& shot) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (shot.at(x, y)[0] < 140 && shot.at(x, y)[1] < 110 && shot.at(x, y)[2] < 130) ++dark;
        return dark;
    };
    std::vector<std::unique_ptr<Png>> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::string expected;
        for (const auto& row : ReadJson(tablePath(c.table)))
            if (row["ID"] == 10024) expected = row["text"];
        ASSERT_FALSE(expected.empty());
        const fs::path tree = dir / (std::string(c.table) + ".json"),
                       shot = dir / (std::string(c.table) + ".png");
        fs::create_directories(dir / c.table);
        const GameRun run = RunGame(
            dir / c.table,
            "wait-frames 10\ntap BG/Start\nwait-frames 30\ntap UI/Delete\nwait-frames 30\ndump-tree " +
                tree.string() + "\nscreenshot " + shot.string() + "\nquit\n",
            "--no-java --lang " + std::to_string(c.lang));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("FontSystem"), std::string::npos) << run.output;
        const auto dump = ReadJson(tree);
        const auto* text = FindInTree(dump, "CanvasRoot/Canvas/DressPanel/UI/DeleteTip/bg/Text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ((*text)["text"], expected);
        shots.push_back(std::make_unique<Png>(shot));
        ASSERT_TRUE(shots.back()->ok());
        EXPECT_GT(ink(*shots.back()), 1500) << "the question is drawn";
    }
    unsetenv("FONTCONFIG_FILE");
    // Each language's question has glyphs of its own.
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b)
            EXPECT_GT(shots[a]->Diff(*shots[b], x0, y0, x1, y1), 2.0)
                << cases[a].table << " / " << cases[b].table;
    fs::remove_all(dir);
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
