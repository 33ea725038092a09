// Save files against the real BinaryFormatter (Mono): it must read every file we write, and
// write it back byte for byte the same; we must read every file it writes, and write back the
// same bytes wherever it wrote no shared strings or untyped records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "data/LocalDataManager.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Str(const std::optional<std::string>& s) {
    if (!s) return "null";
    std::string out = "s:";
    char buf[3];
    // Unsigned, because a plain char of 0x80 or above would be sign-extended and print as
    // ffffffc3, cut short by the three-byte buffer. "é" gives s:c3a9, and an empty string gives a
    // bare "s:", which stays distinct from null.
    for (unsigned char c : *s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// The raw bits, so that both sides agree without sharing a rule for printing decimals, and so that
// -0.0 (80000000) differs from 0.0 (00000000). -12.5 prints as c1480000.
std::string Bits(float f) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<uint32_t>(f));
    return buf;
}

template <typename T>
std::string ListHead(const SaveList<T>& list) {
    // Capacity and version are part of the saved list, so two lists with equal items can still
    // differ in bytes. Printing them makes such a difference show up in the text.
    return "list count=" + std::to_string(list.Count()) + " capacity=" + std::to_string(list.Capacity()) +
           " version=" + std::to_string(list.Version());
}

// The same text form the C# side prints.
std::string Dump(const LocalRoleData& r) {
    std::ostringstream o;
    // The text is compared whole with the C# output, so labels, order and line breaks here must
    // change together with NrbfInterop.cs.
    o << "LocalRoleData\nBodyColor=" << r.BodyColor << "\nHairColor=" << Str(r.HairColor)
      << "\nNickName=" << Str(r.NickName) << "\n";
    // A null list and an empty one are different saves: the first prints roleData=null, the second
    // a head with count=0 followed by [].
    if (!r.roleData) {
        o << "roleData=null\n";
    } else {
        o << "roleData=" << ListHead(*r.roleData) << " [";
        for (int32_t i = 0; i < r.roleData->Count(); ++i) o << (i ? "," : "") << (*r.roleData)[i];
        o << "]\n";
    }
    o << "SaveNameID=" << r.SaveNameID << "\n";
    return o.str();
}

