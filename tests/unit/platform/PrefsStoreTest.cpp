#include "platform/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "engine/Log.h"
#include "platform/DataFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using platform::PrefsKind;
using platform::PrefsStore;

namespace {

// Copies the file unchanged, zeros included. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content. The stream closes on return, so a store opened next sees all the
// bytes.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshTempFolder("prefs-store");
        file = (dir / PrefsStore::kFileName).string();
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            lines.push_back({level, std::string(line)});
        });
    }
    void TearDown() override {
        PrefsStore::CloseDefault();
        engine::Log::SetSink({});
        fs::remove_all(dir);
    }

    int Count(engine::LogLevel level) const {
        int n = 0;
        // The comparison adds 1 for a matching level and 0 otherwise.
        for (const auto& [l, text] : lines) n += l == level;
        return n;
    }
    // Lists the database files that were set aside. SQLite's side files are left out, so that one
    // incident counts as one entry even if its side files moved along.
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (const std::string name = entry.path().filename().string();
                name.starts_with("prefs.sqlite.broken-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm") && !name.ends_with("-journal"))
                found.push_back(entry.path());
        return found;
    }

    fs::path dir;
    std::string file;
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
};

TEST_F(PrefsStoreTest, EveryKindSurvivesARestart) {
    // The explicit length is needed because the text would otherwise end at its inner zero, after
    // 17 bytes. It counts 21 written bytes and the literal's closing zero, so the value has a zero
    // both inside and at its end.
    const std::string text("caf\xC3\xA9 \xE6\x9C\x8D\xE8\xA3\x85 with\0nul", 22);
    {
        PrefsStore& store = PrefsStore::Open(file);
        EXPECT_TRUE(store.IsPersistent());
        // Reading an absent key gives the caller's default. It stores nothing and logs nothing, as
        // the entry count and the empty log at the end confirm.
        EXPECT_EQ(store.GetInt("missing", 42), 42);
        EXPECT_EQ(store.GetFloat("missing", 1.5f), 1.5f);
        EXPECT_EQ(store.GetString("missing", "dflt"), "dflt");
        EXPECT_FALSE(store.HasKey("missing"));

        store.SetInt("min", std::numeric_limits<int32_t>::min());
        store.SetInt("max", std::numeric_limits<int32_t>::max());
        // 0.1 has no exact binary form and is compared for equality later, so a store that rounded
        // it on the way would be noticed.
        store.SetFloat("tenth", 0.1f);
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetString("text", text);
        // This view has a null data pointer. It must still be stored as empty text, not as a
        // missing value, so that the later read gives "" and not the default.
        store.SetString("empty", std::string_view{});
        store.SetInt("gone", 7);
        EXPECT_TRUE(store.Delete("gone"));
        store.SetInt("replaced", 1);
        // Setting a key with another kind replaces both value and kind, and leaves no second
        // entry.
        store.SetString("replaced", "now text");
    }
    // The reference from the block above belongs to the store closed here, so a new one is taken
    // from Open.
    PrefsStore::CloseDefault();
    PrefsStore& store = PrefsStore::Open(file);
    EXPECT_EQ(store.GetInt("min", 0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store.GetInt("max", 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store.GetFloat("tenth", 0), 0.1f);
    EXPECT_EQ(store.GetFloat("inf", 0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.GetString("text", ""), text);
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "dflt"), "");
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.KindOf("replaced"), PrefsKind::Text);
    EXPECT_EQ(store.GetString("replaced", ""), "now text");
    // min, max, tenth, inf, text, empty and replaced; the deleted key is gone.
    EXPECT_EQ(store.Entries().size(), 7u);
    EXPECT_TRUE(lines.empty());
}

