#include "platform/PrefsStore.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "engine/Log.h"
#include "platform/DataFolder.h"
#include "platform/DurableStorage.h"
#include "platform/SafeWrite.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Written into the database header so a file of ours can be told from any other SQLite file
// ("WSPF"), and the layout version of the one table.
constexpr int32_t kApplicationId = 0x57535046;
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
    "PRAGMA application_id = 1465077830;"
    "PRAGMA user_version = 1;";
static_assert(kApplicationId == 1465077830);

// In the order of the statement members: select, upsert, delete, list.
constexpr const char* kStatements[4] = {
    "SELECT key, kind, value FROM prefs WHERE key = ?1",
    "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)",
    "DELETE FROM prefs WHERE key = ?1",
    "SELECT key, kind, value FROM prefs ORDER BY key",
};

// What opening found. Only Broken files are moved aside: a locked, unreachable or full disk is not
// the file's fault, and moving it would throw away a good store.
enum class Verdict { Ours, Empty, Broken, Unavailable };

struct Check {
    Verdict verdict = Verdict::Ours;
    std::string problem;
};

bool IsBrokenCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

Check Failure(sqlite3* db, int rc, std::string_view what) {
    std::string problem = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return {IsBrokenCode(rc) ? Verdict::Broken : Verdict::Unavailable, std::move(problem)};
}

// Runs `sql` and hands every row to `row`; returns the SQLite result code.
template <typename RowFn>
int Query(sqlite3* db, const char* sql, RowFn row) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Decides whether an open database is a preference store of ours, an empty file we may set up, or
// something else. Reads only.
Check Examine(sqlite3* db) {
    int64_t applicationId = 0, version = 0, objects = 0;
    if (int rc = Query(db, "PRAGMA application_id",
                       [&](sqlite3_stmt* s) { applicationId = sqlite3_column_int64(s, 0); });
        rc != SQLITE_OK)
        return Failure(db, rc, "reading the header");
    if (int rc =
            Query(db, "PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
        rc != SQLITE_OK)
        return Failure(db, rc, "reading the header");
    if (int rc = Query(db, "SELECT count(*) FROM sqlite_master",
                       [&](sqlite3_stmt* s) { objects = sqlite3_column_int64(s, 0); });
        rc != SQLITE_OK)
        return Failure(db, rc, "reading the schema");

    // The full check, not quick_check: a file whose pages are all well formed but whose key index
    // no longer matches the rows passes the quick one, and then lookups miss keys that are there
    // or land on rows that are not. A file without tables is checked too: its free list or page
    // count can be just as damaged, and setting up the store on top would keep the damage.
    std::vector<std::string> messages;
    if (int rc = Query(db, "PRAGMA integrity_check",
                       [&](sqlite3_stmt* s) { messages.push_back(ColumnText(s, 0)); });
        rc != SQLITE_OK)
        return Failure(db, rc, "checking integrity");
    if (messages != std::vector<std::string>{"ok"})
        return {Verdict::Broken,
                "integrity check failed: " + (messages.empty() ? std::string("no answer") : messages[0])};

    // A zero-length file, or one left by a launch that died before its schema was committed.
    if (applicationId == 0 && objects == 0) return {Verdict::Empty, {}};
    if (applicationId != kApplicationId)
        return {Verdict::Broken,
                "not a preference store (application id " + std::to_string(applicationId) + ")"};
    if (version != kSchemaVersion)
        return {Verdict::Broken, "unknown preference store version " + std::to_string(version)};

    std::vector<std::string> columns;
    if (int rc = Query(db, "PRAGMA table_info(prefs)",
                       [&](sqlite3_stmt* s) { columns.push_back(ColumnText(s, 1)); });
        rc != SQLITE_OK)
        return Failure(db, rc, "reading the schema");
    if (columns != std::vector<std::string>{"key", "kind", "value"})
        return {Verdict::Broken, "the prefs table is missing or has other columns"};

    return {Verdict::Ours, {}};
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// The sidecar files SQLite keeps next to a database. A write-ahead log left beside a new file of
// the same name would be replayed into it, so they go wherever the database goes.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// Moves the database and its sidecars to "<file>.broken-<time>[-n]". Returns the new name, or
// nothing when the file could not be moved (then it must not be replaced either).
std::optional<std::string> MoveAside(const std::string& filePath, std::string& problem) {
    std::error_code ec;
    const std::string base = filePath + ".broken-" + Timestamp();
    std::string target = base;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(filePath, target, ec);
    if (ec) {
        problem += "; moving it aside failed: " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kSidecars) {
        const std::string side = filePath + suffix;
        if (!fs::exists(side, ec)) continue;
        fs::rename(side, target + suffix, ec);
        if (ec) fs::remove(side, ec);
        if (ec) {
            problem += "; cannot move " + side + ": " + ec.message();
            return std::nullopt;
        }
    }
    // The rename is durable before a new store is made under the old name.
    if (const WriteResult synced = SyncFolder(fs::path(filePath).parent_path().string()); !synced)
        problem += "; " + synced.error;
    return target;
}

struct DefaultSlot {
    std::unique_ptr<PrefsStore> store;
    bool followsDataFolder = false;
};
DefaultSlot& Slot() {
    static DefaultSlot slot;
    return slot;
}

PrefsEntry EntryFrom(sqlite3_stmt* stmt, bool& valid) {
    PrefsEntry entry;
    entry.key = ColumnText(stmt, 0);
    const int64_t kind = sqlite3_column_int64(stmt, 1);
    const int type = sqlite3_column_type(stmt, 2);
    valid = true;
    switch (kind) {
        case static_cast<int>(PrefsKind::Int): {
            entry.kind = PrefsKind::Int;
            const int64_t v = sqlite3_column_int64(stmt, 2);
            valid = type == SQLITE_INTEGER && v >= std::numeric_limits<int32_t>::min() &&
                    v <= std::numeric_limits<int32_t>::max();
            entry.intValue = static_cast<int32_t>(v);
            break;
        }
        case static_cast<int>(PrefsKind::Float):
            entry.kind = PrefsKind::Float;
            // SQLite keeps a NaN as NULL; nothing else writes NULL under this kind.
            if (type == SQLITE_NULL)
                entry.floatValue = std::numeric_limits<float>::quiet_NaN();
            else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
                entry.floatValue = static_cast<float>(sqlite3_column_double(stmt, 2));
            else
                valid = false;
            break;
        case static_cast<int>(PrefsKind::Text):
            entry.kind = PrefsKind::Text;
            valid = type == SQLITE_TEXT;
            entry.textValue = ColumnText(stmt, 2);
            break;
        default:
            valid = false;
    }
    return entry;
}

// Lists every entry; `rc` is SQLite's result (SQLITE_DONE when the whole table was read).
std::vector<PrefsEntry> ReadEntries(sqlite3_stmt* list, int& rc) {
    std::vector<PrefsEntry> entries;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        bool valid = false;
        PrefsEntry entry = EntryFrom(list, valid);
        if (valid)
            entries.push_back(std::move(entry));
        else
            engine::Log::Warning("prefs: \"" + entry.key + "\" holds a malformed value; skipped");
    }
    sqlite3_reset(list);
    return entries;
}

std::string Quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// Keys and texts go in as bound parameters, never as SQL. An empty view may have no buffer at
// all, and a null pointer would bind SQL NULL instead of empty text.
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

}  // namespace

