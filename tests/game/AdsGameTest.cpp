// The game with the desktop demo advert network: a rewarded video watched to the end, one closed
// before its reward, no fill, a desktop without Java, and a Java side that fails once started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

// Each rewarded-video log line checked below is a fixed prefix plus this id, so a changed id in
// the settings table fails those counts until this constant follows it.
const char* kRewardId = "5d0f3b6c1a9e4f7280b2c4d6e8f01a3c";  // the shipped settings table's

// The script waits for the video to be ready before asking for it, since asking too early only
// logs that none is ready. It waits for the reward before tapping Close, so the close comes after
// the payout, and it dumps the tree with the advert open and again after it has gone.
TEST(AdsGameTest, ARewardedVideoWatchedToTheEndPaysOnceAndCloses) {
    const auto dir = TempDir("ads-watched");
    const auto run = RunWithAdverts(dir, "loadDelayMs=200\nadvertSeconds=3\n", R"(
        ads-wait-ready 30
        ads-reward
        ads-wait-event reward-callback 1 30
        screenshot )" + (dir / "advert.png").string() + R"(
        dump-tree )" + (dir / "open.json").string() + R"(
        tap DemoAdvert/Card/LearnMore
        ads-wait-event clicked 1 30
        tap DemoAdvert/Close
        ads-wait-event rewarded-closed 1 30
        wait-seconds 1
        dump-tree )" + (dir / "after.json").string() + R"(
        quit
    )");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The script's wait shows only that the reward came. The exact count also rejects a second
    // payout logged at any time up to the quit.
    EXPECT_EQ(Count(run.output, "script: the reward callback ran"), 1) << run.output;
    EXPECT_EQ(Count(run.output, std::string("tovik_sdk : adRewarded|") + kRewardId), 1);
    // The flag in the close message has to agree with the payout: true here, false when the video
    // is cut short in the next test.
    EXPECT_EQ(Count(run.output,
                    std::string("tovik_sdk : AdClosed|") + kRewardId + R"(, extraJson:{"watched":true})"),
              1);
    EXPECT_NE(run.output.find(std::string("TovikSDKDemo try to show:") + kRewardId), std::string::npos);
    EXPECT_EQ(Count(run.output, std::string("tovik_sdk : AdClicked|rewardVideo|") + kRewardId), 1);

    // The tree is kept in a variable because FindNamed hands back a pointer into it. The later
    // lookup in after.json can use a temporary, as its result is only compared with null within
    // the same statement.
    const auto open = ReadJson(dir / "open.json");
    const auto* advert = FindNamed(open, "DemoAdvert");
    ASSERT_NE(advert, nullptr);
    EXPECT_EQ(FindNamed(ReadJson(dir / "after.json"), "DemoAdvert"), nullptr);

    Png shot(dir / "advert.png");
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.w(), 1080);
    EXPECT_EQ(shot.h(), 1920);
    // A blank picture could have the right size too, so the number of different colours is checked
    // as well.
    EXPECT_GT(shot.Variety(), 8);

    // The finished video reached the attribution service of the demo network once.
    const std::string analytics = ReadAll(dir / "data" / "analytics.jsonl");
    // The properties are part of the searched text, so a record with another value does not count.
    EXPECT_EQ(Count(analytics, R"("event":"rewardAdsPersonalValue","properties":{"imputedValue":"0.01"})"), 1)
        << analytics;
    EXPECT_NE(analytics.find(R"("event":"identifier_requested","properties":{"identifier":"imei"})"),
              std::string::npos);
    EXPECT_NE(analytics.find(R"("event":"identifier_requested","properties":{"identifier":"android_id"})"),
              std::string::npos);
    EXPECT_EQ(Count(analytics, R"("event":"native_click_level_1")"), 1);
    EXPECT_NE(analytics.find(
                  R"("service":"analytics","event":"user_set_once","properties":{"Lunet_Channel":"Tovik"})"),
              std::string::npos);
    EXPECT_EQ(analytics.find("WdStudio"), std::string::npos) << "the developer key must not be written down";
}

