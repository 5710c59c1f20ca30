/*
 * Exercises a key-value store kept in SQLite through its public calls. In-memory stores serve for
 * how kinds, keys and deletions behave, and files in a temporary folder for what outlasts a store
 * object or a lock. Where persistence matters, the file is opened a second time, so the value has
 * to come from disk and not from the first object's memory. The shared store is process-wide
 * state, so the test that replaces it puts the in-memory one back at the end.
 */
#include "engine/store/PreferenceStore.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/TempFolder.h"

namespace engine {
namespace {

TEST(PreferenceStore, EachKindRoundTrips) {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::openInMemory();
    // The default of 7 is not among the values, so a lost or unreadable entry cannot pass for a
    // correct one. Each round also overwrites the entry of the round before.
    for (std::int32_t v : {0, -1, 42, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        ASSERT_TRUE(store->setInt("int", v));
        EXPECT_EQ(store->getInt("int", 7), v);
    }
    // 1e-38f is below the smallest normal float, about 1.18e-38, so a subnormal has to survive as
    // well as infinity.
    for (float v : {0.1f, -0.0f, 1e-38f, 3.4e38f, std::numeric_limits<float>::infinity()}) {
        ASSERT_TRUE(store->setFloat("float", v));
        EXPECT_EQ(store->getFloat("float", 7.0f), v);
    }
    // NaN is unequal to itself, so it cannot go through the EXPECT_EQ loop and is tested with
    // isnan.
    ASSERT_TRUE(store->setFloat("float", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(store->getFloat("float", 7.0f)));

    // The explicit length of 3 keeps the zero byte and the b after it; built from the literal
    // alone, the string would end after the a.
    const std::string withZero("a\0b", 3);
    for (const std::string& v : {std::string(), std::string("crème brûlée ✓"), withZero, std::string(100000, 'x')}) {
        ASSERT_TRUE(store->setString("string", v));
        EXPECT_EQ(store->getString("string", "default"), v);
    }
    EXPECT_EQ(store->getInt("absent", 7), 7);
    EXPECT_EQ(store->getString("absent", "d"), "d");
    EXPECT_FALSE(store->hasKey("absent"));
}

TEST(PreferenceStore, WrongKindReadsAsDefault) {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::openInMemory();
    store->setFloat("k", 1.5f);
    // A getter of another kind does not convert 1.5 to 1 or to text. It returns the caller's
    // default and leaves the entry in place, so hasKey stays true.
    EXPECT_EQ(store->getInt("k", 7), 7);
    EXPECT_EQ(store->getString("k", "d"), "d");
    EXPECT_TRUE(store->hasKey("k"));
    EXPECT_EQ(store->getFloat("k"), 1.5f);

    // Writing another kind replaces the entry and its kind.
    store->setString("k", "12");
    EXPECT_EQ(store->getFloat("k", 7.0f), 7.0f);
    // The text "12" is not parsed as a number: the result is the default 7, not 12.
    EXPECT_EQ(store->getInt("k", 7), 7);
    EXPECT_EQ(store->getString("k"), "12");
}

TEST(PreferenceStore, DeleteKeyAndDeleteAll) {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::openInMemory();
    store->setInt("a", 1);
    store->setString("b", "two");
    store->setFloat("c", 3.0f);
    EXPECT_TRUE(store->deleteKey("a"));
    // Deleting a key that does not exist counts as success, so callers need no hasKey check first.
    EXPECT_TRUE(store->deleteKey("never there"));
    EXPECT_FALSE(store->hasKey("a"));
    EXPECT_TRUE(store->hasKey("b"));

    EXPECT_TRUE(store->deleteAll());
    EXPECT_FALSE(store->hasKey("b"));
    EXPECT_FALSE(store->hasKey("c"));
    // The store stays usable after deleteAll, and a key that was removed can be written again.
    EXPECT_TRUE(store->setInt("a", 5));
    EXPECT_EQ(store->getInt("a"), 5);
}

TEST(PreferenceStore, KeysAndValuesAreNeverSql) {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::openInMemory();
    store->setInt("keep", 1);
    // Pasted into a statement, the quote would close the literal and the rest would empty the
    // table. It is used as key and as value, and "keep" is the entry that would be lost.
    const char* hostile = "x'); DELETE FROM preferences; --";
    ASSERT_TRUE(store->setString(hostile, hostile));
    EXPECT_EQ(store->getString(hostile), hostile);
    // As part of a WHERE clause this would match every row; as a plain key it matches none, so
    // "keep" is still 1 afterwards.
    EXPECT_TRUE(store->deleteKey("' OR 1=1 --"));
    EXPECT_EQ(store->getInt("keep"), 1);
    EXPECT_FALSE(store->hasKey(""));
    ASSERT_TRUE(store->setInt("", 9));
    EXPECT_EQ(store->getInt(""), 9);
}

TEST(PreferenceStore, ValuesOutliveTheStoreObject) {
    TempFolder folder;
    // Nothing here creates deep/er, so open has to make the missing parent folders itself.
    const auto file = folder / "deep/er/prefs.db";
    {
        std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
        EXPECT_EQ(store->file(), file);
        store->setInt("stars_0_0", 3);
        store->setString("VERSION", "v2");
    }
    std::unique_ptr<PreferenceStore> again = PreferenceStore::open(file);
    EXPECT_EQ(again->getInt("stars_0_0"), 3);
    EXPECT_EQ(again->getString("VERSION"), "v2");
}

TEST(PreferenceStore, RefusedWriteIsHeldAndSavedLater) {
    TempFolder folder;
    const auto file = folder / "prefs.db";
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
    ASSERT_TRUE(store->setInt("a", 1));

    // Another connection holding the write lock makes our write fail after the busy wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::Capture log;
    // The write returns true although the file refused it, and the store answers with the new 2
    // while the file still has 1.
    EXPECT_TRUE(store->setInt("a", 2));
    EXPECT_TRUE(store->deleteKey("b"));
    EXPECT_EQ(log.count(LogLevel::Error), 1);  // once, not per write
    EXPECT_TRUE(log.contains("database is locked"));
    EXPECT_FALSE(store->saving());
    EXPECT_EQ(store->getInt("a"), 2);
    // The other connection still holds its lock, so the retry fails and the change stays held.
    EXPECT_FALSE(store->retrySaving());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(store->retrySaving());
    EXPECT_TRUE(store->saving());
    EXPECT_EQ(PreferenceStore::open(file)->getInt("a"), 2);
    // Once a retry has worked, later writes go straight to the file again: the second store reads
    // 3 without another retry.
    EXPECT_TRUE(store->setInt("a", 3));
    EXPECT_EQ(PreferenceStore::open(file)->getInt("a"), 3);
}

TEST(PreferenceStore, SharedStoreIsInMemoryUntilInstalled) {
    // Clears whatever an earlier test may have installed. With null installed, shared() still
    // gives a working store, one in memory with an empty file path.
    PreferenceStore::installShared(nullptr);
    PreferenceStore::shared().setInt("shared", 4);
    EXPECT_EQ(PreferenceStore::shared().getInt("shared"), 4);
    EXPECT_TRUE(PreferenceStore::shared().file().empty());

    TempFolder folder;
    PreferenceStore::installShared(PreferenceStore::open(folder / "prefs.db"));
    EXPECT_EQ(PreferenceStore::shared().file(), folder / "prefs.db");
    // Installing a store replaces the old one without carrying its entries over.
    EXPECT_FALSE(PreferenceStore::shared().hasKey("shared"));
    // Lets go of the file-backed store before the folder is destroyed at the end of the test.
    PreferenceStore::installShared(nullptr);
    EXPECT_TRUE(PreferenceStore::shared().file().empty());
}

}  // namespace
}  // namespace engine
