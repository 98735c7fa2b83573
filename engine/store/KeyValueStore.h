#pragma once

#include "engine/store/StoreValue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The game's save data: a flat table of named values kept in memory and written to one SQLite file,
// <folder>/<name>.sqlite. Changes collect in memory until flush(), which writes them all in one
// transaction, so a killed program leaves every key at its old or its new value. Nothing here throws:
// a file that cannot be read is moved aside and the store starts empty; a write that fails is logged and
// retried by the next flush; with no usable folder the store lives in memory only.
class KeyValueStore {
public:
    // Never null. The name may hold dots; a name with "/", "\" or ".." is logged and made safe.
    static std::unique_ptr<KeyValueStore> open(const std::string& name, const std::filesystem::path& folder);
    // Writes what is still dirty.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Changes the value in memory; it reaches the file at the next flush.
    void set(const std::string& key, StoreValue value);
    // set and flush; true when the value is on disk.
    bool save(const std::string& key, StoreValue value);
    // Forgets the key; the file forgets it at the next flush.
    void remove(const std::string& key);
    // Writes every changed and removed key in one durable transaction. On failure the changes stay
    // dirty for the next flush. True when nothing is left unwritten.
    bool flush();

    bool has(const std::string& key) const;
    // In sorted order.
    std::vector<std::string> keys() const;
    std::optional<StoreValue> read(const std::string& key) const;
    // The conversions of StoreValue; an absent key reads as 0, 0.0, "" and false.
    std::int32_t readInt(const std::string& key) const;
    std::int64_t readInt64(const std::string& key) const;
    double readNumber(const std::string& key) const;
    std::string readString(const std::string& key) const;
    bool readBoolean(const std::string& key) const;

    // Called with the file's path after every flush that wrote changes to it (a browser copies
    // the folder to its lasting storage then). One for the program; empty to stop.
    using SavedHook = std::function<void(const std::filesystem::path&)>;
    static void setSavedHook(SavedHook hook);

    bool isDirty() const { return !_dirty.empty(); }
    // True when no file backs the store (its folder or file could not be used).
    bool inMemory() const { return _db == nullptr; }
    const std::filesystem::path& path() const { return _path; }
    // Where open moved a file it could not read, if it did.
    const std::optional<std::filesystem::path>& movedAside() const { return _movedAside; }

private:
    enum class Outcome { Loaded, Damaged, Unavailable };

    explicit KeyValueStore(std::filesystem::path path);
    Outcome load(std::string& reason);
    Outcome createSchema(std::string& reason);
    void closeDatabase();
    bool writeDirty(std::string& reason);
    int exec(const char* sql);

    std::filesystem::path _path;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    std::map<std::string, StoreValue> _values;
    std::set<std::string> _dirty;
    // Rows of the file that did not parse: kept in the file, but removing the key deletes them.
    std::set<std::string> _unreadable;
    std::optional<std::filesystem::path> _movedAside;
    int _failedFlushes = 0;
};

} // namespace engine