// Nothing taps Close here: the network ends the video by itself. The 4 s wait after the close is
// as long as the whole advert (advertSeconds=4), so a reward still tied to the video's natural end
// would be logged before the quit and counted.
TEST(AdsGameTest, ARewardedVideoClosedBeforeItsEndPaysNothing) {
    const auto dir = TempDir("ads-skipped");
    const auto run = RunWithAdverts(dir, "loadDelayMs=200\nadvertSeconds=4\ncloseBeforeReward=true\n", R"(
        ads-wait-ready 30
        ads-reward
        ads-wait-event rewarded-closed 1 30
        wait-seconds 4
        quit
    )");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "script: the reward callback ran"), 0) << run.output;
    EXPECT_EQ(Count(run.output, "tovik_sdk : adRewarded|"), 0);
    EXPECT_EQ(Count(run.output,
                    std::string("tovik_sdk : AdClosed|") + kRewardId + R"(, extraJson:{"watched":false})"),
              1);
}

// The script waits for a second load error before asking, so the request is made after loading has
// failed more than once. The 20 frames give the toast time to appear in the dump.
TEST(AdsGameTest, NoFillShowsTheLoadingToast) {
    const auto dir = TempDir("ads-nofill");
    const auto run = RunWithAdverts(dir, "loadDelayMs=100\nnoFill=true\n", R"(
        ads-wait-event error 2 30
        ads-reward
        wait-frames 20
        dump-tree )" + (dir / "tree.json").string() + R"(
        quit
    )");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("tovik_sdk : AdError|no fill"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("script: ads-reward found no video ready"), std::string::npos);
    const auto tree = ReadJson(dir / "tree.json");
    const auto* toast = FindNamed(tree, "Toast");
    ASSERT_NE(toast, nullptr);
    // Indexing a const JSON object with a key it lacks is undefined, so the key is checked before
    // it is read.
    ASSERT_TRUE(toast->contains("children"));
    const auto* text = FindNamed((*toast)["children"], "Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((*text)["text"], "No video is ready yet. Try again in a moment!");
}

// The script uses a plain wait instead of ads-wait-ready, because no advert can become ready
// without Java. Asking for one must still be answered in the log, and the run must end normally.
TEST(AdsGameTest, WithoutJavaTheGameSaysSoOnceAndShowsNoAdvert) {
    const auto dir = TempDir("ads-nojava");
    const auto run = RunWithAdverts(dir, "", R"(
        wait-seconds 2
        ads-reward
        wait-frames 20
        quit
    )",
                                    "--no-java --log-level debug");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "ads: no Java runtime for the advert network (switched off with --no-java)"),
              1)
        << run.output;
    EXPECT_NE(run.output.find("tovik ad TovikSDK version: 1.6.3"), std::string::npos);
    EXPECT_EQ(run.output.find("tovik ad TovikSDKAndroid"), std::string::npos);
    EXPECT_NE(run.output.find("script: ads-reward found no video ready"), std::string::npos);
}