const char* PrefsKindName(PrefsKind kind) {
    switch (kind) {
        case PrefsKind::Int:
            return "int";
        case PrefsKind::Float:
            return "float";
        case PrefsKind::Text:
            return "text";
    }
    return "unknown";
}

struct PrefsStore::Row {
    PrefsEntry entry;
    bool valid = false;
};

PrefsStore::PrefsStore(std::string filePath) : filePath_(std::move(filePath)) {
    OpenOrRecover();
}

PrefsStore::~PrefsStore() {
    Finalize();
}

void PrefsStore::Finalize() {
    for (sqlite3_stmt* stmt : {select_, upsert_, delete_, list_}) sqlite3_finalize(stmt);
    select_ = upsert_ = delete_ = list_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool PrefsStore::OpenReadOnlyCopy(const std::string& why) {
    std::vector<PrefsEntry> entries;
    try {
        entries = Inspect(filePath_);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("prefs: ") + e.what() +
                           "; keeping preferences in memory for this run");
        return false;
    }
    if (!OpenMemory()) return false;
    for (const PrefsEntry& entry : entries) {
        switch (entry.kind) {
            case PrefsKind::Int:
                Write(entry.key, entry.kind, &entry.intValue);
                break;
            case PrefsKind::Float:
                Write(entry.key, entry.kind, &entry.floatValue);
                break;
            case PrefsKind::Text: {
                const std::string_view text = entry.textValue;
                Write(entry.key, entry.kind, &text);
                break;
            }
        }
    }
    readOnly_ = true;
    engine::Log::Warning("prefs: " + filePath_ + " is read-only (" + why + "): its " +
                         std::to_string(entries.size()) + " values are read, but changes will not be kept");
    return true;
}

