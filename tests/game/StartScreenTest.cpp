#include <gtest/gtest.h>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

// Launch, wait for the start screen, screenshot; tap the middle, wait 0.3 s, screenshot.
std::string StartScript(const std::filesystem::path& dir, int w, int h) {
    const std::string x = std::to_string(w / 2), y = std::to_string(h / 2);
    return "wait-frames 5\n"
           "dump-tree " +
           (dir / "tree.json").string() +
           "\n"
           "screenshot " +
           (dir / "start.png").string() +
           "\n"
           "press " +
           x + " " + y +
           "\n"
           "release " +
           x + " " + y +
           "\n"
           "wait-seconds 0.3\n"
           "screenshot " +
           (dir / "burst.png").string() +
           "\n"
           "quit\n";
}

struct Screen {
    int w, h;
    float dpi;
    const char* tag;
};

TEST(StartScreenTest, TitleFollowsTheLanguageAndATapBurstsOverIt) {
    struct Lang {
        int number;
        const char* shown;
        const char* hidden;
        const char* art;
    };
    // Traditional Chinese shows the Chinese title node with its own art (衣櫥).
    const Lang langs[] = {{40, "cn", "en", "title_cn"},
                          {6, "cn", "en", "title_cn"},
                          {41, "cn", "en", "title_tw"},
                          {10, "en", "cn", "title_en"}};
    for (const Lang& lang : langs) {
        const auto dir = TempDir("start" + std::to_string(lang.number));
        const GameRun run =
            // Seeded: the burst's particles fly in random directions, and some draws leave less of
            // the region covered than others.
            RunGame(dir, StartScript(dir, 1080, 1920),
                    "--lang " + std::to_string(lang.number) + " --seed 20240601");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto tree = ReadJson(dir / "tree.json");
        EXPECT_EQ(FindInTree(tree, "CanvasRoot/Canvas/StartLoading"), nullptr)
            << "the loading artwork is gone";
        const auto* shown = FindInTree(tree, std::string("CanvasRoot/Canvas/StartPanel/BG/") + lang.shown);
        const auto* hidden = FindInTree(tree, std::string("CanvasRoot/Canvas/StartPanel/BG/") + lang.hidden);
        ASSERT_TRUE(shown && hidden) << "the start screen is up";
        EXPECT_TRUE((*shown)["active"].get<bool>()) << lang.number;
        EXPECT_FALSE((*hidden)["active"].get<bool>()) << lang.number;
        EXPECT_EQ((*shown)["sprite"], lang.art);
        EXPECT_TRUE(FindInTree(tree, "CanvasRoot/Canvas/StartPanel/BG/Start"));
        EXPECT_TRUE(FindInTree(tree, "CanvasRoot/CanvasTips/clickPtc")) << "the touch particle is ready";

        Png start(dir / "start.png"), burst(dir / "burst.png");
        ASSERT_TRUE(start.ok() && burst.ok());
        EXPECT_GT(start.Variety(), 40) << "the start screen is drawn";
        // The burst shows around the tap; the bottom left corner, away from it and from anything
        // that moves, stays as it was.
        EXPECT_GT(burst.Diff(start, 390, 810, 690, 1110), 6.0) << "particles over the start screen";
        EXPECT_LT(burst.Diff(start, 0, 1700, 200, 1920), 0.5);
    }
}

TEST(StartScreenTest, NothingIsClippedOnTallPhonesAndTablets) {
    // A 3:4 tablet at a real tablet's dpi, at a phone's, and at a monitor's.
    const Screen screens[] = {{1080, 1920, 420, "phone"},    {1080, 2340, 420, "tall"},
                              {1536, 2048, 264, "tablet"},   {1536, 2048, 420, "tablet-420"},
                              {1536, 2048, 96, "tablet-96"}, {1200, 1920, 240, "tablet-10:16"}};
    for (const Screen& s : screens) {
        const auto dir = TempDir(std::string("screen-") + s.tag);
        const GameRun run = RunGame(dir, StartScript(dir, s.w, s.h),
                                    "--lang 10 --screen " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                                        " --dpi " + std::to_string(static_cast<int>(s.dpi)));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        Png start(dir / "start.png");
        ASSERT_TRUE(start.ok());
        ASSERT_EQ(start.w(), s.w);
        ASSERT_EQ(start.h(), s.h);
        // The room covers the whole screen: no bare band at any edge.
        for (int y : {2, s.h / 2, s.h - 3})
            for (int x : {2, s.w / 2, s.w - 3}) {
                const uint8_t* p = start.at(x, y);
                EXPECT_FALSE(p[0] < 8 && p[1] < 8 && p[2] < 8) << s.tag << " black at " << x << "," << y;
            }
        // The title and the start button lie inside the screen, with room to spare.
        const auto tree = ReadJson(dir / "tree.json");
        const auto* button = FindInTree(tree, "CanvasRoot/Canvas/StartPanel/BG/Start");
        const auto* title = FindInTree(tree, "CanvasRoot/Canvas/StartPanel/BG/en");
        ASSERT_TRUE(button && title);
        EXPECT_TRUE((*title)["active"].get<bool>());
        EXPECT_GT((*button)["position"][1].get<float>(), (*button)["size"][1].get<float>() / 2) << s.tag;

        // Where they land on the room art, as fractions of its height: the button on the rug in
        // front of the wardrobe (the rug spans 0.05 to 0.14 from the bottom), the title clear of
        // the wardrobe's top (0.41 from the top). The room is centred on the screen.
        const auto* bg = FindInTree(tree, "CanvasRoot/Canvas/StartPanel/BG");
        const auto* room = FindInTree(tree, "CanvasRoot/Canvas/StartPanel/BG/Room");
        ASSERT_TRUE(bg && room);
        const float screenH = (*bg)["size"][1].get<float>(), roomH = (*room)["size"][1].get<float>();
        const float hidden = (roomH - screenH) / 2;  // art below (and above) the screen
        const float onRug = ((*button)["position"][1].get<float>() + hidden) / roomH;
        EXPECT_GT(onRug, 0.05f) << s.tag;
        EXPECT_LT(onRug, 0.14f) << s.tag << ": the start button covers the wardrobe";
        const float titleBottom =
            (-(*title)["position"][1].get<float>() + (*title)["size"][1].get<float>() + hidden) / roomH;
        EXPECT_LT(titleBottom, 0.41f) << s.tag << ": the title covers the wardrobe";
    }
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
