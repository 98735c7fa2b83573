#include "engine/store/KeyValueStore.h"

#include "engine/core/EngineLog.h"

#include <sqlite3.h>
#include <system_error>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Identifies a file as ours; a file without this row was written by something else.
constexpr const char* kFormat = "wugo-store 1";
// Long enough to ride out a backup tool briefly holding the file, short enough not to stall a frame
// for long when the file is stuck.
constexpr int kBusyTimeoutMs = 1000;

// The journal files SQLite may keep next to the database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

std::string safeName(const std::string& name) {
    std::string safe;
    for (const char c : name)
        safe += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    for (auto at = safe.find(".."); at != std::string::npos; at = safe.find("..", at))
        safe.replace(at, 2, "__");
    return safe.empty() ? "store" : safe;
}

// SQLite's answer for a file that is not a readable database, as opposed to one it cannot get at now
// (locked, no permission, out of memory), which must be left where it is.
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    return fs::path(path.native() + suffix);
}

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Moves the file and its journals to the first free <file>.damaged-N; nothing is ever overwritten.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    for (int n = 1; n < 100000; ++n) {
        const fs::path aside = withSuffix(file, ".damaged-" + std::to_string(n));
        bool taken = present(aside);
        for (const char* companion : kCompanions)
            taken = taken || present(withSuffix(aside, companion));
        if (taken) continue;
        std::error_code ec;
        fs::rename(file, aside, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        // A journal left beside the fresh file would be played back into it, so it must go too.
        for (const char* companion : kCompanions) {
            if (!present(withSuffix(file, companion))) continue;
            fs::rename(withSuffix(file, companion), withSuffix(aside, companion), ec);
            if (ec) {
                error = "its journal " + withSuffix(file, companion).string() + " stayed: " + ec.message();
                return std::nullopt;
            }
        }
        return aside;
    }
    error = "no free name";
    return std::nullopt;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Finalizes a statement when it goes out of scope.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(handle); }
};

} // namespace

KeyValueStore::KeyValueStore(fs::path path) : _path(std::move(path)) {}

KeyValueStore::~KeyValueStore() {
    flush();
    closeDatabase();
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::string& name, const fs::path& folder) {
    const std::string safe = safeName(name);
    if (safe != name)
        engineLog("KeyValueStore: store name \"" + name + "\" is not a plain file name; using \"" + safe +
                  "\"");
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(where / (safe + ".sqlite")));

    std::error_code ec;
    fs::create_directories(where, ec);
    if (ec || !fs::is_directory(where, ec)) {
        engineLog("KeyValueStore: cannot create the folder " + where.string() + " (" +
                  (ec ? ec.message() : std::string("not a folder")) + "); the store " + safe +
                  " lives in memory only and nothing will be saved");
        return store;
    }

    // A second try only follows a file moved aside, on the fresh empty file in its place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string reason;
        const Outcome outcome = store->load(reason);
        if (outcome == Outcome::Loaded) return store;
        store->closeDatabase();
        store->_values.clear();
        store->_unreadable.clear();
        if (outcome == Outcome::Unavailable || attempt == 1) {
            engineLog("KeyValueStore: cannot use " + store->_path.string() + " (" + reason +
                      "); the file is left as it is and the store lives in memory only");
            return store;
        }
        std::string error;
        const auto aside = moveAside(store->_path, error);
        if (!aside) {
            engineLog("KeyValueStore: cannot read " + store->_path.string() + " (" + reason +
                      ") and cannot move it aside (" + error + "); the store lives in memory only");
            return store;
        }
        engineLog("KeyValueStore: cannot read " + store->_path.string() + " (" + reason + "); moved it to " +
                  aside->string() + " and starting with an empty store");
        store->_movedAside = aside;
    }
    return store;
}

int KeyValueStore::exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr); }