void PrefsStore::OpenOrRecover() {
    std::error_code ec;
    const fs::path folder = fs::path(filePath_).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    // A folder (or file) the game may not write: the store is read as it is, never set up, moved
    // or changed; what the player changes lasts for this run only.
    if (fs::is_regular_file(filePath_, ec)) {
        const std::string dir = folder.empty() ? std::string(".") : folder.string();
        if (::access(dir.c_str(), W_OK) != 0 || ::access(filePath_.c_str(), W_OK) != 0) {
            const std::string why = std::strerror(errno);
            if (OpenReadOnlyCopy(why)) return;
        }
    }

    std::string problem;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc =
            sqlite3_open_v2(filePath_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Check check;
        if (rc != SQLITE_OK) {
            check = Failure(db_, rc, "opening");
        } else {
            sqlite3_extended_result_codes(db_, 1);
            // Another process (the developer tool) may hold the file for a moment.
            sqlite3_busy_timeout(db_, 2000);
            // Until the file is known to be ours, closing must not fold a log into it: whatever
            // is moved aside keeps the bytes it had.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            check = Examine(db_);
        }
        if (check.verdict == Verdict::Ours || check.verdict == Verdict::Empty) {
            const bool fresh = check.verdict == Verdict::Empty;
            // FULL, not NORMAL: with a write-ahead log NORMAL syncs only at checkpoints, so the
            // last sets before a power loss could vanish. A set must be on disk when it returns.
            if ((rc = Exec(db_, "PRAGMA journal_mode=WAL")) != SQLITE_OK ||
                (rc = Exec(db_, "PRAGMA synchronous=FULL")) != SQLITE_OK ||
                (fresh && (rc = Exec(db_, ("BEGIN;" + std::string(kCreateSchema) + "COMMIT;").c_str())) !=
                              SQLITE_OK)) {
                check = Failure(db_, rc, fresh ? "creating the store" : "setting up the store");
            } else {
                sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
                if (const WriteResult synced = fresh ? SyncFolder(folder.string()) : WriteResult{}; !synced)
                    engine::Log::Warning("prefs: " + synced.error);
                rc = PrepareStatements();
                if (rc == SQLITE_OK) {
                    persistent_ = true;
                    return;
                }
                check = Failure(db_, rc, "preparing statements");
            }
        }
        Finalize();
        problem = std::move(check.problem);
        if (check.verdict != Verdict::Broken || attempt > 0) break;
        if (auto moved = MoveAside(filePath_, problem)) {
            engine::Log::Error("prefs: " + filePath_ + " was unreadable (" + problem + "); moved aside to " +
                               *moved + ", starting with an empty store");
            continue;
        }
        break;
    }
    // The file may still be read where it cannot be written (a read-only file system).
    if (fs::is_regular_file(filePath_, ec) && OpenReadOnlyCopy(problem)) return;
    engine::Log::Error("prefs: " + filePath_ + " cannot be used (" + problem +
                       "); keeping preferences in memory for this run");
    OpenMemory();
}

int PrefsStore::PrepareStatements() {
    sqlite3_stmt** const slots[] = {&select_, &upsert_, &delete_, &list_};
    for (int i = 0; i < 4; ++i)
        if (int rc =
                sqlite3_prepare_v3(db_, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, slots[i], nullptr);
            rc != SQLITE_OK)
            return rc;
    return SQLITE_OK;
}

bool PrefsStore::OpenMemory() {
    persistent_ = false;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        Exec(db_, kCreateSchema) != SQLITE_OK) {
        Finalize();
        return false;
    }
    if (PrepareStatements() != SQLITE_OK) {
        Finalize();
        return false;
    }
    return true;
}

PrefsStore& PrefsStore::Default() {
    DefaultSlot& slot = Slot();
    const std::string wanted = PersistentDataPath() + kFileName;
    if (!slot.store || (slot.followsDataFolder && slot.store->FilePath() != wanted)) {
        slot.store.reset();
        slot.store = std::make_unique<PrefsStore>(wanted);
        slot.followsDataFolder = true;
    }
    return *slot.store;
}

