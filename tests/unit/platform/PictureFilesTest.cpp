// Where pictures go, what they are called, that none is written over another, and that the
// desktop handler is started without a shell.
#include "platform/PictureFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/DesktopOpen.h"
#include "platform/PictureWriter.h"
#include "platform/SafeWrite.h"
#include "support/OpenFiles.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// An absolute env value wins, then the XDG_PICTURES_DIR line of userDirs, then Pictures below
// home; with no home either, the result is empty. A value in userDirs counts only if it is
// absolute or starts with $HOME as a whole name, so $HOMEWORK/x and a bare relative both fall
// through to /home/a/Pictures/. A folder that is found ends in one slash, whether or not home had
// one.
TEST(PicturesFolderTest, FollowsTheXdgRules) {
    struct Case {
        const char* env;
        std::string userDirs;
        const char* home;
        std::string want;
    } cases[] = {
        {"/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/home/a", "/data/pics/"},
        {"relative/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/a", "/home/a/Bilder/"},
        {nullptr, "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/mnt/photos\"\n",
         "/home/a", "/mnt/photos/"},
        {nullptr, "XDG_PICTURES_DIR = \"$HOME/My\\ Pics\"", "/home/a", "/home/a/My Pics/"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\nXDG_PICTURES_DIR=relative", "/home/a",
         "/home/a/Pictures/"},
        {nullptr, "", "/home/a/", "/home/a/Pictures/"},
        {"", "", nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::UserPicturesFolder(c.env, c.userDirs, c.home), c.want) << c.userDirs;
}

TEST(PicturesFolderTest, ASettingWinsAndAnEmptyOneGivesTheFolderBack) {
    // The default depends on the machine running the test, so only the game's own part of it is
    // checked, and the whole is remembered to compare with at the end.
    const std::string before = platform::PicturesFolder();
    EXPECT_NE(before.find("/Wardrobe Studio/"), std::string::npos) << before;
    platform::SetPicturesFolder("/srv/shots");
    EXPECT_EQ(platform::PicturesFolder(), "/srv/shots/");
    platform::SetPicturesFolder("");
    EXPECT_EQ(platform::PicturesFolder(), before);
}

TEST(PictureNamesTest, UseTheTwentyFourHourClock) {
    std::tm afternoon{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026, which the
    // stamp writes as 202612.
    afternoon.tm_year = 2026 - 1900, afternoon.tm_mon = 11, afternoon.tm_mday = 25;
    afternoon.tm_hour = 14, afternoon.tm_min = 5, afternoon.tm_sec = 9;
    std::tm night = afternoon;
    // On a twelve-hour clock 14 and 2 would both print as 02, and the two stamps would be equal.
    night.tm_hour = 2;
    EXPECT_EQ(platform::PictureStamp(afternoon), "20261225_140509");
    EXPECT_EQ(platform::PictureStamp(night), "20261225_020509");
}

class PictureWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::TempFolderPath("ws-pictures");  // made by the code under test
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path dir;
};

TEST_F(PictureWriteTest, PicturesOfOneSecondAllSurviveUnderNamesOfTheirOwn) {
    const fs::path folder = dir / "a" / "b";  // missing parents are made
    std::vector<std::string> paths;
    // Each picture is filled with its own byte value under one and the same stem, so the contents
    // read back below tell which write a file came from.
    for (char c : std::string("xyz")) {
        const std::vector<uint8_t> bytes(100, static_cast<uint8_t>(c));
        const auto w = platform::WriteNewPicture(folder.string(), "20261225_140509_room", ".png", bytes);
        ASSERT_TRUE(w.ok) << w.error;
        paths.push_back(w.path);
    }
    EXPECT_EQ(fs::path(paths[0]).filename(), "20261225_140509_room.png");
    EXPECT_EQ(fs::path(paths[1]).filename(), "20261225_140509_room_2.png");
    EXPECT_EQ(fs::path(paths[2]).filename(), "20261225_140509_room_3.png");
    EXPECT_EQ(Read(paths[0]), std::string(100, 'x'));
    EXPECT_EQ(Read(paths[2]), std::string(100, 'z'));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 3)
        << "no staging file is left";
}

TEST_F(PictureWriteTest, TheNoReplaceWriteRefusesAnExistingFileAndAFolderThatCannotBeMadeIsNamed) {
    fs::create_directories(dir);
    std::ofstream(dir / "taken.png") << "old";
    const std::vector<uint8_t> bytes{1, 2, 3};
    const platform::WriteResult r = platform::WriteNewFileAtomically((dir / "taken.png").string(), bytes);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(Read(dir / "taken.png"), "old");

    std::ofstream(dir / "file") << "x";
    // A plain file stands where a parent folder is needed, so making the folder fails whatever
    // rights the test runs with, root's included.
    const auto w = platform::WriteNewPicture((dir / "file" / "sub").string(), "p", ".png", bytes);
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.error.find("file/sub"), std::string::npos) << w.error;
}

