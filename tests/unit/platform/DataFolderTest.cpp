/*
 * Checks how the game's data folder is picked from the environment, and what happens when nothing
 * usable is there. The fixture test changes the real process environment and then asks for the
 * path, while the other tests pass the values in as arguments and touch no variables. The path is
 * process-wide, so it has to be reset with an empty setting once the environment has changed.
 */
#include "platform/DataFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The folder the game keeps its data in, below the per-user data folder.
constexpr const char* kBelow = "studio.wardrobe/WardrobeStudio/";

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = testsupport::FreshTempFolder("wardrobe-home");
        // The values are copied into strings because the pointer from getenv may go stale once
        // setenv runs. A variable that is not set stays an empty optional.
        for (auto& [name, value] : saved_)
            if (const char* v = std::getenv(name)) value = v;
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            // Unset and empty are different inputs, so a variable that was unset before the test
            // is removed again, not set to an empty string.
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        // Comes after the variables are restored, so that the next choice of the path sees the
        // real ones and not the test's home.
        platform::SetPersistentDataPath("");
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    fs::path home_;
    std::pair<const char*, std::optional<std::string>> saved_[2] = {{"XDG_DATA_HOME", {}}, {"HOME", {}}};
};

TEST_F(DataFolderTest, EmptyXdgDataHomeFallsBackToHomeInsteadOfTheRoot) {
    ::setenv("XDG_DATA_HOME", "", 1);
    ::setenv("HOME", home_.c_str(), 1);
    platform::SetPersistentDataPath("");  // chosen afresh from the environment
    const std::string path = platform::PersistentDataPath();
    EXPECT_EQ(path, (home_ / ".local/share" / kBelow).string());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(platform::DataFolderProblem().empty()) << platform::DataFolderProblem();
}

struct ChoiceCase {
    const char* what;
    const char* xdgDataHome;
    const char* home;
    // Used when home is null, empty or relative: a home of "ann" with "/home/bob" here gives
    // /home/bob/.local/share/.
    const char* accountHome;
    const char* expected;  // empty: no per-user folder
};

TEST(DataFolderChoiceTest, FollowsTheXdgRulesAndNeverPicksTheRoot) {
    const ChoiceCase cases[] = {
        {"XDG_DATA_HOME", "/data", "/home/ann", "/home/ann", "/data/"},
        {"unset XDG_DATA_HOME", nullptr, "/home/ann", "/home/ann", "/home/ann/.local/share/"},
        {"empty XDG_DATA_HOME", "", "/home/ann", "/home/ann", "/home/ann/.local/share/"},
        {"relative XDG_DATA_HOME", "data", "/home/ann", nullptr, "/home/ann/.local/share/"},
        {"trailing slashes", "/data//", nullptr, nullptr, "/data/"},
        {"empty HOME", "", "", "/home/bob", "/home/bob/.local/share/"},
        {"relative HOME", nullptr, "ann", "/home/bob", "/home/bob/.local/share/"},
        {"nothing at all", nullptr, nullptr, nullptr, ""},
        {"only empty values", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::UserDataFolder(c.xdgDataHome, c.home, c.accountHome), c.expected);
    }
}

TEST(DataFolderChoiceTest, WithoutAPerUserFolderTheGameSaysSoAndUsesAPrivateFolderForThisRun) {
    const platform::DataFolderChoice first = platform::ChooseDataFolder("", "", "");
    const platform::DataFolderChoice second = platform::ChooseDataFolder(nullptr, nullptr, nullptr);
    for (const auto* choice : {&first, &second}) {
        EXPECT_NE(choice->problem.find("HOME"), std::string::npos) << choice->problem;
        EXPECT_NE(choice->problem.find(choice->path), std::string::npos) << "names where the data goes";
        EXPECT_NE(choice->problem.find("--data-dir"), std::string::npos) << "says how to mend it";
        // An empty path would be found in any text, so the search for it above means something
        // only together with this check.
        ASSERT_FALSE(choice->path.empty());
        EXPECT_EQ(choice->path.rfind("/", 0), 0u) << "an absolute path";
        EXPECT_NE(choice->path, "/");
        struct stat st {};
        ASSERT_EQ(::stat(choice->path.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: 0700 is full access for
        // the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "no other user can read or plant files there";
        EXPECT_EQ(st.st_uid, ::getuid());
    }
    EXPECT_NE(first.path, second.path) << "a fresh folder each run, never a shared fixed name";
    // This test has no fixture to clean up after it, so it removes the folders itself.
    for (const auto* choice : {&first, &second}) fs::remove_all(choice->path);

    const platform::DataFolderChoice fine = platform::ChooseDataFolder("/data", nullptr, nullptr);
    EXPECT_EQ(fine.path, std::string("/data/") + kBelow);
    EXPECT_TRUE(fine.problem.empty());
}

}  // namespace
