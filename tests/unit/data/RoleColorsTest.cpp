// A character's colour file: written beside its record with the saves' crash-safe write, read as
// hostile input, and never changed by reading.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/RoleColors.h"
#include "platform/DataFolder.h"

namespace fs = std::filesystem;

namespace {
class RoleColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // The id can come round again, so anything left under that name is removed first.
        dir = fs::temp_directory_path() / ("wardrobe-colours-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "BodyDir");
        // The data path is shared by the whole process. It is remembered here and put back in
        // TearDown, or later tests would work in a folder that no longer exists.
        old = platform::PersistentDataPath();
        platform::SetPersistentDataPath(dir.string());
    }
    void TearDown() override {
        platform::SetPersistentDataPath(old);
        fs::remove_all(dir);
    }
    // The name is spelled out by hand, so a change to the file name used on disk fails here
    // instead of being followed silently.
    fs::path File(int n) const { return dir / "BodyDir" / ("BodySave_" + std::to_string(n) + ".colours"); }
    static std::string ReadText(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string old;
};
}  // namespace

TEST_F(RoleColorsTest, WrittenColoursComeBackAndNoColoursWriteNoFile) {
    EXPECT_TRUE(RoleColors::Write(3, {}));
    EXPECT_FALSE(fs::exists(File(3))) << "a character in its own colours gets no file";
    // One colour has lower-case digits: the comparison below needs them back exactly as written,
    // not turned into upper case.
    const ItemColors colors{{7001, "FF8FB8"}, {5003, "4a3028"}};
    ASSERT_TRUE(RoleColors::Write(3, colors));
    EXPECT_EQ(RoleColors::Read(3), colors);
    EXPECT_TRUE(RoleColors::IsColourFileName("BodySave_3.colours"));
    EXPECT_FALSE(RoleColors::IsColourFileName("BodySave_3.data"));
    EXPECT_FALSE(RoleColors::IsColourFileName("BodySave_x.colours"));
    // Once there, taking every colour off writes the file again, empty.
    ASSERT_TRUE(RoleColors::Write(3, {}));
    EXPECT_TRUE(RoleColors::Read(3).empty());
    EXPECT_TRUE(RoleColors::Read(4).empty()) << "no file: own colours";
}

TEST_F(RoleColorsTest, DamagedFilesGiveTheColoursThatMakeSenseAndAreLeftAlone) {
    const struct {
        const char* name;
        // A std::string, because one case starts with a zero byte and a plain C string would end
        // there; that case passes its length of 12 explicitly.
        std::string bytes;
        // Damage to the outer structure loses every colour, but a bad entry loses only itself. Of
        // the five entries in the mixed case, "pink", "12345G", the number 7 and the key "x1" are
        // dropped and 10003 stays.
        ItemColors expected;
    } cases[] = {
        {"truncated", R"({"version":1,"items":{"7001":"FF8FB)", {}},
        {"garbage", std::string("\x00\xff\x10garbage{{", 12), {}},
        {"not JSON object", "[1,2,3]", {}},
        {"no version", R"({"items":{"7001":"FF8FB8"}})", {}},
        {"newer version", R"({"version":2,"items":{"7001":"FF8FB8"}})", {}},
        {"items not an object", R"({"version":1,"items":["7001"]})", {}},
        {"a colour that is not a colour",
         R"({"version":1,"items":{"7001":"pink","9002":"12345G","9003":7,"x1":"FF0000","10003":"86C8FF"}})",
         {{10003, "86C8FF"}}},
        {"too large", std::string(70 * 1024, ' ') + R"({"version":1,"items":{}})", {}},
    };
    for (const auto& c : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Read opens it.
        std::ofstream(File(8), std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(RoleColors::Read(8), c.expected) << c.name;
        EXPECT_EQ(ReadText(File(8)), c.bytes) << c.name << ": reading changed the file";
    }
    // The file left by the last case has to go first, since a folder cannot be created under a
    // name that a file holds.
    fs::remove(File(8));
    fs::create_directories(File(8));
    EXPECT_TRUE(RoleColors::Read(8).empty()) << "a folder in the file's place";
}
