#pragma once
// The key-value preference store: one typed value (32-bit integer, 32-bit float or text) per key,
// kept in a SQLite database of its own in the persistent data folder. Every set is on disk when it
// returns. A database that cannot be read or is not ours is moved aside under a timestamped name
// and the game goes on with an empty store: losing the unlock list is bad, not launching is worse,
// and the moved-aside file keeps the bytes for anyone who wants to dig them out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

enum class PrefsKind : int { Int = 1, Float = 2, Text = 3 };

// Readable kind name for log lines and the developer tool ("int", "float", "text").
const char* PrefsKindName(PrefsKind kind);

struct PrefsEntry {
    std::string key;
    PrefsKind kind = PrefsKind::Int;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string textValue;
};

class PrefsStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    // Opens (creating when absent) the store at `filePath`. Never throws for a bad file: a broken
    // or foreign database is moved aside, and when even a fresh file cannot be made the store
    // keeps its values in memory for this run and says so in the log.
    explicit PrefsStore(std::string filePath);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // The process-wide store. Opened on first use in the persistent data folder; if that folder
    // has changed since (tests point it elsewhere), the store follows it.
    static PrefsStore& Default();
    // Makes the store at `filePath` the process-wide one, closing the previous one.
    static PrefsStore& Open(const std::string& filePath);
    // Closes the process-wide store; the next Default() opens it again, as a restart would.
    static void CloseDefault();

    // Reads every entry of a store file without changing anything on disk (for the developer
    // tool), also while a game has the store open: a broken file is reported, never moved aside,
    // and no lock or log files are left behind. Throws std::runtime_error naming the file and the
    // problem when it is missing, damaged or not ours.
    static std::vector<PrefsEntry> Inspect(const std::string& filePath);

    // Sets return false (after one error line in the log) when the value could not be stored: the
    // disk refused the write, or it did not read back. A file found damaged while in use is moved
    // aside like one found damaged at open, and the call goes on in the fresh store.
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    // Absent keys, and keys holding another kind (with a warning), give the default.
    int32_t GetInt(std::string_view key, int32_t defaultValue);
    float GetFloat(std::string_view key, float defaultValue);
    std::string GetString(std::string_view key, std::string_view defaultValue);

    bool HasKey(std::string_view key);
    std::optional<PrefsKind> KindOf(std::string_view key);
    bool Delete(std::string_view key);
    std::vector<PrefsEntry> Entries();

    const std::string& FilePath() const { return filePath_; }
    // False when the store fell back to memory because no database file could be used.
    bool IsPersistent() const { return persistent_; }
    // True when the file could be read but not written (a read-only data folder): its values
    // were read into memory, and changes last for this run only.
    bool IsReadOnly() const { return readOnly_; }

private:
    struct Row;
    std::optional<Row> Read(std::string_view key);
    // One select of `key`; returns SQLite's result code.
    int Lookup(std::string_view key, std::optional<Row>& row);
    // When `rc` says the file is damaged: moves it aside, opens a fresh store and returns true so the
    // caller tries once more. `what` names the operation for the log.
    bool RecoverFrom(int rc, const std::string& what);
    bool Write(std::string_view key, PrefsKind kind, const void* value);
    void OpenOrRecover();
    // Reads the file without changing it into a store in memory; false when it cannot be read.
    bool OpenReadOnlyCopy(const std::string& why);
    bool OpenMemory();
    int PrepareStatements();
    void Finalize();

    std::string filePath_;
    bool persistent_ = false;
    bool readOnly_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* list_ = nullptr;
};

}  // namespace platform