std::string Dump(const LocalRoomData& r) {
    std::ostringstream o;
    o << "LocalRoomData\nBGID=" << r.BGID << "\n";
    if (!r.localRoomDataItems) {
        o << "localRoomDataItems=null\n";
    } else {
        o << "localRoomDataItems=" << ListHead(*r.localRoomDataItems) << "\n";
        // One line per item, in list order. The type is printed as its number, since a scoped enum
        // has no stream output of its own.
        for (const LocalRoomDataItem& i : *r.localRoomDataItems)
            o << "item posX=" << Bits(i.posX) << " posY=" << Bits(i.posY)
              << " type=" << static_cast<int>(i.type) << " ID=" << i.ID << " Text=" << Str(i.Text)
              << " SaveNameID=" << i.SaveNameID << "\n";
    }
    o << "SaveNameID=" << r.SaveNameID << "\n";
    return o.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    // A file that can't be opened yields no bytes rather than an error, so a missing output shows
    // up as a mismatch against the non-empty file it is compared with.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the first executable match in PATH order, as a shell would, and returns an empty string
// when there is none.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir) / name;
        // Empty PATH entries are skipped instead of standing for the current folder.
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Runs a command; its output goes to a log whose text is returned on failure.
std::string RunCommand(const std::string& command, const fs::path& log) {
    // The redirection is appended to the end of the command, so it applies to the last simple
    // command in it. The log is overwritten by each run and holds the output of the latest one.
    int rc = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
    if (rc == 0) return {};
    // The number is the raw status from std::system, not the exit code: on Linux a program that
    // exits with 1 is shown as 256.
    return "`" + command + "` failed (" + std::to_string(rc) + "):\n" + ReadText(log);
}

LocalRoomDataItem Item(RoomMoveType type, float x, float y, int32_t id, std::optional<std::string> text,
                       int32_t save) {
    LocalRoomDataItem item;
    item.type = type;
    item.posX = x;
    item.posY = y;
    item.ID = id;
    item.Text = std::move(text);
    item.SaveNameID = save;
    return item;
}

// The compiled program, its folder and the build result are static, shared by the tests of the
// suite, because compiling for each test would be slow. Each test must therefore use its own
// subfolder or file names under `work`.
class NrbfInteropTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string mcs = FindProgram("mcs"), mono = FindProgram("mono");
        // Leaves `available` false and `work` empty, so SetUp skips the tests and
        // TearDownTestSuite has nothing to delete.
        if (mcs.empty() || mono.empty()) return;
        std::error_code ec;
        work = testsupport::TempFolderPath("wardrobe-interop");
        if (!fs::create_directories(work, ec)) {
            buildError = "cannot create a work folder: " + ec.message();
            return;
        }
        const fs::path src = WARDROBE_INTEROP_DIR;
        // The library comes first because the program is compiled against it. Its file name
        // matters too: it becomes the assembly name, which BinaryFormatter writes into the stream
        // beside the class names.
        buildError = RunCommand(mcs + " -target:library -out:'" + (work / "Assembly-CSharp.dll").string() +
                                    "' '" + (src / "SaveRecords.cs").string() + "'",
                                work / "mcs.log");
        // Runs after a successful first step, so buildError keeps the message of the step that
        // failed first.
        if (buildError.empty())
            buildError = RunCommand(mcs + " -r:'" + (work / "Assembly-CSharp.dll").string() + "' -out:'" +
                                        (work / "interop.exe").string() + "' '" +
                                        (src / "NrbfInterop.cs").string() + "'",
                                    work / "mcs.log");
        // Mono finds Assembly-CSharp.dll because it lies in the same folder as interop.exe. The
        // tests append the subcommand and a folder to this string.
        monoCommand = mono + " '" + (work / "interop.exe").string() + "'";
        // Set even when a compile step failed: with the tools installed, a build error has to fail
        // the tests in SetUp, not skip them.
        available = true;
    }
    static void TearDownTestSuite() {
        if (!work.empty()) fs::remove_all(work);
    }
    void SetUp() override {
        if (!available)
            GTEST_SKIP() << "mcs or mono is not installed: save files not checked against BinaryFormatter";
        ASSERT_TRUE(buildError.empty()) << buildError;
    }

    static inline bool available = false;
    static inline std::string buildError;
    static inline std::string monoCommand;
    static inline fs::path work;
};

}  // namespace

