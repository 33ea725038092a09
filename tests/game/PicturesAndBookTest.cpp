// Pictures and the suit book in the real game: a decorated room captured in screenshot mode and
// shared through the desktop handler (a stub program named by the game's setting), the suit book
// unlocked by counted adverts on the demo network across a restart and put on from the dress
// screen and from the room, and the dress screen's transparent character picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <vector>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Pictures(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A handler that writes each argument it gets on a line of `record`.
fs::path StubHandler(const fs::path& dir, const fs::path& record) {
    const fs::path stub = dir / "open-stub.sh";
    std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string()
                        << "'; done\n";
    ::chmod(stub.c_str(), 0755);
    return stub;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string kToDressScreen =
    "wait-frames 5\ntap StartPanel/BG/Start\nwait-panel DressPanel\nwait-frames 30\n";
const std::string kSaveToRoom =
    "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\nwait-panel RoomPanel\nwait-frames 10\n";

std::string Text(const nlohmann::json& tree, const std::string& entry, const std::string& child) {
    const auto* item = FindNamed(tree, entry);
    if (!item) return "<no " + entry + ">";
    const auto* node = FindInTree((*item)["children"], child);
    return node ? node->value("text", std::string("<no text>")) : "<no " + child + ">";
}

bool Shown(const nlohmann::json& tree, const std::string& entry, const std::string& child) {
    const auto* item = FindNamed(tree, entry);
    const auto* node = item ? FindInTree((*item)["children"], child) : nullptr;
    return node && node->value("active", true);
}

TEST(PicturesGameTest, ScreenshotModeCapturesTheRoomWithoutItsPanelAndShareHandsThePictureToTheDesktop) {
    const auto dir = TempDir("screenshot");
    // Spaces and shell syntax in the folder: the handler is started without a shell.
    const fs::path pictures = dir / "My Pictures $(touch pwned)";
    const fs::path record = dir / "handler.txt";
    const fs::path stub = StubHandler(dir, record);
    const std::string script = kToDressScreen + "tap Tab4\nwait-frames 3\ntap Cell4003\nwait-frames 3\n" +
                               kSaveToRoom +
                               "tap Tab1\ntap RoomGridBodyItem_1\ndrag RoomRole_1 380 900\n"
                               "tap Tab3\ntap RoomGridItem_30004\ndrag RoomItem_30004 760 480\n"
                               "tap UI/Screen\n"
                               "wait-seconds 2\n"  // the bar folded, the touch effect over
                               "dump-tree " +
                               (dir / "mode.json").string() +
                               "\n"
                               "screenshot " +
                               (dir / "mode.png").string() +
                               "\n"
                               "screenshot-without CanvasRoot/Canvas/RoomPanel/ScreenPanel " +
                               (dir / "room-alone.png").string() +
                               "\n"
                               "tap ScreenPanel/UI/Screen\n"
                               "wait-frames 30\n"
                               "wait-active ScreenPanel/UI/Close 20\nwait-frames 20\n"
                               "dump-tree " +
                               (dir / "captured.json").string() +
                               "\n"
                               "tap ScreenPanel/UI/Share\n"
                               "wait-seconds 2\n"
                               "wait-active ScreenPanel/UI/Close 20\ntap ScreenPanel/UI/Close\n"
                               "wait-frames 20\n"
                               "dump-tree " +
                               (dir / "closed.json").string() +
                               "\n"
                               "quit\n";
    const GameRun run = RunGame(dir, script,
                                "--screen 1080x1920 --no-java --pictures-dir '" + pictures.string() +
                                    "' --open-with '" + stub.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists("pwned")) << "a file name reached a shell";

    // Screen, then Share: two new pictures, neither over the other, nothing half-written left.
    const auto files = Pictures(pictures);
    ASSERT_EQ(files.size(), 2u) << run.output;
    for (const auto& f : files) {
        EXPECT_EQ(f.extension(), ".png");
        EXPECT_NE(f.filename().string().find("_room"), std::string::npos) << f;
    }
    // The handler got the shared picture as its one argument; the other is the first capture.
    const auto opened = Lines(record);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(opened[0] == files[0].string() || opened[0] == files[1].string()) << opened[0];
    const fs::path firstCapture = opened[0] == files[0].string() ? files[1] : files[0];

    Png first(firstCapture), shown(dir / "mode.png");
    ASSERT_TRUE(first.ok() && shown.ok());
    EXPECT_EQ(first.w(), 1080);
    EXPECT_EQ(first.h(), 1920);
    // The screenshot panel sits at the bottom centre (its template: 620 x 210, 70 above the edge).
    const int px0 = 230, px1 = 850, py0 = 1920 - 70 - 210, py1 = 1920 - 70;
    // Everywhere else (beyond its shadow) the capture is the room exactly as the screen shows it.
    const int m = 60;
    EXPECT_LT(first.Diff(shown, 0, 0, 1080, py0 - m), 0.5);
    EXPECT_LT(first.Diff(shown, 0, py0 - m, px0 - m, 1920), 0.5);
    EXPECT_LT(first.Diff(shown, px1 + m, py0 - m, 1080, 1920), 0.5);
    // Where the panel is on screen, the picture has the room under it: the whole capture is the
    // room as drawn with the panel taken away.
    EXPECT_GT(first.Diff(shown, px0 + 20, py0 + 20, px1 - 20, py1 - 20), 10.0);
    Png alone(dir / "room-alone.png");
    ASSERT_TRUE(alone.ok());
    EXPECT_LE(first.MaxDiff(alone, 0, 0, 1080, 1920), 1);
    EXPECT_EQ(first.at(540, 1800)[3], 255) << "the room capture is opaque";

    // While in the mode the bar and the fold button are gone; the panel's buttons come back after a
    // capture, and leaving restores the bar.
    const auto mode = ReadJson(dir / "mode.json");
    EXPECT_EQ(FindNamed(mode, "Flex"), nullptr);
    const auto* panel = FindInTree(mode, "CanvasRoot/Canvas/RoomPanel/ScreenPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(panel->value("groupAlpha", 0.0), 0.99);
    const auto captured = ReadJson(dir / "captured.json");
    EXPECT_NE(FindInTree(captured, "CanvasRoot/Canvas/RoomPanel/ScreenPanel/UI"), nullptr);
    EXPECT_TRUE(FindInTree(captured, "CanvasRoot/Canvas/RoomPanel/ScreenPanel/UI")->value("active", true));
    const auto* toast = FindNamed(captured, "Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(Text(captured, "Toast", "Text"), "Picture saved!");
    const auto closed = ReadJson(dir / "closed.json");
    EXPECT_NE(FindNamed(closed, "Flex"), nullptr);
    EXPECT_LT(FindInTree(closed, "CanvasRoot/Canvas/RoomPanel/ScreenPanel")->value("groupAlpha", 1.0), 0.01);
}

// The "Picture saved!" toast of one capture is still up when the player takes the next within a
// second, and Share takes one more: every picture is the room alone, so all three are the same.
TEST(PicturesGameTest, CapturesInQuickSuccessionAndTheSharedOneCarryNoToast) {
    const auto dir = TempDir("screenshot-twice");
    const fs::path pictures = dir / "pictures";
    const fs::path stub = StubHandler(dir, dir / "handler.txt");
    const std::string script =
        kToDressScreen + kSaveToRoom +
        "tap UI/Screen\nwait-seconds 2\n"
        // The buttons come back once the picture is written (off
        // the main thread, so in real time) and its toast is up.
        "tap ScreenPanel/UI/Screen\nwait-frames 30\nwait-active ScreenPanel/UI/Screen 20\n"
        "wait-frames 2\ndump-tree " +
        (dir / "between.json").string() +
        "\n"
        "tap ScreenPanel/UI/Screen\nwait-frames 30\nwait-active ScreenPanel/UI/Screen 20\n"
        "tap ScreenPanel/UI/Share\nwait-frames 30\nwait-active ScreenPanel/UI/Screen 20\nwait-file " +
        (dir / "handler.txt").string() + " 20\nquit\n";
    const GameRun run = RunGame(dir, script,
                                "--screen 1080x1920 --no-java --pictures-dir '" + pictures.string() +
                                    "' --open-with '" + stub.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Text(ReadJson(dir / "between.json"), "Toast", "Text"), "Picture saved!")
        << "the toast is up when the second picture is taken";
    const auto files = Pictures(pictures);
    ASSERT_EQ(files.size(), 3u) << run.output;
    Png first(files[0]);
    ASSERT_TRUE(first.ok());
    for (size_t i = 1; i < files.size(); ++i) {
        Png other(files[i]);
        ASSERT_TRUE(other.ok()) << files[i];
        EXPECT_LE(first.MaxDiff(other, 0, 0, 1080, 1920), 1) << files[i];
    }
    EXPECT_EQ(Lines(dir / "handler.txt").size(), 1u) << "the third went to the handler";
}

TEST(PicturesGameTest, ACaptureThatCannotBeWrittenSaysSoSharesNothingAndLeavesThePanelUsable) {
    const auto dir = TempDir("screenshot-fails");
    std::ofstream(dir / "not-a-folder") << "x";
    const fs::path record = dir / "handler.txt";
    const fs::path stub = StubHandler(dir, record);
    const std::string script =
        kToDressScreen + kSaveToRoom +
        "tap UI/Screen\nwait-seconds 1\n"
        "tap ScreenPanel/UI/Share\nwait-seconds 1\nwait-active ScreenPanel/UI/Close 20\n"
        "dump-tree " +
        (dir / "after.json").string() +
        "\n"
        "tap ScreenPanel/UI/Close\nwait-frames 20\n"
        "dump-tree " +
        (dir / "closed.json").string() + "\nquit\n";
    const GameRun run = RunGame(dir, script,
                                "--no-java --pictures-dir " + (dir / "not-a-folder" / "pictures").string() +
                                    " --open-with " + stub.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Write: cannot create the pictures folder"), std::string::npos) << run.output;
    const auto after = ReadJson(dir / "after.json");
    EXPECT_EQ(Text(after, "Toast", "Text"), "The picture could not be saved.");
    const auto* buttons = FindInTree(after, "CanvasRoot/Canvas/RoomPanel/ScreenPanel/UI");
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->value("active", false)) << "the player can still leave screenshot mode";
    EXPECT_FALSE(fs::exists(record)) << "nothing was shared";
    EXPECT_NE(FindNamed(ReadJson(dir / "closed.json"), "Flex"), nullptr);
}

TEST(PicturesGameTest, TheSuitBookCountsAdvertsAcrossARestartAndPutsSuitsOnFromTheDressScreenAndTheRoom) {
    const auto dir = TempDir("book");
    const std::string demo = "loadDelayMs=100\nadvertSeconds=1\n";
    // Suit 4 needs two videos. One now, on the dress screen's book.
    // Each run watches one: the reward comes when the countdown is over, then the advert is closed.
    const std::string watchOne =
        "ads-wait-ready 30\ntap BookItem4/ToBuy\nads-wait-event rewarded 1 30\nwait-frames 5\n"
        "tap DemoAdvert/Close\nads-wait-event rewarded-closed 1 30\nwait-frames 10\n";
    GameRun run = RunWithAdverts(dir, demo,
                                 kToDressScreen +
                                     "tap UI/BookButton\nwait-panel BookPanel\nwait-frames 20\n"
                                     "dump-tree " +
                                     (dir / "fresh.json").string() + "\n" + watchOne + "dump-tree " +
                                     (dir / "one.json").string() + "\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto fresh = ReadJson(dir / "fresh.json");
    // Only the rows of kind Suit are listed, in table order.
    const auto* content = FindInTree(
        fresh, "CanvasRoot/CanvasWindows/BookPanel/BG/SuitPanel/Scroll View/Viewport/mask2d/Content");
    ASSERT_NE(content, nullptr);
    std::vector<std::string> names;
    for (const auto& c : (*content)["children"]) names.push_back(c["name"]);
    std::vector<std::string> expected;
    for (const auto& row :
         nlohmann::json::parse(ReadAll(fs::path(WARDROBE_BUILT_RES) / "Table/deploy_book.json")))
        if (row["isSuit"] == 0) expected.push_back("BookItem" + std::to_string(row["ID"].get<int>()));
    ASSERT_LT(expected.size(), ReadJson(fs::path(WARDROBE_BUILT_RES) / "Table/deploy_book.json").size())
        << "the shipped book has rows of other kinds to leave out";
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Text(fresh, "BookItem4", "ToBuy/AdsText"), "Watch 2 to unlock\n0/2");
    EXPECT_TRUE(Shown(fresh, "BookItem4", "ToBuy"));
    EXPECT_FALSE(Shown(fresh, "BookItem4", "OneDress"));
    EXPECT_TRUE(Shown(fresh, "BookItem1", "OneDress")) << "a suit needing no video is open from the start";
    EXPECT_EQ(Text(ReadJson(dir / "one.json"), "BookItem4", "ToBuy/AdsText"), "Watch 2 to unlock\n1/2");

    // The next start remembers the video; the second unlocks the suit, which goes on and is saved.
    run = RunWithAdverts(dir, demo,
                         "wait-frames 5\ndress-open 0\nwait-panel DressPanel\nwait-frames 30\n"
                         "tap UI/BookButton\nwait-panel BookPanel\nwait-frames 20\n"
                         "dump-tree " +
                             (dir / "again.json").string() + "\n" + watchOne + "dump-tree " +
                             (dir / "two.json").string() +
                             "\n"
                             "screenshot " +
                             (dir / "book.png").string() +
                             "\n"
                             "tap BookItem4/OneDress\nwait-frames 30\n"
                             "dump-tree " +
                             (dir / "dressed.json").string() + "\n" + kSaveToRoom +
                             "tap UI/BookButton\nwait-panel BookPanel\nwait-frames 20\n"
                             "tap BookItem1/OneDress\nwait-panel DressPanel\nwait-frames 30\n"
                             "dump-tree " +
                             (dir / "from-room.json").string() + "\n" + kSaveToRoom + "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Text(ReadJson(dir / "again.json"), "BookItem4", "ToBuy/AdsText"), "Watch 2 to unlock\n1/2");
    const auto two = ReadJson(dir / "two.json");
    EXPECT_FALSE(Shown(two, "BookItem4", "ToBuy"));
    EXPECT_TRUE(Shown(two, "BookItem4", "OneDress"));
    EXPECT_TRUE(Shown(two, "BookItem2", "ToBuy")) << "other entries keep their own count";
    const auto dressed = ReadJson(dir / "dressed.json");
    const auto* book = FindNamed(dressed, "BookPanel");
    EXPECT_TRUE(!book || book->value("groupAlpha", 1.0) < 0.01) << "putting a suit on closes the book";
    // From the room, the suit opens the dress screen in place of the room, wearing the suit.
    const auto fromRoom = ReadJson(dir / "from-room.json");
    EXPECT_EQ(FindNamed(fromRoom, "RoomPanel"), nullptr);
    ASSERT_NE(FindNamed(fromRoom, "DressPanel"), nullptr);
    const auto table =
        nlohmann::json::parse(ReadAll(fs::path(WARDROBE_BUILT_RES) / "Table/deploy_book.json"));
    auto suit = [&](int id) {
        for (const auto& row : table)
            if (row["ID"] == id) return row["group"]["suitId"].get<std::vector<int>>();
        return std::vector<int>{};
    };
    ASSERT_FALSE(suit(1).empty());
    for (int item : suit(1)) {
        const auto* cell = FindInTree(fromRoom, "CanvasRoot/Canvas/DressPanel/UI/Scroll/Vertical/Page" +
                                                    std::to_string(item / 1000) + "/Viewport/Content/Cell" +
                                                    std::to_string(item));
        ASSERT_NE(cell, nullptr) << item;
        EXPECT_EQ(cell->value("sprite", ""), "dressItemSelect") << "the cell of " << item << " shows it worn";
    }

    // The saved characters wear the suits (the book table's ids), on their bodies.
    const auto worn = [&](int n) {
        const GameRun dump =
            RunCommand(std::string("SDL_VIDEODRIVER=dummy ") + WARDROBE_TOOL_BIN + " save dump " +
                       (dir / "data" / "BodyDir" / ("BodySave_" + std::to_string(n) + ".data")).string());
        EXPECT_EQ(dump.exitCode, 0) << dump.output;
        const auto j = nlohmann::json::parse(dump.output, nullptr, false);
        std::vector<int> ids = j.is_discarded() ? std::vector<int>{} : j["roleData"].get<std::vector<int>>();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    for (auto [save, book] : {std::pair{1, 4}, std::pair{2, 1}}) {
        const auto ids = worn(save);
        for (int item : suit(book))
            EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), item))
                << "save " << save << " lacks " << item;
        EXPECT_TRUE(std::any_of(ids.begin(), ids.end(), [](int i) { return i / 1000 == 1; }))
            << "the body stays";
    }

    // A book entry sends no event of its own; the watched videos reached attribution as any do.
    const std::string analytics = ReadAll(dir / "data" / "analytics.jsonl");
    EXPECT_EQ(Count(analytics, R"("event":"rewardAdsPersonalValue")"), 2) << analytics;
    EXPECT_EQ(Count(analytics, R"("event":"RewardItem")"), 0);
}

TEST(PicturesGameTest, TheCharacterPictureIsTheComposedCharacterAtTwiceItsSizeOnATransparentBackground) {
    const auto dir = TempDir("character");
    const fs::path pictures = dir / "pictures";
    const GameRun run = RunGame(dir,
                                kToDressScreen +
                                    "tap Tab4\nwait-frames 3\ntap Cell4003\nwait-frames 3\n"
                                    "tap Tab2\nwait-frames 3\ntap Cell2003\nwait-frames 60\n"
                                    "screenshot " +
                                    (dir / "screen.png").string() +
                                    "\n"
                                    "tap UI/PictureButton\nwait-frames 40\n"
                                    "dump-tree " +
                                    (dir / "after.json").string() + "\nquit\n",
                                "--screen 1080x1920 --no-java --pictures-dir " + pictures.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto files = Pictures(pictures);
    ASSERT_EQ(files.size(), 1u) << run.output;
    EXPECT_NE(files[0].filename().string().find("_character.png"), std::string::npos);
    EXPECT_EQ(Text(ReadJson(dir / "after.json"), "Toast", "Text"), "Picture saved!");

    // RGBA with alpha, transparent around the character, trimmed to it.
    const std::string header = ReadAll(files[0]).substr(0, 26);
    ASSERT_EQ(header.size(), 26u);
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(header[25])), 6) << "PNG colour type RGBA";
    Png pic(files[0]), screen(dir / "screen.png");
    ASSERT_TRUE(pic.ok() && screen.ok());
    for (auto [x, y] : {std::pair{0, 0}, std::pair{pic.w() - 1, 0}, std::pair{0, pic.h() - 1},
                        std::pair{pic.w() - 1, pic.h() - 1}})
        EXPECT_EQ(pic.at(x, y)[3], 0) << "corner " << x << "," << y;
    auto rowHasInk = [&](int y) {
        for (int x = 0; x < pic.w(); ++x)
            if (pic.at(x, y)[3]) return true;
        return false;
    };
    EXPECT_TRUE(rowHasInk(0) && rowHasInk(pic.h() - 1)) << "trimmed top and bottom";

    // Flat-coloured, fully opaque 2 x 2 blocks of the picture are single screen pixels: find where
    // the picture sits on the screen and check that every sampled block is the screen's pixel there.
    struct Sample {
        int x, y;  // screen pixel offset from the picture's origin
        uint8_t rgb[3];
    };
    std::vector<Sample> samples;
    for (int y = 4; y + 5 < pic.h() && samples.size() < 400; y += 23)
        for (int x = 4; x + 5 < pic.w() && samples.size() < 400; x += 17) {
            const int bx = x & ~1, by = y & ~1;
            bool flat = true;
            for (int dy = -2; dy <= 3 && flat; ++dy)
                for (int dx = -2; dx <= 3 && flat; ++dx) {
                    const uint8_t* p = pic.at(bx + dx, by + dy);
                    const uint8_t* q = pic.at(bx, by);
                    flat = p[3] == 255 && p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
                }
            if (flat)
                samples.push_back(
                    {bx / 2, by / 2, {pic.at(bx, by)[0], pic.at(bx, by)[1], pic.at(bx, by)[2]}});
        }
    ASSERT_GT(samples.size(), 100u) << "the character has flat areas to compare";
    const int w = (pic.w() + 1) / 2, h = (pic.h() + 1) / 2;
    ASSERT_LE(w, screen.w());
    ASSERT_LE(h, screen.h());
    double best = std::numeric_limits<double>::max();
    for (int oy = 0; oy + h <= screen.h(); ++oy)
        for (int ox = 0; ox + w <= screen.w(); ++ox) {
            double sum = 0;
            for (const auto& s : samples) {
                const uint8_t* p = screen.at(ox + s.x, oy + s.y);
                for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - s.rgb[c]);
                if (sum >= best * samples.size() * 3) break;
            }
            best = std::min(best, sum / (samples.size() * 3.0));
        }
    EXPECT_LT(best, 1.0) << "the picture's pixels are the character's pixels on screen";
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