// A set must be on disk when it returns: a process killed right after it, without closing
// anything, leaves the value for the next one.
TEST_F(PrefsStoreTest, ValueSetByAKilledProcessIsReadByTheNext) {
    // The child opens its own store after the fork, since an SQLite connection must not be carried
    // from one process into another.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrefsStore store(file);
        for (int i = 0; i < 20; ++i) store.SetInt("BodySaveSum", i);
        store.SetString("DressItem", "12,7,12");
        // SIGKILL cannot be caught, so no destructor or exit handler runs and the store is not
        // closed. The next line is reached only if the signal could not be raised, and the parent
        // then sees a normal exit and fails the test.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    PrefsStore& store = PrefsStore::Open(file);
    // The last of the values 0 to 19.
    EXPECT_EQ(store.GetInt("BodySaveSum", -1), 19);
    EXPECT_EQ(store.GetString("DressItem", ""), "12,7,12");
    // Whatever an abrupt end leaves beside the file must not be mistaken for damage.
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_EQ(Count(engine::LogLevel::Error), 0);
}

TEST_F(PrefsStoreTest, ReadingAnotherKindGivesTheDefaultAndWarns) {
    PrefsStore& store = PrefsStore::Open(file);
    store.SetInt("anInt", 5);
    store.SetFloat("aFloat", 2.5f);
    store.SetString("aText", "7");

    // Kinds are not converted: the int 5 is not read as 5.0, 2.5 is not cut to 2 and the text "7"
    // is not parsed. Each of these four reads gives its default and one warning.
    EXPECT_EQ(store.GetString("anInt", "d"), "d");
    EXPECT_EQ(store.GetFloat("anInt", -1.f), -1.f);
    EXPECT_EQ(store.GetInt("aFloat", -1), -1);
    EXPECT_EQ(store.GetInt("aText", -1), -1);
    ASSERT_EQ(Count(engine::LogLevel::Warning), 4);
    EXPECT_NE(lines[0].second.find("\"anInt\""), std::string::npos);
    // The kind in lower case cannot be matched by the key itself, which is spelled with a capital
    // I.
    EXPECT_NE(lines[0].second.find("int"), std::string::npos);
    // The stored value is untouched by the failed reads.
    EXPECT_EQ(store.GetInt("anInt", 0), 5);
}

TEST_F(PrefsStoreTest, SqlLookingKeysAreStoredVerbatim) {
    // Besides SQL fragments and wildcards, the list has keys that differ only in case or in a
    // trailing space, an empty key and one with a zero inside. Each must stay a separate entry.
    const std::vector<std::string> keys = {"x'); DROP TABLE prefs; --",
                                           "\" OR 1=1 --",
                                           "%",
                                           "_",
                                           "BookAdsID3",
                                           "bookadsid3",
                                           "BookAdsID3 ",
                                           "",
                                           "key\nwith\nlines",
                                           std::string("nul\0key", 7),
                                           "\xE3\x83\x89\xE3\x83\xAC\xE3\x82\xB9"};
    {
        PrefsStore& store = PrefsStore::Open(file);
        // Every key gets its own number, 100 for the first and 110 for the last, so two keys
        // treated as one would show up as a wrong value.
        for (size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int>(i) + 100);
    }
    PrefsStore::CloseDefault();
    PrefsStore& store = PrefsStore::Open(file);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store.GetInt(keys[i], -1), static_cast<int>(i) + 100) << i;
    std::vector<std::string> listed;
    for (const auto& entry : store.Entries()) listed.push_back(entry.key);
    std::vector<std::string> sorted = keys;
    // std::string sorts by byte value, so Entries has to list its keys in plain byte order, with
    // no regard to language or case.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed, sorted);
    // Only the beginning of two stored keys, so it must not be found.
    EXPECT_EQ(store.GetInt("BookAdsID", -1), -1);
}

