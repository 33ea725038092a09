#include "engine/Resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// Files on disk, read through SDL_RWFromFile.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldRoot_ = engine::Resources::Root();
        root_ = std::filesystem::temp_directory_path() / ("ws-res-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "Table");
        std::filesystem::create_directories(root_ / "Audio" / "bgm");  // a folder named like a clip
        std::ofstream(root_ / "Table.json", std::ios::binary) << "folder's namesake";
        std::ofstream(root_ / "Table" / "global.json", std::ios::binary) << std::string("a\0b", 3);
        std::ofstream(root_ / "Audio" / "bgm.ogg", std::ios::binary) << "ogg";
        std::ofstream(root_ / "Table" / "empty.txt", std::ios::binary);
        std::ofstream(root_.parent_path() / ("ws-res-outside-" + std::to_string(::getpid()) + ".json")) << "x";
        engine::Resources::SetRoot(root_.string() + "/");
    }
    void TearDown() override {
        engine::Resources::SetRoot(oldRoot_);
        std::filesystem::remove_all(root_);
        std::filesystem::remove(root_.parent_path() / ("ws-res-outside-" + std::to_string(::getpid()) + ".json"));
    }
    std::string Full(const std::string& rel) const { return root_.string() + "/" + rel; }

    std::string oldRoot_;
    std::filesystem::path root_;
};

TEST_F(ResourcesTest, FindsPlainFilesOnlyAndNeverLeavesTheRoot) {
    struct Case {
        const char* path;
        const char* found;  // relative to the root; null when nothing may be found
    };
    const std::string outside = "../ws-res-outside-" + std::to_string(::getpid());
    const Case cases[] = {
        {"Table/global", "Table/global.json"},
        {"Table/global.json", "Table/global.json"},
        {"Table", "Table.json"},          // the folder is skipped, the file beside it found
        {"Audio/bgm", "Audio/bgm.ogg"},
        {"Table/empty", "Table/empty.txt"},
        {"Table/none", nullptr},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {outside.c_str(), nullptr},
        {"Table/../Table/global", nullptr},
    };
    for (const auto& c : cases) {
        auto found = engine::Resources::Find(c.path);
        if (c.found) {
            EXPECT_EQ(found.value_or("(none)"), Full(c.found)) << c.path;
        } else {
            EXPECT_FALSE(found) << c.path << " found " << *found;
        }
    }
}

TEST_F(ResourcesTest, ReadsWholeFilesByteForByte) {
    EXPECT_EQ(engine::Resources::LoadText("Table/global"), std::string("a\0b", 3));
    EXPECT_EQ(engine::Resources::LoadText("Table/empty"), std::string());
    EXPECT_FALSE(engine::Resources::ReadFile(Full("Table")));  // a folder reads as nothing
    EXPECT_FALSE(engine::Resources::ReadFile(Full("Table/none.json")));

    // Bigger than one read chunk.
    std::string big(200 * 1024 + 7, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    std::ofstream(root_ / "Table" / "big.json", std::ios::binary) << big;
    EXPECT_EQ(engine::Resources::LoadText("Table/big"), big);
}

TEST_F(ResourcesTest, AMemorySourceReplacesTheFilesAndNullRestoresThem) {
    auto memory = std::make_shared<engine::Resources::MemorySource>();
    memory->Add(Full("Table/global.json"), "from memory");
    engine::Resources::SetSource(memory);
    EXPECT_EQ(engine::Resources::LoadText("Table/global"), "from memory");
    EXPECT_FALSE(engine::Resources::Find("Audio/bgm"));  // on disk, but not in the source
    engine::Resources::SetSource(nullptr);
    EXPECT_EQ(engine::Resources::LoadText("Table/global"), std::string("a\0b", 3));
}

}  // namespace