// A Java machine that starts but cannot take the game's classes (a jar that is not one, a jar
// with a class missing): the game runs on without adverts, the analytics records made while it
// was starting reach the analytics file all the same, and the machine it leaves behind is no
// leak of ours (the run is leak-checked in the sanitizer build, as other runs without Java are).
TEST(AdsGameTest, AJavaSideThatFailsAfterStartingLosesNoAnalyticsRecord) {
    const auto dir = TempDir("ads-badjar");
    const fs::path classes = dir / "classes";
    fs::create_directories(classes);
    // The jar tool unpacks into the current folder, hence the cd in the same command.
    const GameRun unpacked = RunCommand("cd " + classes.string() + " && " + JAVA_JAR_BIN + " xf " +
                                        WARDROBE_BUILT_RES + "/java/wardrobe-ads.jar");
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    // remove returns false when the file was not there, so a moved or renamed class stops the test
    // here instead of leaving a complete jar to be packed again.
    ASSERT_TRUE(fs::remove(classes / "studio/wardrobe/bridge/NativeRunnable.class"));
    // For each case, name is its folder, make writes the bad jar and missing is the class the log
    // must name. The garbage jar fails at the listener proxy, while the jar lacking one class gets
    // past it and fails at NativeRunnable.
    const struct {
        const char* name;
        std::function<void(const fs::path& jar)> make;
        const char* missing;
    } cases[] = {
        {"garbage", [](const fs::path& jar) { std::ofstream(jar) << "this is not a jar"; },
         "studio/wardrobe/bridge/TovikSDKListenerProxy"},
        {"class-missing",
         [&](const fs::path& jar) {
             // With -C and the dot, entries are stored relative to the classes folder, so their
             // paths still match the package names.
             const GameRun packed = RunCommand(std::string(JAVA_JAR_BIN) + " cf " + jar.string() + " -C " +
                                               classes.string() + " .");
             ASSERT_EQ(packed.exitCode, 0) << packed.output;
         },
         "studio/wardrobe/bridge/NativeRunnable"},
    };
    for (const auto& c : cases) {
        // Each case has its own folder, so records written by one run cannot satisfy the checks of
        // the other.
        const fs::path run = dir / c.name;
        const fs::path res = LinkedResources(run, {"java"});
        fs::create_directories(res / "java");
        c.make(res / "java" / "wardrobe-ads.jar");
        fs::create_directories(run / "data");
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before the game starts.
        std::ofstream(run / "script.txt") << "wait-frames 5\nads-wait-java 60\nwait-frames 5\nquit\n";
        // The Java machine uses segmentation faults internally, so AddressSanitizer must leave
        // that signal alone and let the machine install its own handler. The leak suppressions
        // cover what the machine leaves behind, and print_suppressions=0 keeps their summary out
        // of the output.
        const GameRun game = RunCommand(
            std::string(
                "env ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1 LSAN_OPTIONS=suppressions=") +
            WARDROBE_SOURCE_DIR + "/tests/lsan.supp:print_suppressions=0 " + WARDROBE_BIN +
            " --headless --script " + (run / "script.txt").string() + " --data-dir " +
            (run / "data").string() + " --res " + res.string());
        ASSERT_EQ(game.exitCode, 0) << c.name << "\n" << game.output;
        EXPECT_EQ(Count(game.output, std::string("the game's Java classes are missing or do not match (") +
                                         c.missing + ")"),
                  1)
            << c.name << "\n"
            << game.output;
        // The advert calls made meanwhile cannot be kept: the log says how many were lost.
        EXPECT_EQ(Count(game.output,
                        "calls made while the machine was starting cannot run (the machine is not there)"),
                  1)
            << c.name << "\n"
            << game.output;
        // A set, because a service and event pair may occur on several lines: identifier_requested
        // is written for both imei and android_id in the first test. Only presence matters here,
        // not how often.
        std::set<std::string> recorded;
        std::ifstream lines(run / "data" / "analytics.jsonl");
        for (std::string line; std::getline(lines, line);) {
            // parse throws on a line that is not whole JSON, so a record cut off in writing fails
            // the test too.
            const auto record = nlohmann::json::parse(line);
            recorded.insert(record["service"].get<std::string>() + " " + record["event"].get<std::string>());
        }
        for (const char* expected : {"attribution dev_key_set", "attribution identifier_requested",
                                     "attribution start", "analytics config", "analytics user_set_once"})
            EXPECT_EQ(recorded.count(expected), 1u) << c.name << ": " << expected << "\n" << game.output;
    }
    // A failed ASSERT in the test body returns before this, leaving the folder behind to look
    // into.
    fs::remove_all(dir);
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