// Makes a file of ours whose data pages are overwritten: the header still says "ours", only the
// integrity check can tell.
std::string CorruptedStore(const std::string& file) {
    {
        PrefsStore store(file);
        // About 80,000 bytes of text, enough to spread over many pages. The store closes at the
        // end of the block, before the file is read.
        for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
    }
    std::string bytes = ReadBytes(file);
    // Overwriting starts 16 bytes after the first 4096 and stops 4096 bytes before the end. The
    // file header and the schema at the front stay readable, and so the file still opens as one of
    // ours.
    for (size_t i = 4096 + 16; i + 4096 < bytes.size(); ++i) bytes[i] = static_cast<char>(0x5A ^ (i & 0xFF));
    return bytes;
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

int64_t RootPage(sqlite3* db, const char* name) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &stmt, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    int64_t page = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return page;
}

// Gives the store's key index the pages of another table's key index, through a second
// connection. Every page stays well formed, so SQLite's quick check passes; only the full
// integrity check sees that the index no longer matches the rows. Lookups then miss keys that
// are there, or land on rows that are not, which SQLite reports as a malformed file.
void SwapKeyIndex(const std::string& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    Exec(db,
         "CREATE TABLE other(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
         "INSERT INTO other(rowid, key, kind, value) VALUES(1, 'Volume', 1, 3), (2, 'RoomPos', 1, 4),"
         " (7, 'BodySaveSum', 1, 5)");
    const int64_t ours = RootPage(db, "sqlite_autoindex_prefs_1"),
                  theirs = RootPage(db, "sqlite_autoindex_other_1");
    ASSERT_TRUE(ours && theirs);
    Exec(db,
         "PRAGMA writable_schema = ON;"
         "UPDATE sqlite_master SET rootpage = " +
             std::to_string(theirs) +
             " WHERE name = 'sqlite_autoindex_prefs_1';"
             "UPDATE sqlite_master SET rootpage = " +
             std::to_string(ours) +
             " WHERE name = 'sqlite_autoindex_other_1';"
             "PRAGMA writable_schema = OFF;");
    sqlite3_close(db);
}

// Points the store's table at the pages of its key index: from then on SQLite reports every
// statement on the table as malformed.
void PointTableAtItsIndex(const std::string& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const int64_t index = RootPage(db, "sqlite_autoindex_prefs_1");
    ASSERT_NE(index, 0);
    Exec(db,
         "PRAGMA writable_schema = ON;"
         "UPDATE sqlite_master SET rootpage = " +
             std::to_string(index) +
             " WHERE name = 'prefs';"
             "PRAGMA writable_schema = OFF;");
    // Editing the schema table leaves the schema version alone; without a new one the store's
    // connection would go on with the layout it read at open.
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const int64_t version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    Exec(db, "PRAGMA schema_version = " + std::to_string(version + 1));
    sqlite3_close(db);
}

// The store is closed before the second connection changes the file, so the damage is already
// there at the next open.
std::string StoreWithAForeignIndex(const std::string& file) {
    {
        PrefsStore store(file);
        store.SetString("Music", "on");
        store.SetInt("Lang", 10);
    }
    SwapKeyIndex(file);
    return ReadBytes(file);
}

// An SQLite file with no tables (a launch that died before the schema was written looks the
// same) whose header miscounts the free pages.
std::string EmptyFileWithABrokenFreeList(const std::string& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    Exec(db,
         "PRAGMA auto_vacuum = NONE; PRAGMA journal_mode = DELETE; CREATE TABLE t(x); INSERT INTO t "
         "VALUES(randomblob(20000));"
         "DROP TABLE t;");
    sqlite3_close(db);
    std::string bytes = ReadBytes(file);
    EXPECT_GT(bytes.size(), 4096u);
    bytes[36] = bytes[37] = bytes[38] = 0;  // big-endian free page count
    bytes[39] = 2;
    return bytes;
}

// Makes a sound SQLite file with somebody else's table: being readable is not enough, the schema
// must be the store's own.
std::string ForeignDatabase(const std::string& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "CREATE TABLE notes(id INTEGER, body TEXT); INSERT INTO notes VALUES(1, 'hello');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    return ReadBytes(file);
}