TEST_F(NrbfInteropTest, FormatterReadsOurFilesAndWritesThemBackIdentically) {
    // The keys become the file stems, and the prefix role or room tells the class.
    std::map<std::string, LocalRoleData> roles;
    roles["role_nulls"].SaveNameID = 1;
    LocalRoleData& unicode = roles["role_unicode"];
    unicode.BodyColor = 2;
    unicode.HairColor = "7fE0a1";
    unicode.NickName = "Ünïcødé 小雪 🎀";
    // Three items with a capacity of 16 and a version of 41, numbers that three plain adds would
    // not give. The dump reads "list count=3 capacity=16 version=41 [3,-1,2147483647]", so a
    // layout rebuilt from the items alone would be noticed.
    unicode.roleData = SaveList<int32_t>::FromStored({3, -1, 2147483647}, 16, 41);
    unicode.SaveNameID = 12;
    // emplace makes a list that exists but has no items, a different case from a null list.
    roles["role_empty_list"].roleData.emplace();
    roles["role_empty_list"].HairColor = "";  // .NET's one empty string: the second is a reference
    roles["role_empty_list"].NickName = "";
    LocalRoleData& large = roles["role_large"];
    // A string over 127 bytes needs a length prefix of two bytes: 200 is written as c8 01.
    large.NickName = std::string(200, 'x');
    for (int i = 0; i < 1000; ++i) large.RoleDataIDList().Add(i * 7);

    std::map<std::string, LocalRoomData> rooms;
    rooms["room_empty"].BGID = 4;
    // A new LocalRoomData already has a list, as the Add calls below rely on, so the null case has
    // to be made by hand.
    rooms["room_null_list"].localRoomDataItems.reset();
    LocalRoomData& kinds = rooms["room_all_kinds"];
    kinds.BGID = 2002;
    kinds.localRoomDataItems->Add(Item(RoomMoveType::Body, -12.5f, 40.0f, 0, std::nullopt, 12));
    kinds.localRoomDataItems->Add(Item(RoomMoveType::Bg, 0.0f, 0.0f, 2002, std::nullopt, 0));
    // Negative zero must keep its sign bit, and 3.4e38 is close to the largest 32-bit float.
    kinds.localRoomDataItems->Add(Item(RoomMoveType::Decorate, -0.0f, 3.4e38f, 3001, std::nullopt, 0));
    kinds.localRoomDataItems->Add(Item(RoomMoveType::Chat, 5.0f, -5.0f, 4001, "Salut, ça va ? 你好", 0));
    kinds.localRoomDataItems->Add(Item(RoomMoveType::Word, 1e-3f, 7.0f, 5001, std::nullopt, 0));
    // An empty text, against the null texts of the items above: the two must not merge on the way
    // through.
    kinds.localRoomDataItems->Add(Item(RoomMoveType::Chat, 6.0f, -6.0f, 4001, "", 0));
    LocalRoomData& full = rooms["room_large"];
    // Cycles through type values 1 to 5 and gives a text to those of value 4. For i = 3 the item
    // has type 4, position 0.75, -6 and text "t3".
    for (int i = 0; i < 300; ++i)
        full.localRoomDataItems->Add(
            Item(static_cast<RoomMoveType>(1 + i % 5), i * 0.25f, -i * 2.0f, i,
                 i % 5 == 3 ? std::optional<std::string>("t" + std::to_string(i)) : std::nullopt, 0));

    const fs::path dir = work / "ours";
    fs::create_directories(dir);
    // The stream is closed when the lambda returns, so the bytes are on disk before the formatter
    // is started.
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir / (name + ".data"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    for (const auto& [name, r] : roles) write(name, LocalDataManager::Encode(r));
    for (const auto& [name, r] : rooms) write(name, LocalDataManager::Encode(r));
    // One run handles the whole folder. If it fails there is nothing to compare, so the test stops
    // here with the program's log.
    ASSERT_EQ(RunCommand(monoCommand + " echo '" + dir.string() + "'", work / "echo.log"), "");

    auto check = [&](const std::string& name, const std::string& dump) {
        SCOPED_TRACE(name);
        // The text shows what the formatter understood, and the bytes below show that it would
        // have written the same file itself. Either check alone could miss a difference the other
        // finds.
        EXPECT_EQ(ReadText(dir / (name + ".txt")), dump);
        EXPECT_EQ(ReadBytes(dir / (name + ".out")), ReadBytes(dir / (name + ".data")));
    };
    for (const auto& [name, r] : roles) check(name, Dump(r));
    for (const auto& [name, r] : rooms) check(name, Dump(r));
}

TEST_F(NrbfInteropTest, WeReadFormatterFilesAndWriteTheSameBytes) {
    const fs::path dir = work / "theirs";
    ASSERT_EQ(RunCommand(monoCommand + " write '" + dir.string() + "'", work / "write.log"), "");

    // Collected by file name, so that the list of expected names below can show a case that was
    // never written. The loop alone would pass on an empty folder.
    std::map<std::string, std::string> dumps;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".data") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        // Everything we write back exactly as the formatter did, except: a non-empty string it
        // met twice becomes a reference, untyped records are laid out differently, and this
        // runtime's list leaves removed numbers in its spare slots, which we write as 0.
        const bool exact = name.find("shared") == std::string::npos &&
                           name.find("untyped") == std::string::npos &&
                           name.find("removed") == std::string::npos;
        std::string why;
        // The name prefix picks the class to decode. A name that does not start with role is taken
        // for a room.
        if (name.starts_with("role")) {
            auto role = LocalDataManager::Decode<LocalRoleData>(bytes, &why);
            ASSERT_TRUE(role) << why;
            dumps[name] = Dump(*role);
            if (exact) {
                EXPECT_EQ(LocalDataManager::Encode(*role), bytes);
            }
            // A valid stream of the other class must be refused, not read as a record with default
            // values.
            EXPECT_FALSE(LocalDataManager::Decode<LocalRoomData>(bytes));
        } else {
            auto room = LocalDataManager::Decode<LocalRoomData>(bytes, &why);
            ASSERT_TRUE(room) << why;
            dumps[name] = Dump(*room);
            if (exact) {
                EXPECT_EQ(LocalDataManager::Encode(*room), bytes);
            }
            EXPECT_FALSE(LocalDataManager::Decode<LocalRoleData>(bytes));
        }
        // Holds for the inexact files as well: their bytes may differ after encoding, but the
        // values and list layout we read may not.
        EXPECT_EQ(dumps[name], ReadText(dir / (name + ".txt")));
    }

    // The formatter really wrote the cases that matter, and a few values are spelled out here
    // so a fault shared by both text forms can't hide.
    for (const char* name :
         {"role_nulls", "role_unicode", "role_unicode_untyped", "role_empty_list", "role_large",
          "role_removed", "room_all_kinds", "room_all_kinds_untyped", "room_shared_text", "room_empty",
          "room_null_list", "room_large", "room_exact_capacity"})
        EXPECT_TRUE(dumps.count(name)) << name;
    auto unicode = LocalDataManager::Decode<LocalRoleData>(ReadBytes(dir / "role_unicode.data"));
    ASSERT_TRUE(unicode);
    EXPECT_EQ(unicode->NickName, "Zoë 小明 🎀 Ünïcødé");
    // Capacity and count are checked apart: ten slots were stored, three of them in use.
    EXPECT_EQ(unicode->roleData->Capacity(), 10);
    EXPECT_EQ(unicode->roleData->Count(), 3);
    auto shared = LocalDataManager::Decode<LocalRoomData>(ReadBytes(dir / "room_shared_text.data"));
    ASSERT_TRUE(shared);
    // An ASSERT, because the lines below index items 4 and 5.
    ASSERT_EQ(shared->localRoomDataItems->Count(), 6);
    EXPECT_EQ((*shared->localRoomDataItems)[5].Text, "Hello, 世界 ✨");
    EXPECT_EQ((*shared->localRoomDataItems)[4].type, RoomMoveType::Word);
    auto nulls = LocalDataManager::Decode<LocalRoleData>(ReadBytes(dir / "role_nulls.data"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->HairColor);
    EXPECT_FALSE(nulls->roleData);
}

