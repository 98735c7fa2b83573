// The save store: values across reopening, the read conversions, when changes reach the file, and
// what happens to files and folders the store cannot use.
#include "engine/store/KeyValueStore.h"

#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/StoreFiles.h"
#include "support/TempFolder.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

using engine::KeyValueStore;
using engine::StoreValue;

namespace {

// Most tests work on a live store and open a second one on the same folder to see what the file
// holds at that moment. Changes made with set or remove stay in memory until flush, save or the
// closing of the store writes them. Failures are produced for real, with damaged bytes, a zero
// file size limit, a read-only folder or a blocked path, and the log is captured to check what was
// reported. The saved hook is shared by all stores, so a test that sets it has to clear it again.
constexpr const char* kName = "com.tessaloom.wugo11.0";

// The caller owns the store, and destroying it writes pending changes. Used as a temporary, it
// closes at the end of the statement. Declare the TempFolder before the store: locals die in
// reverse order, so the closing flush still finds its folder.
std::unique_ptr<KeyValueStore> openIn(const TempFolder& folder) {
    return KeyValueStore::open(kName, folder.path());
}

std::filesystem::path storeFile(const TempFolder& folder) {
    // The ending is appended as text; replace_extension would take the final ".0" of the name for
    // an extension and drop it.
    return folder / (std::string(kName) + ".sqlite");
}

// NaN never equals itself, so values compare by kind and stored text.
bool sameValue(const StoreValue& a, const StoreValue& b) {
    // Without the kind, the number 42 and the text "42" could pass for each other.
    return a.kind() == b.kind() && a.storedText() == b.storedText();
}

// While it lives, a file size limit of zero fails every write the way a full disk does, even
// for root.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &_saved);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write return an error instead, so this has to come before the limit is set.
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = _saved;
        // Only the soft limit drops. The hard limit stays, because a process without privileges
        // could not raise it again afterwards.
        none.rlim_cur = 0;
        _active = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk() {
        // The limit goes back before the handler, so there is no moment when a write could still
        // hit the limit with the deadly default action in place.
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _handler);
    }
    // Tests assert this first: without the limit the writes would succeed and the failure would go
    // untested.
    bool active() const { return _active; }

private:
    rlimit _saved{};
    void (*_handler)(int) = nullptr;
    bool _active = false;
};

} // namespace

TEST(KeyValueStore, EveryKindSurvivesCloseAndReopen) {
    // The values sit where a careless round trip loses something: integers beyond a double's 53
    // bits, the sign of zero, an embedded NUL, text that looks like a number. String literals must
    // also arrive as text, although a pointer converts to bool as well; the kind check would catch
    // that.
    const std::vector<std::pair<std::string, StoreValue>> cases = {
        {"boolTrue", true},
        {"boolFalse", false},
        {"intZero", 0},
        {"intNegative", -7},
        {"intMax", std::numeric_limits<std::int64_t>::max()},
        {"intMin", std::numeric_limits<std::int64_t>::min()},
        {"doubleTenth", 0.1},
        {"doubleTiny", -2.5e-300},
        {"doubleNegativeZero", -0.0},
        {"doubleNaN", std::numeric_limits<double>::quiet_NaN()},
        {"doubleInfinity", std::numeric_limits<double>::infinity()},
        {"textEmpty", ""},
        {"textUnicode", "金币 ✓ \"quoted\", 'single'"},
        {"textWithNul", std::string("a\0b", 3)},
        {"textLooksLikeANumber", "42"},
        {"intsEmpty", std::vector<std::int64_t>{}},
        {"intsOne", std::vector<std::int64_t>{1}},
        {"intsMany", std::vector<std::int64_t>{-5, 0, std::int64_t{1} << 40}},
        {"", "an empty key is a key too"},
    };
    TempFolder folder;
    {
        auto store = openIn(folder);
        for (const auto& [key, value] : cases)
            store->set(key, value);
        EXPECT_TRUE(store->flush());
    }
    auto store = openIn(folder);
    EXPECT_FALSE(store->movedAside());
    // The equal count shows that nothing was added and that the empty key was not dropped.
    EXPECT_EQ(store->keys().size(), cases.size());
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        const auto read = store->read(key);
        ASSERT_TRUE(read);
        EXPECT_TRUE(sameValue(*read, value)) << read->storedText() << " vs " << value.storedText();
    }
    // -0.0 == 0.0 holds, so only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(store->read("doubleNegativeZero")->number()));
    EXPECT_EQ(store->read("textWithNul")->text().size(), 3u);
}

