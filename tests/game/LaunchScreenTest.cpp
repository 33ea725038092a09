/*
 * Runs the game on short scripts and judges it by what each run leaves behind: exit code, output
 * text, JSON dumps of the scene tree and screenshots. The two artwork tests share one script,
 * which dumps and photographs the loading screen early and dumps the tree again eight frames
 * later, before quitting. ScriptFor has to fill in the run's folder first, so that the test can
 * read the results back from there. The last test passes its own faulty scripts instead and reads
 * only the exit code and output.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

// The loading artwork is up for the first frames of the launch (it goes once the start screen is
// open); the layer roots stay.
const char* kLaunchScript =
    "wait-frames 2\n"
    "dump-tree {dir}/loading.json\n"
    "screenshot {dir}/shot.png\n"
    "wait-frames 8\n"
    "dump-tree {dir}/tree.json\n"
    "quit\n";

// The search starts again from the front after each replacement, so the loop ends only if the
// folder's path does not itself contain the placeholder. The 5 is the placeholder's length.
std::string ScriptFor(const std::filesystem::path& dir) {
    std::string s = kLaunchScript;
    for (size_t p; (p = s.find("{dir}")) != std::string::npos;) s.replace(p, 5, dir.string());
    return s;
}

TEST(LaunchScreenTest, TreeHoldsTheFourLayerRootsAndTheArtworkFollowsTheLanguage) {
    struct Lang {
        int number;
        const char* shown;
        const char* hidden;
        const char* art;
    };
    const Lang langs[] = {
        {40, "cn", "en", "title_cn"}, {10, "en", "cn", "title_en"}, {41, "cn", "en", "title_tw"}};
    std::vector<std::filesystem::path> shots;
    for (const auto& lang : langs) {
        const auto dir = TempDir("launch" + std::to_string(lang.number));
        const GameRun run = RunGame(dir, ScriptFor(dir), "--lang " + std::to_string(lang.number));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto tree = ReadJson(dir / "tree.json");
        const auto* root = FindInTree(tree, "CanvasRoot");
        ASSERT_TRUE(root);
        std::vector<std::string> layers;
        for (const auto& c : (*root)["children"]) layers.push_back(c["name"]);
        // Comparing whole vectors checks the order of the roots too, and fails on an extra or
        // missing one.
        EXPECT_EQ(layers,
                  (std::vector<std::string>{"Canvas", "CanvasEffect", "CanvasWindows", "CanvasTips"}));
        const auto loading = ReadJson(dir / "loading.json");
        const auto* shown = FindInTree(loading, std::string("CanvasRoot/Canvas/StartLoading/") + lang.shown);
        const auto* hidden =
            FindInTree(loading, std::string("CanvasRoot/Canvas/StartLoading/") + lang.hidden);
        // Both variants must be in the dump, the inactive one included, before their flags can be
        // read.
        ASSERT_TRUE(shown && hidden);
        EXPECT_TRUE((*shown)["active"].get<bool>()) << lang.number;
        EXPECT_FALSE((*hidden)["active"].get<bool>()) << lang.number;
        // Languages 40 and 41 both show the cn node, so only the sprite name tells them apart.
        EXPECT_EQ((*shown)["sprite"], lang.art);
        shots.push_back(dir / "shot.png");
    }
    // The indexes follow the order of langs: 40, 10, 41. A failed ASSERT in the loop leaves the
    // test, so all three paths exist here.
    Png cn(shots[0]), en(shots[1]), tw(shots[2]);
    ASSERT_TRUE(cn.ok() && en.ok() && tw.ok());
    // The pixel regions compared below are fixed coordinates that fit this size.
    ASSERT_EQ(cn.w(), 1080);
    ASSERT_EQ(cn.h(), 1920);
    EXPECT_GT(cn.Variety(), 40) << "the loading artwork is drawn";
    // The title band differs between the two variants; the room below it is the same picture.
    EXPECT_GT(cn.Diff(en, 100, 260, 980, 700), 8.0);
    EXPECT_LT(cn.Diff(en, 0, 1000, 1080, 1900), 0.5);
    // The two Chinese titles differ only in their second big character.
    EXPECT_GT(tw.Diff(cn, 100, 260, 980, 700), 0.5);
    EXPECT_LT(tw.Diff(cn, 0, 1000, 1080, 1900), 0.5);
}

TEST(LaunchScreenTest, TheLoadingArtCoversScreensOfEveryShape) {
    // Width over height is about 0.46, 0.75 and 0.56, so the first two lie on either side of the
    // 1080x1920 shape.
    const std::pair<const char*, const char*> screens[] = {
        {"1080x2340", "420"}, {"1536x2048", "264"}, {"1080x1920", "420"}};
    for (const auto& [screen, dpi] : screens) {
        const auto dir = TempDir(std::string("loading-") + screen);
        const GameRun run =
            RunGame(dir, ScriptFor(dir), std::string("--lang 10 --screen ") + screen + " --dpi " + dpi);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto loading = ReadJson(dir / "loading.json");
        const auto* area = FindInTree(loading, "CanvasRoot/Canvas/StartLoading");
        const auto* art = FindInTree(loading, "CanvasRoot/Canvas/StartLoading/Background");
        ASSERT_TRUE(area && art);
        // Only sizes are compared, not positions, with half a unit of slack for rounding.
        for (int axis : {0, 1})
            EXPECT_GE((*art)["size"][axis].get<float>() + 0.5f, (*area)["size"][axis].get<float>())
                << screen << " axis " << axis;
        // Not more than it must: one side fits exactly.
        const bool fits = std::abs((*art)["size"][0].get<float>() - (*area)["size"][0].get<float>()) < 0.5f ||
                          std::abs((*art)["size"][1].get<float>() - (*area)["size"][1].get<float>()) < 0.5f;
        EXPECT_TRUE(fits) << screen;
    }
}

TEST(LaunchScreenTest, AFailingCommandStopsTheRunNamingTheLine) {
    const auto dir = TempDir("badscript");
    const GameRun run = RunGame(dir, "wait-frames 2\n\ntap Canvas/NoSuchButton\nscreenshot x.png\n", "");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("script.txt:3"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Canvas/NoSuchButton"), std::string::npos) << run.output;
    // There is no quit here, so the run has to end through the error itself.
    const GameRun unknown = RunGame(dir, "jump 3\n", "");
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_NE(unknown.output.find("script.txt:1: unknown command"), std::string::npos) << unknown.output;
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
