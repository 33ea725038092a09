/*
 * Checks that a save either puts the whole new content under the target name or leaves what stood
 * there before, and that no staging file outlives it. The fixture tests work in a folder of their
 * own, write through the platform functions and then judge the result from the disk: Read gives
 * the bytes and Listing the names left behind. Failures are provoked for real with a file size
 * limit, missing folders and a folder in the way; only the folder sync error is injected.
 */
#include "platform/SafeWrite.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class SafeWriteTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::FreshTempFolder("ws-safewrite"); }
    void TearDown() override { fs::remove_all(dir); }
    static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Sorted because directory_iterator promises no order. Only the top level is listed, so files
    // inside subfolders do not show up here.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir;
};

TEST_F(SafeWriteTest, CreatesAndReplacesLeavingNoStagingFileBehind) {
    const std::string target = (dir / "room.data").string();
    ASSERT_TRUE(platform::WriteFileAtomically(target, Bytes("first")));
    EXPECT_EQ(Read(target), "first");
    // A stale staging file of an interrupted write of this process is simply overwritten.
    std::ofstream(target + platform::StagingSuffix()) << "torn leftovers that are longer than the new file";
    ASSERT_TRUE(platform::WriteFileAtomically(target, Bytes("second")));
    EXPECT_EQ(Read(target), "second");
    // Empty content is a valid save: it must leave a file of zero length, not skip the write or
    // remove the target.
    ASSERT_TRUE(platform::WriteFileAtomically(target, {}));
    EXPECT_EQ(Read(target), "");
    EXPECT_EQ(Listing(), std::vector<std::string>{"room.data"});

    // A staging file elsewhere on the same file system.
    fs::create_directory(dir / "stage");
    // rename() only works within one file system, hence a staging folder below the same root. The
    // rename moves the file away, so an empty folder afterwards shows it was not copied.
    ASSERT_TRUE(platform::WriteFileAtomically(target, Bytes("third"), (dir / "stage" / "r.part").string()));
    EXPECT_EQ(Read(target), "third");
    EXPECT_TRUE(fs::is_empty(dir / "stage"));
}

TEST(StagingNamesTest, CarryTheProcessAndAreStaleOnlyWhenTheirWriterIsGone) {
    // With the process id in the name, two processes saving the same target do not write into one
    // staging file.
    EXPECT_EQ(platform::StagingSuffix(), "." + std::to_string(::getpid()) + ".part");
    struct Case {
        std::string name;
        bool stale;
    };
    // The name without a number has no writer to wait for, and 99999999 lies above any process id
    // Linux hands out, so both are stale. This process and process 1 are running, so their files
    // must be left alone. The last two names are not staging names at all: one lacks the ending,
    // the other has nothing before it.
    for (const Case& c : {Case{".pic.png.part", true}, Case{"#RoomSave_0.data.99999999.part", true},
                          Case{"x" + platform::StagingSuffix(), false}, Case{".pic.png.1.part", false},
                          Case{"RoomSave_0.data", false}, Case{".part", false}})
        EXPECT_EQ(platform::IsStaleStagingName(c.name), c.stale) << c.name;
}

TEST_F(SafeWriteTest, AFolderThatCannotBeSyncedAfterTheRenameStillCountsAsWritten) {
    const std::string target = (dir / "BodySave_4.data").string();
    platform::FailFolderSyncsForTests(EIO);
    const platform::WriteResult r = platform::WriteFileAtomically(target, Bytes("landed"));
    const platform::WriteResult n = platform::WriteNewFileAtomically((dir / "new.png").string(), Bytes("p"));
    // Switched off before the checks, so the injected error cannot reach later tests.
    platform::FailFolderSyncsForTests(0);
    // By the time the folder is synced the new bytes already stand under the target name, so
    // calling this a failure would be untrue; the problem goes into the warning instead.
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.warning.find("syncing the folder"), std::string::npos) << r.warning;
    EXPECT_TRUE(n.ok) << n.error;
    EXPECT_EQ(Read(target), "landed");
}

TEST_F(SafeWriteTest, AWriteThatFailsHalfWayLeavesTheOldFileWholeAndNamesIt) {
    const std::string target = (dir / "BodySave_3.data").string();
    ASSERT_TRUE(platform::WriteFileAtomically(target, Bytes("the old character")));

    // The disk fills up part of the way through the new bytes: the file size limit makes write()
    // fail with EFBIG after the first 4 KiB, exactly like a full disk does with ENOSPC.
    const std::vector<uint8_t> big(256 * 1024, 'n');
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // write() return EFBIG to the code under test.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard limit
    // again.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const platform::WriteResult r = platform::WriteFileAtomically(target, big);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are restored before the checks, as both apply to the whole process and
    // would hit other file output too.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(target), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("writing"), std::string::npos) << r.error;
    EXPECT_EQ(Read(target), "the old character");
    EXPECT_EQ(Listing(), std::vector<std::string>{"BodySave_3.data"}) << "the staging file is removed";
}

TEST_F(SafeWriteTest, FailuresBeforeTheRenameNameTheTargetAndTouchNothing) {
    struct Case {
        const char* what;
        std::string target, staging;
        const char* step;
    };
    fs::create_directory(dir / "AFolder");
    std::ofstream(dir / "AFolder" / "inside") << "kept";
    const Case cases[] = {
        {"missing folder", (dir / "Missing" / "save.data").string(), "", "creating"},
        {"missing staging folder", (dir / "save.data").string(), (dir / "NoStage" / "s.part").string(),
         "creating"},
        {"a folder in the way", (dir / "AFolder").string(), "", "renaming"},
    };
    for (const auto& c : cases) {
        const platform::WriteResult r = platform::WriteFileAtomically(c.target, Bytes("new"), c.staging);
        EXPECT_FALSE(r) << c.what;
        // The message has a fixed shape, target first and then the step that failed, for example
        // "cannot save /tmp/x/AFolder: renaming".
        EXPECT_NE(r.error.find("cannot save " + c.target + ": " + c.step), std::string::npos)
            << c.what << ": " << r.error;
    }
    // In the last case the staging file was fully written before the rename failed, so this also
    // shows that it was removed again.
    EXPECT_EQ(Listing(), std::vector<std::string>{"AFolder"});
    EXPECT_EQ(Read(dir / "AFolder" / "inside"), "kept");
    EXPECT_FALSE(platform::SyncFolder((dir / "Missing").string()));
    EXPECT_TRUE(platform::SyncFolder(dir.string()));
}

}  // namespace
