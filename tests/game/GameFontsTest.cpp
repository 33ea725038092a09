// The game finds the fonts it ships with in its own resources folder, with fontconfig unavailable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A resources folder made of links to the built one, leaving out `skip` (paths relative to it).
fs::path LinkedResources(const fs::path& dir, const std::set<std::string>& skip) {
    const fs::path built = WARDROBE_BUILT_RES, out = dir / "res";
    for (const auto& entry : fs::recursive_directory_iterator(built)) {
        const fs::path relative = fs::relative(entry.path(), built);
        if (skip.count(relative.string()) || skip.count(relative.begin()->string())) continue;
        if (entry.is_directory())
            fs::create_directories(out / relative);
        else
            fs::create_symlink(entry.path(), out / relative);
    }
    return out;
}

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
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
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

}  // namespace