PrefsStore& PrefsStore::Open(const std::string& filePath) {
    DefaultSlot& slot = Slot();
    slot.store.reset();
    slot.store = std::make_unique<PrefsStore>(filePath);
    slot.followsDataFolder = false;
    return *slot.store;
}

void PrefsStore::CloseDefault() {
    Slot().store.reset();
    Slot().followsDataFolder = false;
}

std::vector<PrefsEntry> PrefsStore::Inspect(const std::string& filePath) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) throw std::runtime_error(filePath + ": no such preference store");
    // With no write-ahead log beside it, no game has the store open and nothing is pending: the
    // file is read as it stands, without the lock and log files a read-only connection would
    // otherwise leave behind. With a log (a running game, or one that died), SQLite must use it.
    std::string uri = filePath;
    int flags = SQLITE_OPEN_READONLY;
    if (!fs::exists(filePath + "-wal", ec)) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        uri = "file:";
        for (unsigned char c : filePath) {
            if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
                uri += static_cast<char>(c);
            } else {
                uri += '%';
                uri += kHex[c >> 4];
                uri += kHex[c & 15];
            }
        }
        uri += "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
    Check check;
    if (rc != SQLITE_OK) {
        check = Failure(db, rc, "opening");
    } else {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, 2000);
        check = Examine(db);
    }
    std::vector<PrefsEntry> entries;
    if (check.verdict == Verdict::Ours) {
        sqlite3_stmt* list = nullptr;
        rc = sqlite3_prepare_v2(db, kStatements[3], -1, &list, nullptr);
        if (rc == SQLITE_OK) entries = ReadEntries(list, rc);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) check = Failure(db, rc, "listing");
        sqlite3_finalize(list);
    }
    sqlite3_close_v2(db);
    if (check.verdict == Verdict::Broken || check.verdict == Verdict::Unavailable)
        throw std::runtime_error(filePath + ": " + check.problem);
    return entries;
}

int PrefsStore::Lookup(std::string_view key, std::optional<Row>& row) {
    row.reset();
    BindText(select_, 1, key);
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        row.emplace();
        row->entry = EntryFrom(select_, row->valid);
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return rc;
}

bool PrefsStore::RecoverFrom(int rc, const std::string& what) {
    if (!persistent_ || !IsBrokenCode(rc)) return false;
    const std::string problem =
        what + ": " +
        (rc == SQLITE_CORRUPT ? std::string("the value did not read back") : std::string(sqlite3_errstr(rc)));
    // Closing must not fold the log into the damaged file: it goes aside with the bytes it has.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Finalize();
    std::string why = problem;
    if (auto moved = MoveAside(filePath_, why)) {
        engine::Log::Error("prefs: " + filePath_ + " turned out damaged (" + problem + "); moved aside to " +
                           *moved + ", going on with an empty store");
        OpenOrRecover();
    } else {
        engine::Log::Error("prefs: " + filePath_ + " turned out damaged (" + why +
                           "); keeping preferences in memory for this run");
        OpenMemory();
    }
    return db_ != nullptr;
}

std::optional<PrefsStore::Row> PrefsStore::Read(std::string_view key) {
    // A damaged file is replaced at most once per call; the fresh store answers the second try.
    for (int attempt = 0; attempt < 2 && db_; ++attempt) {
        std::optional<Row> row;
        const int rc = Lookup(key, row);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) return row;
        const std::string what = "reading " + Quoted(key);
        if (attempt == 0 && RecoverFrom(rc, what)) continue;
        engine::Log::Error("prefs: " + what + " failed: " + sqlite3_errmsg(db_));
        break;
    }
    return std::nullopt;
}

namespace {
bool SameValue(const PrefsEntry& stored, PrefsKind kind, const void* value) {
    if (stored.kind != kind) return false;
    switch (kind) {
        case PrefsKind::Int:
            return stored.intValue == *static_cast<const int32_t*>(value);
        case PrefsKind::Float: {
            const float wanted = *static_cast<const float*>(value);
            return stored.floatValue == wanted || (std::isnan(stored.floatValue) && std::isnan(wanted));
        }
        case PrefsKind::Text:
            return stored.textValue == *static_cast<const std::string_view*>(value);
    }
    return false;
}
}  // namespace