TEST_F(PrefsStoreTest, UnusableFileIsMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        // Gets the store's path, where it may build a database, and returns the bytes the file
        // shall have. Some cases only return bytes, so the test writes the result itself.
        std::function<std::string(const std::string&)> make;
    };
    // The first two rows are not databases at all; the short one stops 18 bytes into SQLite's
    // 100-byte header. The later rows do have a readable header and differ in how deep a check has
    // to go to find the trouble.
    const Case cases[] = {
        {"garbage",
         [](const std::string&) {
             return std::string("this is not a database\n", 23) + std::string(5000, '\x7f');
         }},
        {"truncated header", [](const std::string&) { return std::string("SQLite format 3\0\x10", 18); }},
        {"foreign schema", ForeignDatabase},
        {"corrupt pages", CorruptedStore},
        {"no tables, damaged free list", EmptyFileWithABrokenFreeList},
        {"index out of step with the rows", StoreWithAForeignIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the store of the previous case before its files are deleted. The folder is
        // emptied so that MovedAside counts this case alone.
        PrefsStore::CloseDefault();
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        lines.clear();

        const std::string original = c.make(file);
        WriteBytes(file, original);
        PrefsStore& store = PrefsStore::Open(file);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_TRUE(store.Entries().empty());

        ASSERT_EQ(Count(engine::LogLevel::Error), 1);
        EXPECT_NE(lines.back().second.find("moved aside"), std::string::npos) << lines.back().second;
        const auto moved = MovedAside();
        ASSERT_EQ(moved.size(), 1u);
        // Nothing of the rejected file may be lost or altered, so its content can still be
        // recovered by hand.
        EXPECT_EQ(ReadBytes(moved[0]), original);

        // The fresh store is a working one that keeps its values.
        store.SetInt("RoomPos", 10);
        PrefsStore::CloseDefault();
        lines.clear();
        // The second open must find nothing to repair and nothing to log.
        EXPECT_EQ(PrefsStore::Open(file).GetInt("RoomPos", 0), 10);
        EXPECT_TRUE(lines.empty());
    }
}

