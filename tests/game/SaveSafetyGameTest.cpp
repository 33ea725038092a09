// The player's files across runs of the real game: a preference store lost between two new
// characters, a second copy of the game on the same data folder, a bubble text longer than the
// typing limit, a table cut short, a quit with a changed room, and staging files a killed run left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <map>

#include "GameTestSupport.h"

// Each file's helpers stay its own in a batch of files (tests/game/CMakeLists.txt).
namespace WARDROBE_UNITY_ID {

namespace {

namespace fs = std::filesystem;

// The string is run as a shell command, so callers can put redirections such as "< in.json" or
// "2>/dev/null" in args. The dummy SDL video driver lets the tool run with no display.
std::string Tool(const std::string& args) {
    return std::string("SDL_VIDEODRIVER=dummy ") + WARDROBE_TOOL_BIN + " " + args;
}

// A file that cannot be opened reads as an empty string, and two of those would compare equal, so
// the tests assert that a file exists before they keep its bytes for comparison.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // Folders get an entry too, so an empty folder that appears or goes makes two snapshots
    // differ, as does a changed byte. Paths are relative to `dir`.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? Bytes(e.path()) : "<folder>";
    return files;
}

// A plain C string: callers that append an option wrap the other piece in std::string, as two
// pointers cannot be added.
const char* kOpts = "--screen 1080x1920 --no-java";
// A new character from the start screen, saved.
const char* kNewCharacter =
    "wait-frames 5\n"
    "tap StartPanel/BG/Start\n"
    "wait-panel DressPanel\nwait-frames 20\n"
    "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/Yes\n"
    "wait-panel RoomPanel\n"
    "quit\n";
// To the room screen without making a character.
const char* kToRoom =
    "wait-frames 5\n"
    "tap StartPanel/BG/Start\n"
    "wait-panel DressPanel\nwait-frames 20\n"
    "tap UI/Save\nwait-frames 15\ntap UI/SaveTip/bg/No\n"
    "wait-panel RoomPanel\n";

TEST(SaveSafetyGameTest, APreferenceStoreEmptiedDeletedOrDamagedBetweenTwoNewCharactersKeepsBoth) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> damages = {
        {"emptied", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }},
        {"deleted", [](const fs::path& f) { fs::remove(f); }},
        {"damaged", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << std::string(5000, 'x'); }},
    };
    for (const auto& [what, damage] : damages) {
        // Each damage gets its own data folder, so the first run always makes character 1.
        const auto dir = TempDir("prefs-" + what);
        GameRun run = RunGame(dir, kNewCharacter, kOpts);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const fs::path first = dir / "data/BodyDir/BodySave_1.data";
        ASSERT_TRUE(fs::exists(first)) << what;
        const std::string firstBytes = Bytes(first);
        // The database goes together with SQLite's write-ahead log and shared-memory files, so no
        // row of the first run can come back from them. An empty file then takes its place, and
        // the damage works on that: it stays at zero bytes, is removed, or is filled with 5000
        // bytes that are no SQLite header.
        for (const char* side : {"", "-wal", "-shm"})
            fs::remove(dir / ("data/prefs.sqlite" + std::string(side)));
        std::ofstream(dir / "data/prefs.sqlite");  // the store as the first run left it, then:
        damage(dir / "data/prefs.sqlite");
        run = RunGame(dir, kNewCharacter, kOpts);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The store no longer tells that number 1 is taken, yet the second character has to become
        // BodySave_2 and leave the first file's bytes alone.
        EXPECT_EQ(Bytes(first), firstBytes) << what << ": character 1 was written over";
        EXPECT_TRUE(fs::exists(dir / "data/BodyDir/BodySave_2.data")) << what;
    }
}