bool PrefsStore::Write(std::string_view key, PrefsKind kind, const void* value) {
    for (int attempt = 0; attempt < 2 && db_; ++attempt) {
        BindText(upsert_, 1, key);
        sqlite3_bind_int(upsert_, 2, static_cast<int>(kind));
        switch (kind) {
            case PrefsKind::Int:
                sqlite3_bind_int(upsert_, 3, *static_cast<const int32_t*>(value));
                break;
            case PrefsKind::Float:
                sqlite3_bind_double(upsert_, 3, *static_cast<const float*>(value));
                break;
            case PrefsKind::Text: {
                const auto& text = *static_cast<const std::string_view*>(value);
                BindText(upsert_, 3, text);
                break;
            }
        }
        int rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        const std::string what = "writing " + Quoted(key);
        if (rc == SQLITE_DONE) {
            // Read it back: a set that reports success must be what the next get returns, and a
            // damaged index can accept the write and still not find it.
            std::optional<Row> row;
            rc = Lookup(key, row);
            if (rc == SQLITE_ROW && row->valid && SameValue(row->entry, kind, value)) {
                if (persistent_) DurableWriteDone();
                return true;
            }
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_CORRUPT;
        }
        if (attempt == 0 && RecoverFrom(rc, what)) continue;
        engine::Log::Error("prefs: " + what + " failed: " +
                           (rc == SQLITE_CORRUPT ? std::string("the value did not read back")
                                                 : std::string(sqlite3_errmsg(db_))));
        return false;
    }
    return false;
}

bool PrefsStore::SetInt(std::string_view key, int32_t value) {
    return Write(key, PrefsKind::Int, &value);
}
bool PrefsStore::SetFloat(std::string_view key, float value) {
    return Write(key, PrefsKind::Float, &value);
}
bool PrefsStore::SetString(std::string_view key, std::string_view value) {
    return Write(key, PrefsKind::Text, &value);
}

namespace {
// Shared by the three getters: the stored entry when it holds `kind`, with a warning otherwise.
template <typename RowT>
const PrefsEntry* Usable(const std::optional<RowT>& row, std::string_view key, PrefsKind kind) {
    if (!row) return nullptr;
    if (!row->valid) {
        engine::Log::Warning("prefs: " + Quoted(key) + " holds a malformed value; using the default");
        return nullptr;
    }
    if (row->entry.kind != kind) {
        engine::Log::Warning("prefs: " + Quoted(key) + " holds " + PrefsKindName(row->entry.kind) +
                             ", read as " + PrefsKindName(kind) + "; using the default");
        return nullptr;
    }
    return &row->entry;
}
}  // namespace

int32_t PrefsStore::GetInt(std::string_view key, int32_t defaultValue) {
    const auto row = Read(key);
    const PrefsEntry* entry = Usable(row, key, PrefsKind::Int);
    return entry ? entry->intValue : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) {
    const auto row = Read(key);
    const PrefsEntry* entry = Usable(row, key, PrefsKind::Float);
    return entry ? entry->floatValue : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) {
    const auto row = Read(key);
    const PrefsEntry* entry = Usable(row, key, PrefsKind::Text);
    return entry ? entry->textValue : std::string(defaultValue);
}

bool PrefsStore::HasKey(std::string_view key) {
    return Read(key).has_value();
}

std::optional<PrefsKind> PrefsStore::KindOf(std::string_view key) {
    const auto row = Read(key);
    if (!row || !row->valid) return std::nullopt;
    return row->entry.kind;
}

bool PrefsStore::Delete(std::string_view key) {
    for (int attempt = 0; attempt < 2 && db_; ++attempt) {
        BindText(delete_, 1, key);
        const int rc = sqlite3_step(delete_);
        sqlite3_reset(delete_);
        sqlite3_clear_bindings(delete_);
        if (rc == SQLITE_DONE) {
            if (persistent_) DurableWriteDone();
            return true;
        }
        const std::string what = "deleting " + Quoted(key);
        if (attempt == 0 && RecoverFrom(rc, what)) continue;
        engine::Log::Error("prefs: " + what + " failed: " + sqlite3_errmsg(db_));
        return false;
    }
    return false;
}

std::vector<PrefsEntry> PrefsStore::Entries() {
    for (int attempt = 0; attempt < 2 && db_; ++attempt) {
        int rc = SQLITE_DONE;
        std::vector<PrefsEntry> entries = ReadEntries(list_, rc);
        if (rc == SQLITE_DONE) return entries;
        if (attempt == 0 && RecoverFrom(rc, "listing")) continue;
        engine::Log::Error(std::string("prefs: listing failed: ") + sqlite3_errmsg(db_));
        return entries;
    }
    return {};
}

}  // namespace platform
