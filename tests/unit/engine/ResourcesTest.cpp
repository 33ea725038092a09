/*
 * Exercises how engine::Resources turns a name into a path and a path into bytes, first against
 * real files and then against replaced sources. The fixture builds a small tree under a fresh
 * temporary folder and points the root at it, so a relative name resolves there and Full gives the
 * absolute path to expect. Root and source are static state that outlives a test: TearDown puts
 * the root back, while a test that sets a source resets it to null itself. OddStreams feeds
 * ReadFile awkward SDL streams, and the last test opens a FileSource directly.
 */
#include "engine/Resources.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/OpenFiles.h"
#include "support/TempFolder.h"

namespace {

// Files on disk, read through SDL_RWFromFile.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before SetRoot below overwrites it, so that TearDown can hand the next test the
        // root it had.
        oldRoot_ = engine::Resources::Root();
        root_ = testsupport::FreshTempFolder("ws-res");
        std::filesystem::create_directories(root_ / "Table");
        std::filesystem::create_directories(root_ / "Audio" / "bgm");  // a folder named like a clip
        std::ofstream(root_ / "Table.json", std::ios::binary) << "folder's namesake";
        // The length is given because the text holds a zero byte; built from the bare literal, the
        // string would end after "a".
        std::ofstream(root_ / "Table" / "global.json", std::ios::binary) << std::string("a\0b", 3);
        std::ofstream(root_ / "Audio" / "bgm.ogg", std::ios::binary) << "ogg";
        std::ofstream(root_ / "Table" / "empty.txt", std::ios::binary);
        // Lies beside the root, not in it. The file has to exist, or the lookup through ".." would
        // fail merely because nothing is there and prove nothing about the root.
        std::ofstream(root_.parent_path() / ("ws-res-outside-" + std::to_string(::getpid()) + ".json"))
            << "x";
        engine::Resources::SetRoot(root_.string() + "/");
    }
    void TearDown() override {
        engine::Resources::SetRoot(oldRoot_);
        std::filesystem::remove_all(root_);
        // remove_all on the root does not reach this file in the parent folder, so it needs its
        // own removal.
        std::filesystem::remove(root_.parent_path() /
                                ("ws-res-outside-" + std::to_string(::getpid()) + ".json"));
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
    // Kept in a named string because the table stores only its c_str(), which must stay valid
    // through the loop.
    const std::string outside = "../ws-res-outside-" + std::to_string(::getpid());
    const Case cases[] = {
        {"Table/global", "Table/global.json"},
        {"Table/global.json", "Table/global.json"},
        {"Table", "Table.json"},  // the folder is skipped, the file beside it found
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
            // value_or turns a miss into readable text in the failure message instead of
            // dereferencing an empty optional.
            EXPECT_EQ(found.value_or("(none)"), Full(c.found)) << c.path;
        } else {
            // The message is evaluated only when the expectation fails, and then found holds a
            // value, so *found is valid here.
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
    // 31 is odd, so the low byte runs through all 256 values before it repeats: 0, 31, 62 and, at
    // i = 9, 279 - 256 = 23. Zero bytes and bytes above 127 therefore occur throughout the 204807
    // bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    std::ofstream(root_ / "Table" / "big.json", std::ios::binary) << big;
    EXPECT_EQ(engine::Resources::LoadText("Table/big"), big);
}

TEST_F(ResourcesTest, AMemorySourceReplacesTheFilesAndNullRestoresThem) {
    auto memory = std::make_shared<engine::Resources::MemorySource>();
    // The key is the full path under the root, the same string that Find yields for the file on
    // disk.
    memory->Add(Full("Table/global.json"), "from memory");
    engine::Resources::SetSource(memory);
    EXPECT_EQ(engine::Resources::LoadText("Table/global"), "from memory");
    EXPECT_FALSE(engine::Resources::Find("Audio/bgm"));  // on disk, but not in the source
    engine::Resources::SetSource(nullptr);
    EXPECT_EQ(engine::Resources::LoadText("Table/global"), std::string("a\0b", 3));
}

// Streams as an Android asset or a failing card may give them: without a size, or cut short.
class OddStreams : public engine::Resources::Source {
public:
    std::string bytes = std::string(10000, 'q');
    Sint64 claimedSize = -1;      // what SDL_RWsize answers
    size_t failAfter = SIZE_MAX;  // bytes readable before reads fail
    SDL_RWops* Open(const std::string& path) const override {
        if (path.find("odd") == std::string::npos) return nullptr;
        SDL_RWops* rw = SDL_AllocRW();
        rw->type = SDL_RWOPS_UNKNOWN;
        // The callbacks capture nothing, since SDL stores them as plain function pointers, so they
        // reach this object through data1. The source must outlive each stream it opens.
        rw->hidden.unknown.data1 = const_cast<OddStreams*>(this);
        // Each stream owns its read position on the heap; close frees it.
        rw->hidden.unknown.data2 = new size_t(0);
        rw->size = [](SDL_RWops* c) {
            return static_cast<OddStreams*>(c->hidden.unknown.data1)->claimedSize;
        };
        // Seeking fails, so a reader cannot learn the length by jumping to the end.
        rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
        rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
        rw->read = [](SDL_RWops* c, void* out, size_t size, size_t count) -> size_t {
            auto* self = static_cast<OddStreams*>(c->hidden.unknown.data1);
            size_t& at = *static_cast<size_t*>(c->hidden.unknown.data2);
            const size_t end = std::min(self->bytes.size(), self->failAfter);
            // At most 3000 bytes a call: the 10000 bytes arrive as 3000, 3000, 3000 and 1000, then
            // 0. With failAfter at 6500 they arrive as 3000, 3000 and 500, then 0.
            const size_t n = std::min(size * count, std::min<size_t>(end - at, 3000));  // short reads
            std::memcpy(out, self->bytes.data() + at, n);
            at += n;
            return n / size;
        };
        rw->close = [](SDL_RWops* c) {
            delete static_cast<size_t*>(c->hidden.unknown.data2);
            SDL_FreeRW(c);
            return 0;
        };
        return rw;
    }
};

TEST_F(ResourcesTest, StreamsWithoutASizeReadWholeAndOnesCutShortReadAsNothing) {
    auto odd = std::make_shared<OddStreams>();
    engine::Resources::SetSource(odd);
    EXPECT_EQ(engine::Resources::ReadFile(Full("odd.json")), odd->bytes);
    odd->claimedSize = 10000;
    EXPECT_EQ(engine::Resources::ReadFile(Full("odd.json")), odd->bytes);
    // The stream still claims 10000 bytes but stops giving at 6500, and that gap is what tells a
    // failure from a normal end.
    odd->failAfter = 6500;
    EXPECT_FALSE(engine::Resources::ReadFile(Full("odd.json"))) << "a failed read is not a shorter file";
    engine::Resources::SetSource(nullptr);
}

// A program the game starts (the share handler) must not inherit the game's files.
TEST_F(ResourcesTest, StreamsAreClosedInProgramsTheGameStarts) {
    engine::Resources::FileSource files;
    SDL_RWops* rw = files.Open(Full("Table/global.json"));
    ASSERT_NE(rw, nullptr);
    // The helper answers 1 while the stream is open and -1 once SDL_RWclose has run, which also
    // shows that closing releases the file.
    EXPECT_EQ(CloseOnExec(root_ / "Table" / "global.json"), 1);
    SDL_RWclose(rw);
    EXPECT_EQ(CloseOnExec(root_ / "Table" / "global.json"), -1);
}

}  // namespace