TEST_F(PictureWriteTest, TheWriterRunsWorkOffTheCallingThreadInOrder) {
    const auto caller = std::this_thread::get_id();
    std::vector<std::shared_ptr<const platform::PictureTicket>> tickets;
    for (int i = 0; i < 3; ++i)
        tickets.push_back(platform::PictureWriter::Instance().Submit([i, caller] {
            platform::PictureWrite w;
            w.ok = std::this_thread::get_id() != caller;
            w.path = std::to_string(i);
            // The exception has to end as a failed ticket carrying its text, and the worker must
            // still go on to run the last job.
            if (i == 1) throw std::runtime_error("disk gone");
            return w;
        }));
    // Work is done in order, so once the last ticket is done the others should be too. The limit
    // turns a stuck worker into a failed assertion below instead of a test that hangs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!tickets.back()->Done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(tickets[0]->Done() && tickets[1]->Done() && tickets[2]->Done());
    EXPECT_TRUE(tickets[0]->Result().ok) << "not on the calling thread";
    EXPECT_FALSE(tickets[1]->Result().ok);
    EXPECT_NE(tickets[1]->Result().error.find("disk gone"), std::string::npos);
    EXPECT_EQ(tickets[2]->Result().path, "2");
}

TEST_F(PictureWriteTest, TheDesktopHandlerGetsThePathAsOneArgumentWithoutAShell) {
    fs::create_directories(dir);
    const fs::path record = dir / "args.txt";
    const fs::path stub = dir / "stub.sh";
    // The stub writes the argument count and then each argument, every one followed by a bar. One
    // whole path gives "1|path|"; a path split at its spaces would give a higher count.
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record.string() << "'\n";
    ::chmod(stub.c_str(), 0755);
    platform::SetOpenCommand(stub.string());
    // A shell would split this name at the spaces, end the command at the semicolon and run both
    // touch commands, leaving files that are looked for below.
    const std::string picture = (dir / "a b; touch pwned $(touch pwned2).png").string();
    std::string error;
    ASSERT_TRUE(platform::OpenWithDefaultHandler(picture, error)) << error;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The shell creates the file for the redirection before printf fills it, so it can exist and
    // still be empty. The pause gives the stub time to finish writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(record);
    const std::string args{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(args, "1|" + picture + "|");
    EXPECT_FALSE(fs::exists("pwned") || fs::exists("pwned2") || fs::exists(dir / "pwned"));

    // A relative name, or a handler that does not exist, is refused with a reason.
    EXPECT_FALSE(platform::OpenWithDefaultHandler("-x.png", error));
    EXPECT_NE(error.find("absolute"), std::string::npos);
    platform::SetOpenCommand((dir / "no-such-handler").string());
    EXPECT_FALSE(platform::OpenWithDefaultHandler(picture, error));
    EXPECT_NE(error.find("no-such-handler"), std::string::npos) << error;
    // The command is process-wide, so an empty one puts the default back for the tests that
    // follow.
    platform::SetOpenCommand("");
    EXPECT_EQ(platform::OpenCommand(), "xdg-open");
}

// The handler is a program of its own: it gets none of the game's open files (a library may have
// opened one without close-on-exec), and its input is not the game's.
TEST_F(PictureWriteTest, TheDesktopHandlerGetsNoneOfTheGamesOpenFiles) {
    fs::create_directories(dir);
    const fs::path ours = dir / "opened-by-the-game.txt";
    std::ofstream(ours) << "game data";
    const int plain = ::open(ours.c_str(), O_RDONLY);  // no close-on-exec, as a library might open it
    ASSERT_GE(plain, 0);
    const fs::path record = dir / "fds.txt";
    const fs::path stub = dir / "fd-stub.sh";
    WriteOpenFilesHandler(stub, record);
    platform::SetOpenCommand(stub.string());
    std::string error;
    ASSERT_TRUE(platform::OpenWithDefaultHandler((dir / "picture.png").string(), error)) << error;
    const auto open = HandlerOpenFiles(record);
    platform::SetOpenCommand("");
    ::close(plain);
    ASSERT_FALSE(open.empty()) << "the handler did not run";
    EXPECT_EQ(open.at(0), "/dev/null");
    for (const auto& [n, target] : open) {
        // Descriptors 0 to 2 are the standard streams, which a program is meant to have; the one
        // for input is checked above.
        if (n <= 2) continue;
        // Only what the shell opened itself: its script.
        EXPECT_EQ(target, stub.string()) << "fd " << n;
    }
}

}  // namespace
