/*
 * Checks which files of a folder count as pictures, in what order they are listed and which of
 * them may be deleted. Each test fills a new folder of its own with small files of a set age in
 * seconds, so the expected order rests on file times and not on when the files were made. There is
 * no fixture, so both tests remove their files at the end.
 */
#include "platform/PictureList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "support/TempFolder.h"

namespace {
namespace fs = std::filesystem;

fs::path Folder(const char* name) {
    return testsupport::FreshTempFolder(std::string("wardrobe-picture-list-") + name);
}

void Touch(const fs::path& file, int secondsAgo) {
    std::ofstream(file) << "x";
    // Set only after the stream above has closed, since writing would move the time back to now.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

std::vector<std::string> Names(const std::vector<platform::PictureEntry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.name);
    return out;
}
}  // namespace

TEST(PictureListTest, OurPicturesNewestFirstAndNothingElse) {
    const fs::path dir = Folder("list");
    Touch(dir / "20270101_100000_room.png", 30);
    Touch(dir / "20270101_100500_character.png", 20);
    Touch(dir / "20270101_101000_room.png", 10);
    Touch(dir / "20270101_101000_room_2.png", 10);  // the same instant: the later name first
    Touch(dir / "Holiday.PNG", 40);                 // a picture the player put there
    Touch(dir / ".20270101_102000_room.png.part", 1);
    Touch(dir / ".hidden.png", 1);
    Touch(dir / "notes.txt", 1);
    // A folder with a picture's name must be left out too, so the extension alone does not decide.
    fs::create_directories(dir / "folder.png");
    EXPECT_EQ(Names(platform::ListPictures(dir.string())),
              (std::vector<std::string>{"20270101_101000_room_2.png", "20270101_101000_room.png",
                                        "20270101_100500_character.png", "20270101_100000_room.png",
                                        "Holiday.PNG"}));
    EXPECT_EQ(Names(platform::ListPictures(dir.string() + "/")), Names(platform::ListPictures(dir.string())));
    EXPECT_TRUE(platform::ListPictures((dir / "missing").string()).empty());
    fs::remove_all(dir);
}

TEST(PictureListTest, OnlyAListedPictureOfTheFolderCanBeDeleted) {
    const fs::path dir = Folder("delete");
    fs::create_directories(dir / "sub");
    Touch(dir / "a.png", 1);
    Touch(dir / "sub" / "b.png", 1);
    // Lies next to the folder, not in it, to show that a name with ../ cannot reach it. The
    // process id keeps two test runs at the same time from sharing the file.
    Touch(dir.parent_path() / ("escape-" + std::to_string(::getpid()) + ".png"), 1);
    Touch(dir / ".a.png.part", 1);
    std::string error;
    for (const std::string& bad : {std::string("../escape-") + std::to_string(::getpid()) + ".png",
                                   std::string("sub/b.png"), std::string(".a.png.part"), std::string("")}) {
        // Cleared each time, so that the message of an earlier refusal cannot pass for the reason
        // of this one.
        error.clear();
        EXPECT_FALSE(platform::DeletePicture(dir.string(), bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_TRUE(fs::exists(dir.parent_path() / ("escape-" + std::to_string(::getpid()) + ".png")));
    EXPECT_TRUE(fs::exists(dir / "sub" / "b.png"));
    EXPECT_TRUE(fs::exists(dir / ".a.png.part"));

    EXPECT_TRUE(platform::DeletePicture(dir.string(), "a.png", error)) << error;
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    // Gone already (deleted outside the game meanwhile): nothing left to do, not a failure.
    EXPECT_TRUE(platform::DeletePicture(dir.string(), "a.png", error)) << error;
    // This file is outside dir, so removing dir alone would leave it behind.
    fs::remove(dir.parent_path() / ("escape-" + std::to_string(::getpid()) + ".png"));
    fs::remove_all(dir);
}