KeyValueStore::Outcome KeyValueStore::load(std::string& reason) {
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Any failed step says why; damage moves the file aside, anything else leaves it alone.
    auto failed = [&](const std::string& what, bool foreign = false) {
        reason = what + ": " + (_db ? sqlite3_errmsg(_db) : "out of memory");
        return foreign || isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    };
    if (rc != SQLITE_OK) return failed("open");
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    // A file from elsewhere must not run its own SQL (triggers, views) in our connection.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    // Durability: a rollback journal with synchronous=FULL. Each commit is on disk when flush returns,
    // and at rest the store is this one self-contained file (no -wal/-shm beside it), so it can be
    // copied, backed up or moved aside whole. The extra fsyncs against WAL do not matter at the rate a
    // game saves; a hot journal left by a kill is rolled back by the next open.
    if ((rc = exec("PRAGMA journal_mode=DELETE")) != SQLITE_OK) return failed("journal mode");
    if ((rc = exec("PRAGMA synchronous=FULL")) != SQLITE_OK) return failed("synchronous mode");

    {
        Statement check;
        rc = sqlite3_prepare_v2(_db, "PRAGMA integrity_check(1)", -1, &check.handle, nullptr);
        if (rc != SQLITE_OK) return failed("integrity check");
        rc = sqlite3_step(check.handle);
        if (rc != SQLITE_ROW) return failed("integrity check");
        const std::string verdict = columnText(check.handle, 0);
        if (verdict != "ok") {
            reason = "integrity check: " + verdict;
            return Outcome::Damaged;
        }
    }

    std::set<std::pair<std::string, std::string>> schema;
    {
        Statement objects;
        rc = sqlite3_prepare_v2(_db, "SELECT type, name FROM sqlite_schema", -1, &objects.handle, nullptr);
        if (rc != SQLITE_OK) return failed("schema");
        while ((rc = sqlite3_step(objects.handle)) == SQLITE_ROW)
            schema.emplace(columnText(objects.handle, 0), columnText(objects.handle, 1));
        if (rc != SQLITE_DONE) return failed("schema");
    }
    if (schema.empty()) {
        const Outcome created = createSchema(reason);
        if (created != Outcome::Loaded) return created;
    } else {
        const std::set<std::pair<std::string, std::string>> ours = {{"table", "entries"},
                                                                    {"table", "meta"},
                                                                    {"index", "sqlite_autoindex_entries_1"},
                                                                    {"index", "sqlite_autoindex_meta_1"}};
        if (schema != ours) {
            reason = "not a save store: its tables are not ours";
            return Outcome::Damaged;
        }
        Statement format;
        rc = sqlite3_prepare_v2(_db, "SELECT value FROM meta WHERE key = 'format'", -1, &format.handle,
                                nullptr);
        if (rc != SQLITE_OK) return failed("format", true);
        rc = sqlite3_step(format.handle);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed("format", (rc & 0xff) == SQLITE_ERROR);
        const std::string found = rc == SQLITE_ROW ? columnText(format.handle, 0) : std::string("none");
        if (found != kFormat) {
            reason = "not a save store: format \"" + found + "\"";
            return Outcome::Damaged;
        }
    }

    {
        Statement rows;
        rc = sqlite3_prepare_v2(_db, "SELECT key, kind, value FROM entries", -1, &rows.handle, nullptr);
        if (rc != SQLITE_OK) return failed("entries", true);
        while ((rc = sqlite3_step(rows.handle)) == SQLITE_ROW) {
            const std::string key = columnText(rows.handle, 0);
            const std::string kind = columnText(rows.handle, 1);
            if (auto value = StoreValue::fromStored(kind, columnText(rows.handle, 2))) {
                _values.insert_or_assign(key, std::move(*value));
            } else {
                // One bad row does not cost the player the rest of the file.
                engineLog("KeyValueStore: " + _path.string() + ": key \"" + key + "\" holds an unreadable " +
                          kind + " value; ignoring it");
                _unreadable.insert(key);
            }
        }
        if (rc != SQLITE_DONE) return failed("entries", (rc & 0xff) == SQLITE_ERROR);
    }

    rc = sqlite3_prepare_v2(_db, "INSERT OR REPLACE INTO entries (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                            &_upsert, nullptr);
    if (rc != SQLITE_OK) return failed("prepare", true);
    rc = sqlite3_prepare_v2(_db, "DELETE FROM entries WHERE key = ?1", -1, &_delete, nullptr);
    if (rc != SQLITE_OK) return failed("prepare", true);
    return Outcome::Loaded;
}

KeyValueStore::Outcome KeyValueStore::createSchema(std::string& reason) {
    const std::string sql = std::string("BEGIN IMMEDIATE;"
                                        "CREATE TABLE entries (key TEXT PRIMARY KEY, kind TEXT, value TEXT);"
                                        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"
                                        "INSERT INTO meta (key, value) VALUES ('format', '") +
                            kFormat + "');COMMIT;";
    const int rc = exec(sql.c_str());
    if (rc == SQLITE_OK) return Outcome::Loaded;
    reason = std::string("creating the tables: ") + sqlite3_errmsg(_db);
    if (!sqlite3_get_autocommit(_db)) exec("ROLLBACK");
    return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
}

void KeyValueStore::closeDatabase() {
    sqlite3_finalize(_upsert);
    sqlite3_finalize(_delete);
    _upsert = nullptr;
    _delete = nullptr;
    sqlite3_close_v2(_db);
    _db = nullptr;
}

void KeyValueStore::set(const std::string& key, StoreValue value) {
    const auto found = _values.find(key);
    if (found != _values.end() && found->second == value) return;
    _values.insert_or_assign(key, std::move(value));
    _dirty.insert(key);
}

bool KeyValueStore::save(const std::string& key, StoreValue value) {
    set(key, std::move(value));
    return flush();
}

void KeyValueStore::remove(const std::string& key) {
    if (_values.erase(key) || _unreadable.erase(key)) _dirty.insert(key);
}

bool KeyValueStore::writeDirty(std::string& reason) {
    auto failed = [&](const char* what) {
        reason = std::string(what) + ": " + sqlite3_errmsg(_db);
        if (!sqlite3_get_autocommit(_db)) exec("ROLLBACK");
        return false;
    };
    // IMMEDIATE takes the write lock up front, so a busy file fails here and not halfway through.
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) return failed("begin");
    for (const std::string& key : _dirty) {
        const auto found = _values.find(key);
        sqlite3_stmt* statement = found != _values.end() ? _upsert : _delete;
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (found != _values.end()) {
            const std::string text = found->second.storedText();
            sqlite3_bind_text(statement, 2, found->second.storedKind(), -1, SQLITE_STATIC);
            sqlite3_bind_text(statement, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) return failed("write");
    }
    if (exec("COMMIT") != SQLITE_OK) return failed("commit");
    return true;
}

namespace {
KeyValueStore::SavedHook& savedHook() {
    static KeyValueStore::SavedHook hook;
    return hook;
}
} // namespace

void KeyValueStore::setSavedHook(SavedHook hook) { savedHook() = std::move(hook); }

bool KeyValueStore::flush() {
    if (_dirty.empty()) return true;
    if (!_db) return false;
    std::string reason;
    if (!writeDirty(reason)) {
        // Logged once per run of failures, so a full disk does not flood the log at every save.
        if (_failedFlushes++ == 0)
            engineLog("KeyValueStore: cannot save to " + _path.string() + " (" + reason + "); keeping " +
                      std::to_string(_dirty.size()) + " changed keys in memory to retry");
        return false;
    }
    if (_failedFlushes > 0)
        engineLog("KeyValueStore: saved to " + _path.string() + " again after " +
                  std::to_string(_failedFlushes) + " failed attempts");
    _failedFlushes = 0;
    _dirty.clear();
    if (savedHook()) savedHook()(_path);
    return true;
}

bool KeyValueStore::has(const std::string& key) const { return _values.count(key) > 0; }

std::vector<std::string> KeyValueStore::keys() const {
    std::vector<std::string> out;
    out.reserve(_values.size());
    for (const auto& entry : _values)
        out.push_back(entry.first);
    return out;
}

std::optional<StoreValue> KeyValueStore::read(const std::string& key) const {
    const auto found = _values.find(key);
    if (found == _values.end()) return std::nullopt;
    return found->second;
}

std::int32_t KeyValueStore::readInt(const std::string& key) const {
    const auto found = _values.find(key);
    return found == _values.end() ? 0 : found->second.toInt();
}

std::int64_t KeyValueStore::readInt64(const std::string& key) const {
    const auto found = _values.find(key);
    return found == _values.end() ? 0 : found->second.toInt64();
}

double KeyValueStore::readNumber(const std::string& key) const {
    const auto found = _values.find(key);
    return found == _values.end() ? 0.0 : found->second.toNumber();
}

std::string KeyValueStore::readString(const std::string& key) const {
    const auto found = _values.find(key);
    return found == _values.end() ? std::string() : found->second.toString();
}

bool KeyValueStore::readBoolean(const std::string& key) const {
    const auto found = _values.find(key);
    return found != _values.end() && found->second.toBoolean();
}

} // namespace engine