TEST(SaveSafetyGameTest, ASecondGameOnTheSameDataFolderIsRefusedAndChangesNothing) {
    const auto dir = TempDir("two-games");
    ASSERT_EQ(RunGame(dir, kNewCharacter, kOpts).exitCode, 0);
    // The first copy: on the room screen, running until it is stopped.
    std::ofstream(dir / "first.txt") << kToRoom << "print-time\nwait-frames 100000000\n";
    // With exec the game replaces the shell that popen started and keeps its process id. The id
    // that "echo $$" prints first is therefore the game's own, and the kill below hits the game,
    // not a shell around it.
    const std::string cmd = std::string("exec ") + WARDROBE_BIN + " --headless --script " +
                            (dir / "first.txt").string() + " --data-dir " + (dir / "data").string() + " " +
                            kOpts;
    FILE* first = popen(("echo $$; " + cmd).c_str(), "r");
    ASSERT_TRUE(first);
    char line[256];
    ASSERT_TRUE(fgets(line, sizeof line, first));
    const pid_t pid = std::stoi(line);
    bool up = false;
    // print-time comes after the steps to the room, so a line starting with "time " means the room
    // screen is up. If the game ends early, fgets returns null and `up` stays false instead of the
    // test hanging.
    while (fgets(line, sizeof line, first))
        if (std::string(line).rfind("time ", 0) == 0) {
            up = true;
            break;
        }
    ASSERT_TRUE(up) << "the first game reached its room";
    // Taken only when the first game is idling on the room screen, so the files it writes on its
    // way there are not blamed on the second.
    const auto before = Snapshot(dir / "data");

    const GameRun second = RunGame(dir, kNewCharacter, kOpts);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.output.find("Wardrobe Studio is already running with this data folder"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(Snapshot(dir / "data"), before) << "the second copy touched the data folder";
    ::kill(pid, SIGKILL);
    // pclose waits for the process to end, so it has to follow the kill: the script would
    // otherwise idle for 100000000 frames. It also ensures that the first game is gone before the
    // next launch.
    pclose(first);

    // Once the first copy is gone (however it ended), the folder is free again.
    EXPECT_EQ(RunGame(dir, kNewCharacter, kOpts).exitCode, 0);
    // The first copy answered No to saving a character and the second was refused, so the next
    // free number is still 2.
    EXPECT_TRUE(fs::exists(dir / "data/BodyDir/BodySave_2.data"));
}

TEST(SaveSafetyGameTest, ABubbleTextLongerThanTheTypingLimitComesBackWholeAfterTheRoomIsSaved) {
    const auto dir = TempDir("long-bubble");
    fs::create_directories(dir / "data");
    std::string cyrillic;
    const char* word = "Привет мир ";  // 11 characters
    while (cyrillic.size() < 200) cyrillic += word;
    // Exactly 60 characters: the words, cut at a code point.
    std::string sixty;
    size_t count = 0;
    // Steps by whole code points, taking the length from the lead byte. The word is 11 characters
    // in 20 bytes, so five of them give 55 characters, and "Приве" makes 60: 110 bytes in all.
    for (size_t i = 0; i < cyrillic.size() && count < 60; ++count) {
        const unsigned char c = cyrillic[i];
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        sixty += cyrillic.substr(i, n);
        i += n;
    }
    ASSERT_EQ(count, 60u);
    // nlohmann::json turns a braced list of string-and-value pairs into an object and other lists
    // into an array, so localRoomDataItems is an array of two objects. Both bubbles share ID 40004
    // and are told apart by their place in the array.
    const nlohmann::json room = {
        {"class", "LocalRoomData"},
        {"BGID", 20003},
        {"localRoomDataItems",
         {{{"posX", 0}, {"posY", 100}, {"type", 4}, {"ID", 40004}, {"Text", sixty}, {"SaveNameID", 0}},
          {{"posX", 50},
           {"posY", -100},
           {"type", 4},
           {"ID", 40004},
           {"Text", "hi 🌸 there"},
           {"SaveNameID", 0}}}},
        {"SaveNameID", 0}};
    std::ofstream(dir / "room.json") << room.dump();
    // The tool writes the record directly, so the long text never passes through the game's typing
    // field.
    const GameRun write = RunCommand(
        Tool("save write " + (dir / "data/RoomSave_0.data").string() + " < " + (dir / "room.json").string()));
    ASSERT_EQ(write.exitCode, 0) << write.output;

    // The room is changed (a sticker added), so it is saved at the quit.
    const GameRun run =
        RunGame(dir, std::string(kToRoom) + "tap Tab5\ntap RoomGridItem_50004\nwait-frames 3\nquit\n", kOpts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const GameRun dump =
        RunCommand(Tool("save dump " + (dir / "data/RoomSave_0.data").string() + " 2>/dev/null"));
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    const auto saved = nlohmann::json::parse(dump.output);
    // The third item is the sticker, which proves that the game rewrote the file; without it the
    // checks below would only read back what the tool wrote. New objects go to the end, so the
    // bubbles keep indexes 0 and 1.
    ASSERT_EQ(saved["localRoomDataItems"].size(), 3u) << saved.dump();
    EXPECT_EQ(saved["localRoomDataItems"][0]["Text"], sixty);
    EXPECT_EQ(saved["localRoomDataItems"][1]["Text"], "hi 🌸 there")
        << "what the fonts cannot draw is kept too";
}

TEST(SaveSafetyGameTest, ATableCutShortFailsTheLaunchAndTheRoomFileIsUnchanged) {
    const auto dir = TempDir("cut-table");
    ASSERT_EQ(
        RunGame(dir, std::string(kToRoom) + "tap Tab5\ntap RoomGridItem_50004\nwait-frames 3\nquit\n", kOpts)
            .exitCode,
        0);
    ASSERT_TRUE(fs::exists(dir / "data/RoomSave_0.data"));
    const std::string roomBefore = Bytes(dir / "data/RoomSave_0.data");

    // The resources with the room table cut in the middle of a line, its last records gone.
    const fs::path built = WARDROBE_BUILT_RES, res = dir / "res";
    // Table is a real folder with a link for each file but deploy_room.json. Were the folder or
    // that file linked, writing the cut table would change the built resources themselves.
    fs::create_directories(res / "Table");
    for (const auto& entry : fs::directory_iterator(built))
        if (entry.path().filename() != "Table")
            fs::create_directory_symlink(entry.path(), res / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(built / "Table"))
        if (entry.path().filename() != "deploy_room.json")
            fs::create_symlink(entry.path(), res / "Table" / entry.path().filename());
    const std::string table = Bytes(built / "Table/deploy_room.json");
    // The last "50004" is cut after three characters, so the file ends in "500", in the middle of
    // a value.
    const size_t cut = table.rfind("50004");
    ASSERT_NE(cut, std::string::npos);
    std::ofstream(res / "Table/deploy_room.json") << table.substr(0, cut + 3);

    const GameRun run = RunGame(dir, "wait-frames 30\ndump-tree " + (dir / "tree.json").string() + "\nquit\n",
                                kOpts + std::string(" --res ") + res.string());
    // The failure is shown on screen and the script still runs to its quit, so the exit code stays
    // 0 and the dumped tree has to tell.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto tree = ReadJson(dir / "tree.json");
    const auto* error = FindNamed(tree, "Error");
    ASSERT_TRUE(error) << "the launch shows its failure";
    const std::string shown = tree.dump();
    EXPECT_NE(shown.find("The game could not start"), std::string::npos);
    EXPECT_NE(shown.find("Table/deploy_room"), std::string::npos);
    EXPECT_EQ(FindNamed(tree, "StartPanel"), nullptr);
    // The room holds sticker 50004, which the cut table no longer describes in full; a launch that
    // went on could have saved the room without it.
    EXPECT_EQ(Bytes(dir / "data/RoomSave_0.data"), roomBefore);
}

TEST(SaveSafetyGameTest, QuitSavesAChangedRoom) {
    const auto dir = TempDir("quit-saves");
    // There is no "focus lost" before the quit, so the save checked here comes without that step.
    const GameRun run =
        RunGame(dir, std::string(kToRoom) + "tap Tab3\ntap RoomGridItem_30004\nwait-frames 3\nquit\n", kOpts);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const GameRun dump =
        RunCommand(Tool("save dump " + (dir / "data/RoomSave_0.data").string() + " 2>/dev/null"));
    ASSERT_EQ(dump.exitCode, 0) << "the room was saved at the quit: " << dump.output;
    const auto saved = nlohmann::json::parse(dump.output);
    ASSERT_EQ(saved["localRoomDataItems"].size(), 1u);
    EXPECT_EQ(saved["localRoomDataItems"][0]["ID"], 30004);
}

TEST(SaveSafetyGameTest, StagingFilesThatAKilledRunLeftAreRemovedAtStart) {
    const auto dir = TempDir("stale-parts");
    const fs::path pictures = dir / "pictures", tmp = dir / "data/.tmp";
    fs::create_directories(pictures);
    fs::create_directories(tmp);
    const std::string big(650 * 1024, 'p');
    // Left by killed runs, in the naming of this build and of earlier ones.
    for (const char* name : {".20260101_120000.png.part", ".20260101_120001.png.99999999.part"})
        std::ofstream(pictures / name) << big;
    for (const char* name : {"#RoomSave_0.data.part", "#BodyDir#BodySave_3.data.99999999.part"})
        std::ofstream(tmp / name) << "torn";
    // Not ours, or not left over: kept.
    const std::vector<std::string> kept = {"20260101_120000.png", ".notes.part", ".photo.png.keep"};
    // Each name lacks part of the staging pattern: the first has neither the leading dot nor
    // .part, the second no .png, the third no .part at its end.
    for (const auto& name : kept) std::ofstream(pictures / name) << "mine";

    const GameRun run =
        RunGame(dir, "wait-frames 10\nquit\n", kOpts + std::string(" --pictures-dir ") + pictures.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(pictures)) left.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    // is_empty throws if the folder is missing, so this also requires that .tmp itself is still
    // there.
    EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace

}  // namespace WARDROBE_UNITY_ID