TEST(KeyValueStore, ReadHelpersConvertEveryKind) {
    // One row is one stored value and what each read helper makes of it. The name doubles as the
    // key, and a row without a value leaves the key unset to check the defaults.
    struct Case {
        const char* name;
        std::optional<StoreValue> value;
        std::int32_t asInt;
        double asNumber; // NaN means "expect NaN"
        std::string asString;
        bool asBoolean;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
    // readInt drops the fraction toward zero and clamps to 32 bits, so 5000000000 gives
    // 2147483647, and so does the text "99999999999". Booleans follow the kind: a number is true
    // unless it is zero or NaN, text only when it is exactly "true", which makes the text "17"
    // false, and a list when it has elements.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, 0, 0.0, "", false},
        {"true", true, 1, 1.0, "true", true},
        {"false", false, 0, 0.0, "false", false},
        {"int", 42, 42, 42.0, "42", true},
        {"int zero", 0, 0, 0.0, "0", false},
        {"int above 32 bits", std::int64_t{5'000'000'000}, intMax, 5e9, "5000000000", true},
        {"int below 32 bits", std::int64_t{-5'000'000'000}, intMin, -5e9, "-5000000000", true},
        {"double truncates", 2.9, 2, 2.9, "2.9", true},
        {"negative double truncates toward zero", -2.9, -2, -2.9, "-2.9", true},
        {"whole double", 3.0, 3, 3.0, "3", true},
        {"huge double clamps", 1e20, intMax, 1e20, "1e+20", true},
        {"NaN", nan, 0, nan, "NaN", false},
        {"minus infinity", -inf, intMin, -inf, "-Infinity", true},
        {"negative zero", -0.0, 0, -0.0, "-0", false},
        {"numeric text", "17", 17, 17.0, "17", false},
        {"decimal text with spaces", " 2.5 ", 2, 2.5, " 2.5 ", false},
        {"long numeric text clamps", "99999999999", intMax, 99999999999.0, "99999999999", false},
        {"text true", "true", 0, 0.0, "true", true},
        {"text TRUE is not true", "TRUE", 0, 0.0, "TRUE", false},
        {"other text", "abc", 0, 0.0, "abc", false},
        {"empty text", "", 0, 0.0, "", false},
        {"ints", std::vector<std::int64_t>{1, 2, 3}, 0, 0.0, "1,2,3", true},
        {"no ints", std::vector<std::int64_t>{}, 0, 0.0, "", false},
    };
    TempFolder folder;
    auto store = openIn(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) store->set(c.name, *c.value);
        EXPECT_EQ(store->read(c.name).has_value(), c.value.has_value());
        EXPECT_EQ(store->readInt(c.name), c.asInt);
        if (std::isnan(c.asNumber))
            EXPECT_TRUE(std::isnan(store->readNumber(c.name)));
        else
            EXPECT_EQ(store->readNumber(c.name), c.asNumber);
        EXPECT_EQ(store->readString(c.name), c.asString);
        EXPECT_EQ(store->readBoolean(c.name), c.asBoolean);
    }
}

TEST(KeyValueStore, PlayTimeInMillisecondsKeepsAll64Bits) {
    // 2^53 + 1 does not fit a double: a value squeezed through one would come back off by one.
    const std::int64_t playTime = (std::int64_t{1} << 53) + 1;
    TempFolder folder;
    // The temporary store is closed before the next line opens the file again, so the value really
    // comes from disk.
    ASSERT_TRUE(openIn(folder)->save("playTime", playTime));
    auto store = openIn(folder);
    EXPECT_EQ(store->readInt64("playTime"), playTime);
    EXPECT_EQ(store->read("playTime")->integer(), playTime);
    // readInt clamps instead of wrapping. In milliseconds its ceiling is just under 25 days, so
    // longer play times need readInt64.
    EXPECT_EQ(store->readInt("playTime"), std::numeric_limits<std::int32_t>::max());
}

TEST(KeyValueStore, SetReachesTheFileOnlyAtTheNextFlush) {
    TempFolder folder;
    auto writer = openIn(folder);
    writer->set("gold", 5);
    EXPECT_TRUE(writer->isDirty());
    // The second store sees the file, not the writer's memory. It changes nothing, so closing it
    // writes nothing.
    EXPECT_FALSE(openIn(folder)->has("gold"));

    EXPECT_TRUE(writer->flush());
    EXPECT_FALSE(writer->isDirty());
    EXPECT_EQ(openIn(folder)->readInt("gold"), 5);

    // Closing flushes what is still dirty.
    writer->set("gold", 6);
    EXPECT_EQ(openIn(folder)->readInt("gold"), 5);
    // Destroying the store is what closes it.
    writer.reset();
    EXPECT_EQ(openIn(folder)->readInt("gold"), 6);
}

TEST(KeyValueStore, RemovalPersistsAfterFlush) {
    TempFolder folder;
    auto store = openIn(folder);
    store->save("gold", 1);
    store->save("tips", 2);
    store->remove("gold");
    EXPECT_FALSE(store->has("gold"));
    // A removal waits for the flush just as a set does: gone from memory, still in the file.
    EXPECT_TRUE(openIn(folder)->has("gold"));
    EXPECT_TRUE(store->flush());
    auto reopened = openIn(folder);
    EXPECT_FALSE(reopened->has("gold"));
    EXPECT_EQ(reopened->keys(), std::vector<std::string>{"tips"});
}

TEST(KeyValueStore, NamesStayInsideTheFolder) {
    // In "../escape" both dots and the slash become underscores, three in all, while the single
    // dots inside the first name stay. An empty name gets a fixed one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"com.tessaloom.wugo11.0", "com.tessaloom.wugo11.0.sqlite"},
        {"../escape", "___escape.sqlite"},
        {"a/b", "a_b.sqlite"},
        {"", "store.sqlite"},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        LogCapture log;
        auto store = KeyValueStore::open(name, folder.path());
        EXPECT_EQ(store->path(), folder / file);
        EXPECT_TRUE(store->save("k", 1));
        EXPECT_TRUE(std::filesystem::exists(folder / file));
        // The warning appears exactly when the name had to be changed, and the first case is the
        // only one used as given.
        EXPECT_EQ(log.mentions("not a plain file name"), name != "com.tessaloom.wugo11.0");
    }
}

TEST(KeyValueStore, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // A real store of many pages, to cut short.
    TempFolder source;
    {
        auto store = openIn(source);
        // About 40000 bytes of values, written by the closing of the store at the end of the
        // block.
        for (int i = 0; i < 400; ++i)
            store->set("key" + std::to_string(i), std::string(100, 'x'));
    }
    const std::string real = readBytes(storeFile(source));
    // The cases below cut at fixed offsets up to 8192, and substr throws when its start lies past
    // the end.
    ASSERT_GT(real.size(), 16384u);

    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());

    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [&](const auto& file) {
             writeFile(file, noise);
         }},
        {"a text file",
         [&](const auto& file) {
             writeFile(file, "gold=5\n");
         }},
        {"a store cut in half",
         [&](const auto& file) {
             writeFile(file, real.substr(0, real.size() / 2));
         }},
        {"a store cut inside its header",
         [&](const auto& file) {
             // SQLite's header is 100 bytes long, so 60 leave it incomplete.
             writeFile(file, real.substr(0, 60));
         }},
        {"a store with a page overwritten",
         [&](const auto& file) {
             // The first 4096 bytes stay intact and the length is unchanged, so the header alone
             // does not give the damage away.
             writeFile(file, real.substr(0, 4096) + noise.substr(0, 4096) + real.substr(8192));
         }},
        {"another program's database",
         [&](const auto& file) {
             // A valid database, but not a store: it has to be moved aside as well, not have
             // entries added to it.
             ASSERT_TRUE(runSql(file, "CREATE TABLE scores (player TEXT, points INT)"));
         }},
        {"our tables without the format row",
         [&](const auto& file) {
             ASSERT_TRUE(runSql(file, "CREATE TABLE entries (key TEXT PRIMARY KEY, kind TEXT, value TEXT);"
                                      "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = storeFile(folder);
        c.make(file);
        // Taken before the store opens, since opening moves the file away.
        const std::string bytes = readBytes(file);
        LogCapture log;
        auto store = openIn(folder);
        const auto aside = std::filesystem::path(file.string() + ".damaged-1");
        // Fatal on failure, because the next checks read the file at this path.
        ASSERT_EQ(store->movedAside(), aside);
        EXPECT_EQ(readBytes(aside), bytes) << "the damaged file is kept as it was";
        EXPECT_FALSE(store->inMemory());
        EXPECT_TRUE(store->keys().empty());
        ASSERT_EQ(log.count("moved it to"), 1);
        // The original path is also the start of the new one, so the " (" is needed to count just
        // the mention of the original.
        EXPECT_EQ(log.count(file.string() + " ("), 1);
        EXPECT_EQ(log.count(aside.string()), 1);

        // The fresh file is a working store.
        EXPECT_TRUE(store->save("gold", 3));
        store.reset();
        auto reopened = openIn(folder);
        // The replacement has to pass the same checks on its next opening, or every start would
        // move another file aside.
        EXPECT_FALSE(reopened->movedAside());
        EXPECT_EQ(reopened->readInt("gold"), 3);
    }
}

TEST(KeyValueStore, EachDamagedFileGetsItsOwnName) {
    TempFolder folder;
    const auto file = storeFile(folder);
    writeFile(file, "first damaged file");
    // The temporary store has left a fresh file under the original name and closed it; the next
    // line overwrites that file to damage it a second time.
    EXPECT_EQ(openIn(folder)->movedAside(), std::filesystem::path(file.string() + ".damaged-1"));
    writeFile(file, "second damaged file");
    EXPECT_EQ(openIn(folder)->movedAside(), std::filesystem::path(file.string() + ".damaged-2"));
    EXPECT_EQ(readBytes(file.string() + ".damaged-1"), "first damaged file");
    EXPECT_EQ(readBytes(file.string() + ".damaged-2"), "second damaged file");
}

TEST(KeyValueStore, AnUnreadableRowCostsOnlyItsKey) {
    TempFolder folder;
    openIn(folder)->save("tips", 4);
    // The row goes in behind the store's back, after it was closed. Its kind says int, but its
    // text is no number.
    ASSERT_TRUE(runSql(storeFile(folder), "INSERT INTO entries VALUES ('gold', 'int', 'lots')"));
    LogCapture log;
    auto store = openIn(folder);
    // One bad row does not make the whole file count as damaged.
    EXPECT_FALSE(store->movedAside());
    EXPECT_EQ(store->readInt("tips"), 4);
    EXPECT_FALSE(store->has("gold"));
    EXPECT_TRUE(log.mentions("\"gold\""));
    // Writing the key replaces the bad row.
    store->save("gold", 9);
    EXPECT_EQ(openIn(folder)->readInt("gold"), 9);
}

TEST(KeyValueStore, AFullDiskFailsTheFlushAndTheNextFlushRetries) {
    TempFolder folder;
    auto store = openIn(folder);
    // A first value on disk gives the failed flushes something they must not destroy.
    ASSERT_TRUE(store->save("gold", 1));

    LogCapture log;
    bool first = true, second = true;
    {
        FullDisk full;
        ASSERT_TRUE(full.active());
        store->set("gold", 2);
        store->set("note", "after the level");
        // The results are kept and checked after the block, because while the limit holds, a
        // failure message written to a file would fail too.
        first = store->flush();
        second = store->flush();
    }

    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(store->isDirty());
    // The failed flush neither rolls back the value in memory nor, as checked below, touches the
    // old one in the file.
    EXPECT_EQ(store->readInt("gold"), 2);
    EXPECT_EQ(log.count("cannot save to " + storeFile(folder).string()), 1) << "logged once, not per attempt";
    EXPECT_EQ(openIn(folder)->readInt("gold"), 1);

    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(store->isDirty());
    // The count covers both flushes inside the block, including the second, which logged nothing.
    EXPECT_TRUE(log.mentions("again after 2 failed attempts"));
    auto reopened = openIn(folder);
    EXPECT_EQ(reopened->readInt("gold"), 2);
    EXPECT_EQ(reopened->readString("note"), "after the level");
}

TEST(KeyValueStore, TheSavedHookRunsOnceForEveryFlushThatWroteSomething) {
    TempFolder folder;
    std::vector<std::filesystem::path> saved;
    // The hook refers to a local vector, so it has to be cleared before the test returns.
    KeyValueStore::setSavedHook([&](const std::filesystem::path& file) { saved.push_back(file); });
    {
        auto store = openIn(folder);
        store->save("gold", 100);
        store->save("gold", 100); // the same value: nothing to write
        store->flush();
        store->set("level_GameScenePrecog", true);
        // Two changes, one flush, one call. With the first save and the removal that makes the
        // three expected calls; the closing store has nothing left to write.
        store->set("reLevelTag", 0);
        EXPECT_EQ(saved.size(), 1u) << "set alone writes nothing";
        store->flush();
        store->remove("reLevelTag");
        store->flush();
    }
    KeyValueStore::setSavedHook(nullptr);
    EXPECT_EQ(saved, std::vector<std::filesystem::path>(3, storeFile(folder)));
}

TEST(KeyValueStore, TheSavedHookIsNotCalledWhenTheWriteFails) {
    TempFolder folder;
    auto store = openIn(folder);
    int calls = 0;
    KeyValueStore::setSavedHook([&](const std::filesystem::path&) { ++calls; });
    LogCapture log;
    bool written = true;
    {
        FullDisk full;
        ASSERT_TRUE(full.active());
        written = store->save("gold", 2);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(calls, 0);
    // The failed save left the value pending, so a plain flush is enough to write it.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(calls, 1) << "the retry that wrote it";
    // The store is declared before the counter and so outlives it; a hook left in place could
    // reach a dead counter from the closing flush.
    KeyValueStore::setSavedHook(nullptr);
}

TEST(KeyValueStore, AReadOnlyFolderFailsTheFlushWithoutLosingValues) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempFolder folder;
    auto store = openIn(folder);
    ASSERT_TRUE(store->save("gold", 1));
    // Just the folder loses write permission, not the file in it. SQLite normally creates a
    // journal beside the database, which the folder now refuses.
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    LogCapture log;
    EXPECT_FALSE(store->save("gold", 2));
    EXPECT_EQ(store->readInt("gold"), 2);
    EXPECT_TRUE(store->isDirty());
    EXPECT_TRUE(log.mentions("cannot save to"));
    // The checks above are all EXPECT, so a failing one still reaches this line and the folder can
    // be written and cleaned up again.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(openIn(folder)->readInt("gold"), 2);
}

TEST(KeyValueStore, AFolderThatCannotBeCreatedLeavesAnInMemoryStore) {
    TempFolder folder;
    // A plain file in the middle of the path blocks the folder for every user, root included,
    // unlike permissions.
    writeFile(folder / "blocker", "a file where the folder should go");
    const auto where = folder / "blocker" / "saves";
    LogCapture log;
    auto store = KeyValueStore::open(kName, where);
    EXPECT_TRUE(store->inMemory());
    EXPECT_TRUE(log.mentions(where.string()));
    store->set("gold", 5);
    EXPECT_EQ(store->readInt("gold"), 5);
    // With no file behind it the store works for the session but reports each flush as failed, and
    // it stays dirty, so nobody should wait for isDirty to clear.
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(store->isDirty());
}
