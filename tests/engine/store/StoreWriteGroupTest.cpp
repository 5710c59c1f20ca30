/*
 * Checks that writes made inside a group reach the file together or not at all. The store under
 * test is compared with a separate read-only connection, which sees only what is committed, and
 * with a store opened after a child process was killed. Groups nest, and the outermost one decides
 * when the writes land, either by an explicit commit or when it goes out of scope.
 */
#include "engine/store/StoreWriteGroup.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/TempFolder.h"

namespace engine {
namespace {

// What another process would see: a separate connection on the same file.
int otherReads(const std::filesystem::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    // Stays -1 when the row is missing or the query cannot be prepared; the tests store only
    // positive numbers, so -1 reads as "not on disk".
    int result = -1;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = ?1", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) result = sqlite3_column_int(statement, 0);
    }
    // The statement has to be finalized before the close, which SQLite refuses while one is open.
    // Finalizing null does nothing, so a failed prepare can pass here too.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

TEST(StoreWriteGroup, WritesLandTogetherAtTheOuterCommit) {
    TempFolder folder;
    const auto file = folder / "prefs.db";
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
    {
        StoreWriteGroup outer(*store);
        store->setInt("stars", 3);
        {
            StoreWriteGroup inner(*store);
            store->setInt("unlocked", 2);
        }  // joins the outer group: nothing is on disk yet
        EXPECT_EQ(store->getInt("unlocked"), 2);  // the store itself sees its own writes
        EXPECT_EQ(otherReads(file, "stars"), -1);
        EXPECT_EQ(otherReads(file, "unlocked"), -1);
        outer.commit();
        EXPECT_EQ(otherReads(file, "stars"), 3);
        EXPECT_EQ(otherReads(file, "unlocked"), 2);

        store->setInt("after", 1);  // a committed group no longer holds writes back
        EXPECT_EQ(otherReads(file, "after"), 1);
    }
    EXPECT_TRUE(store->saving());
}

TEST(StoreWriteGroup, DefaultsToTheSharedStore) {
    TempFolder folder;
    PreferenceStore::installShared(PreferenceStore::open(folder / "prefs.db"));
    {
        StoreWriteGroup group;
        // The key is set and then deleted within one group, so the order must be kept: swapped, k
        // would still exist after the group.
        PreferenceStore::shared().setInt("k", 1);
        PreferenceStore::shared().deleteKey("k");
        PreferenceStore::shared().setString("s", "v");
        EXPECT_EQ(otherReads(folder / "prefs.db", "k"), -1);
    }
    EXPECT_FALSE(PreferenceStore::shared().hasKey("k"));
    EXPECT_EQ(PreferenceStore::shared().getString("s"), "v");
    // Drops the installed store first, so the last check reads "v" from the file through a new
    // one.
    PreferenceStore::installShared(nullptr);
    EXPECT_EQ(PreferenceStore::open(folder / "prefs.db")->getString("s"), "v");
}

// A writer killed in the middle of a group leaves none of it; one killed after the commit leaves all.
TEST(StoreWriteGroup, KillBetweenWritesLeavesNoneOfTheGroup) {
    TempFolder folder;
    const auto file = folder / "prefs.db";
    // The temporary store closes at the end of the statement, so no SQLite connection is carried
    // across the fork, which SQLite does not allow.
    PreferenceStore::open(file)->setInt("unlocked", 1);

    // The uncommitted run must come first: it expects no stars at all, and the committed run
    // leaves 3 in the same file.
    for (bool commitFirst : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::setEnabled(false);
            std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
            StoreWriteGroup group(*store);
            store->setInt("stars", 3);
            store->setInt("unlocked", 2);
            if (commitFirst) group.commit();
            // SIGKILL runs no destructors, so the group cannot commit on its way out; only the
            // explicit commit above can have saved the writes.
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Makes sure the child died by a signal; had it exited normally, its destructors could
        // have finished the group.
        ASSERT_TRUE(WIFSIGNALED(status));

        std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
        EXPECT_EQ(store->getInt("stars", -1), commitFirst ? 3 : -1);
        EXPECT_EQ(store->getInt("unlocked"), commitFirst ? 2 : 1);
    }
}

}  // namespace
}  // namespace engine