// Damage arriving while the game runs (another writer, a bad sector): the first call that meets
// it moves the file aside and carries on in a fresh store, so a set that reports success is
// readable straight after and later calls keep working, instead of failing for the rest of the run.
TEST_F(PrefsStoreTest, DamageFoundInUseMovesTheFileAsideAndTheSetStillLands) {
    PrefsStore& store = PrefsStore::Open(file);
    ASSERT_TRUE(store.SetInt("Lang", 10));
    ASSERT_TRUE(store.SetString("Music", "on"));
    // The store stays open meanwhile, so its connection meets the change only at its next
    // statement.
    PointTableAtItsIndex(file);
    lines.clear();

    // This call meets the damage. Success has to mean that the value is in the fresh store, which
    // the next line reads back.
    EXPECT_TRUE(store.SetFloat("Volume", 0.5f));
    EXPECT_EQ(store.GetFloat("Volume", -1), 0.5f);
    EXPECT_TRUE(store.SetInt("RoomPos", 4));
    EXPECT_EQ(store.GetInt("RoomPos", -1), 4);
    // Values from the damaged file are not carried over, so only Volume and RoomPos are counted
    // below.
    EXPECT_EQ(store.GetInt("Lang", -1), -1);
    EXPECT_EQ(store.Entries().size(), 2u);
    EXPECT_EQ(MovedAside().size(), 1u);
    EXPECT_GE(Count(engine::LogLevel::Error), 1);
    PrefsStore::CloseDefault();
    lines.clear();
    PrefsStore& reopened = PrefsStore::Open(file);
    EXPECT_EQ(reopened.GetInt("RoomPos", -1), 4);
    EXPECT_EQ(reopened.GetFloat("Volume", -1), 0.5f);
    // Still the one file from before: opening again moved nothing more.
    EXPECT_EQ(MovedAside().size(), 1u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PrefsStoreTest, InspectReadsWithoutRepairing) {
    {
        PrefsStore store(file);
        store.SetInt("b", 2);
        store.SetString("a", "x");
    }
    const auto entries = PrefsStore::Inspect(file);
    ASSERT_EQ(entries.size(), 2u);
    // The key set last comes first, as entries are ordered by key.
    EXPECT_EQ(entries[0].key, "a");
    EXPECT_EQ(entries[0].textValue, "x");
    EXPECT_EQ(entries[1].kind, PrefsKind::Int);

    WriteBytes(file, "garbage garbage garbage garbage garbage garbage garbage garbage garbage garbage");
    // Where Open would move such a file aside, Inspect throws and leaves it in place. A missing
    // file is an error too.
    EXPECT_THROW(PrefsStore::Inspect(file), std::runtime_error);
    EXPECT_THROW(PrefsStore::Inspect((dir / "none.sqlite").string()), std::runtime_error);
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_EQ(ReadBytes(file).substr(0, 7), "garbage");
}

// When no file can be made at all, the game still runs, with preferences kept for this run only.
TEST_F(PrefsStoreTest, UnreachableFolderFallsBackToMemory) {
    // A plain file used as a folder makes the open fail for any user, which withdrawn permissions
    // would not do for root.
    WriteBytes(dir / "plainfile", "x");
    PrefsStore& store = PrefsStore::Open((dir / "plainfile" / "prefs.sqlite").string());
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_EQ(Count(engine::LogLevel::Error), 1);
    // Setting still reports success, though the value lasts only as long as this store.
    EXPECT_TRUE(store.SetInt("BodySaveSum", 3));
    EXPECT_EQ(store.GetInt("BodySaveSum", 0), 3);
}

TEST_F(PrefsStoreTest, DefaultStoreFollowsTheDataFolder) {
    platform::SetPersistentDataPath((dir / "one").string());
    PrefsStore::Default().SetInt("RoomPos", 20);
    EXPECT_EQ(PrefsStore::Default().FilePath(), (dir / "one" / "prefs.sqlite").string());

    platform::SetPersistentDataPath((dir / "two").string());
    // The shared store has to notice the new folder and open the file there. Going on with the old
    // one would give 20.
    EXPECT_EQ(PrefsStore::Default().GetInt("RoomPos", 0), 0);

    platform::SetPersistentDataPath((dir / "one").string());
    // Going back finds the first file again with its value, so changing folders neither moves nor
    // clears what was stored.
    EXPECT_EQ(PrefsStore::Default().GetInt("RoomPos", 0), 20);
}

}  // namespace

namespace {

// A store in a folder the game may not write: its values are read, sets last for the run, and
// the file is left exactly as it was. Checked in a child process that cannot write the folder
// (run as root, the child gives up its rights; the folder is made read-only either way).
TEST_F(PrefsStoreTest, AReadOnlyFolderStillReadsTheStoreAndKeepsItAsItIs) {
    {
        PrefsStore store(file);
        ASSERT_TRUE(store.SetInt("MusicSwitch", 1));
        ASSERT_TRUE(store.SetString("DressItem", "12,7"));
    }
    const std::string before = ReadBytes(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::Log::SetSink({});
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        PrefsStore store(file);
        if (!store.IsPersistent() && !store.IsReadOnly()) _exit(11);
        if (!store.IsReadOnly()) _exit(12);
        if (store.GetInt("MusicSwitch", 0) != 1 || store.GetString("DressItem", "") != "12,7") _exit(13);
        if (!store.SetInt("MusicSwitch", 0) || store.GetInt("MusicSwitch", 1) != 0)
            _exit(14);  // for this run
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(dir, fs::perms::owner_all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 no rights to give up, 11 nothing read, 12 not read-only, 13 values "
           "missing, 14 a set did not last for the run";
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(MovedAside().empty());
    PrefsStore again(file);
    EXPECT_EQ(again.GetInt("MusicSwitch", 0), 1) << "the change was not kept";
}

}  // namespace