// Every file the formatter writes goes through the tool, save dump then save write, and the
// formatter reads the rewritten file as holding just what the original did.
TEST_F(NrbfInteropTest, ToolDumpAndWriteOfEveryFormatterFileReadsBackInTheFormatter) {
    // Two folders, because `echo` puts its .txt files beside the .data files and would otherwise
    // overwrite the texts written with the originals, which are the expected values.
    const fs::path theirs = work / "tool_theirs", rewritten = work / "tool_rewritten";
    ASSERT_EQ(RunCommand(monoCommand + " write '" + theirs.string() + "'", work / "write.log"), "");
    fs::create_directories(rewritten);
    const std::string tool = WARDROBE_TOOL_BIN;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(theirs)) {
        if (entry.path().extension() != ".data") continue;
        const std::string name = entry.path().stem().string();
        names.push_back(name);
        const fs::path json = work / (name + ".json");
        // In parentheses: the log redirection RunCommand adds must not take the JSON's place.
        ASSERT_EQ(
            RunCommand("(" + tool + " save dump '" + entry.path().string() + "' >'" + json.string() + "')",
                       work / "dump.log"),
            "")
            << name;
        ASSERT_EQ(RunCommand(tool + " save write '" + (rewritten / (name + ".data")).string() + "' <'" +
                                 json.string() + "'",
                             work / "write.log"),
                  "")
            << name;
    }
    // Thirteen is the number of cases named in the test above. Without this check an empty folder
    // would let both loops pass.
    ASSERT_GE(names.size(), 13u);
    ASSERT_EQ(RunCommand(monoCommand + " echo '" + rewritten.string() + "'", work / "echo.log"), "");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string text = ReadText(rewritten / (name + ".txt"));
        // A text that starts with ERROR is the formatter's report that it could not read the file,
        // so it is shown in full.
        EXPECT_FALSE(text.starts_with("ERROR")) << text;
        // Compares the text and not the bytes, since files with shared strings or untyped records
        // are laid out anew when we write them.
        EXPECT_EQ(text, ReadText(theirs / (name + ".txt")));
    }
}
