// A store that cannot be written, or is held by another process, is not a damaged store: nothing is
// moved aside, what it holds is read, and changes reach the file once it works again.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/FaultyDisk.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/StoreWriteGroup.h"
#include "engine/store/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Looks only at the folder's direct entries, by the ".corrupt-" mark in the name, so 0 means that
// no store file was set aside beside the original.
int filesMovedAside(const TempFolder& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
    return n;
}

// Seeds the file with the two values the tests start from, 3 and 1. The store is closed on return,
// so later opens read them from disk.
void saveProgress(const fs::path& file) {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
    store->setInt("stars_0_0", 3);
    store->setInt("UNLOCKED_PROGRSS_0", 1);
}

TEST(HostileDisk, FullDiskAtStartKeepsTheFileAndSavesWhenSpaceReturns) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite";
    saveProgress(file);
    // The disk fills only after the seeding, otherwise the 3 expected below would not be in the
    // file.
    FaultyDisk disk;
    disk.setFull(true);
    {
        Log::Capture log;
        std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
        EXPECT_EQ(filesMovedAside(folder), 0);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains("cannot be written")) << log.entries()[0].message;
        EXPECT_EQ(store->file(), file);
        EXPECT_EQ(store->getInt("stars_0_0"), 3);
        // Reading still works here; saving() being false is what tells a caller that changes do
        // not reach the file.
        EXPECT_FALSE(store->saving());

        {
            // The group ends while the disk is still full. Both writes return true all the same:
            // the result means the store took the change, not that it is on disk.
            StoreWriteGroup group(*store);
            EXPECT_TRUE(store->setInt("stars_0_1", 2));
            EXPECT_TRUE(store->setInt("UNLOCKED_PROGRSS_0", 2));
        }
        EXPECT_EQ(store->getInt("stars_0_1"), 2);
        // A retry that fails reports false but logs nothing more, so the count stays at the one
        // error from opening.
        EXPECT_FALSE(store->retrySaving());
        EXPECT_EQ(log.count(LogLevel::Error), 1);

        disk.setFull(false);
        EXPECT_TRUE(store->retrySaving());
        EXPECT_TRUE(store->saving());
    }
    // The first store was closed at the end of the block, so these values come from the file: 3
    // from the seeding, 2 and 2 from the held group.
    std::unique_ptr<PreferenceStore> again = PreferenceStore::open(file);
    EXPECT_EQ(again->getInt("stars_0_0"), 3);
    EXPECT_EQ(again->getInt("stars_0_1"), 2);
    EXPECT_EQ(again->getInt("UNLOCKED_PROGRSS_0"), 2);
}

TEST(HostileDisk, DiskFillingDuringPlayHoldsWholeGroups) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite";
    saveProgress(file);
    FaultyDisk disk;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
    // The capture starts after a healthy open, so the single error counted below can only come
    // from the writes that follow.
    Log::Capture log;
    disk.setFull(true);
    {
        StoreWriteGroup group(*store);
        store->setInt("stars_0_1", 1);
        store->deleteKey("stars_0_0");
        store->setInt("UNLOCKED_PROGRSS_0", 2);
    }
    // A lone write after the failed group is held along with it and raises no second error.
    store->setString("later", "x");
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_FALSE(store->saving());
    EXPECT_FALSE(store->hasKey("stars_0_0"));
    EXPECT_EQ(store->getString("later"), "x");
    // This second store sees the seeded 1 while the first holds 2 in memory. It comes after the
    // error count is checked, because opening on a full disk logs an error of its own, as the test
    // above shows.
    EXPECT_EQ(PreferenceStore::open(file)->getInt("UNLOCKED_PROGRSS_0"), 1);  // none of the group is on disk

    // Space has to be back before the store is closed, since there is no retrySaving call here and
    // closing is the last chance to write.
    disk.setFull(false);
    store.reset();  // closing saves what is held
    EXPECT_EQ(filesMovedAside(folder), 0);
    std::unique_ptr<PreferenceStore> again = PreferenceStore::open(file);
    EXPECT_EQ(again->getInt("stars_0_1"), 1);
    EXPECT_FALSE(again->hasKey("stars_0_0"));
    EXPECT_EQ(again->getInt("UNLOCKED_PROGRSS_0"), 2);
    EXPECT_EQ(again->getString("later"), "x");
}

// A failing card: the next few writes fail (EIO or ENOSPC), then the card works again. What was held
// lands with the first write after that, and a close during the failures keeps trying a while.
TEST(HostileDisk, WritesFailingSeveralTimesInARowAreAllSaved) {
    struct Case {
        int failures;
        int code;
        bool closeWhileFailing;
    };
    for (const Case c : {Case{1, SQLITE_IOERR_WRITE, false}, Case{2, SQLITE_IOERR_WRITE, false},
                         Case{7, SQLITE_IOERR_WRITE, false}, Case{3, SQLITE_FULL, false},
                         Case{4, SQLITE_IOERR_WRITE, true}}) {
        SCOPED_TRACE(std::to_string(c.failures) + " failures, code " + std::to_string(c.code));
        TempFolder folder;
        const fs::path file = folder / "prefs.sqlite";
        saveProgress(file);
        FaultyDisk disk;
        std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
        Log::Capture log;
        disk.failWrites(c.failures, c.code);
        const int levels = c.closeWhileFailing ? 1 : 30;
        for (int i = 0; i < levels; ++i) {
            StoreWriteGroup group(*store);
            store->setInt("stars_1_" + std::to_string(i), 3);
            store->setInt("UNLOCKED_PROGRSS_1", i);
        }
        if (!c.closeWhileFailing) {
            EXPECT_EQ(disk.writesLeftToFail(), 0);
            EXPECT_TRUE(store->saving());
        }
        EXPECT_EQ(store->saveBeforeClosing(), 0u);
        EXPECT_EQ(log.count(LogLevel::Error), 1) << log.entries().back().message;  // the line saying it holds
        store.reset();

        std::unique_ptr<PreferenceStore> again = PreferenceStore::open(file);
        EXPECT_EQ(again->getInt("stars_0_0"), 3);
        for (int i = 0; i < levels; ++i) EXPECT_EQ(again->getInt("stars_1_" + std::to_string(i)), 3) << i;
        EXPECT_EQ(again->getInt("UNLOCKED_PROGRSS_1"), levels - 1);
    }
}

// A card that never recovers: the loss is told, once, and counted.
TEST(HostileDisk, ChangesThatCannotBeSavedAtCloseAreCountedNotClaimed) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite";
    saveProgress(file);
    FaultyDisk disk;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
    Log::Capture log;
    disk.setFull(true);
    store->setInt("stars_0_1", 2);
    store->setInt("stars_0_2", 1);
    EXPECT_EQ(store->saveBeforeClosing(), 2u);
    EXPECT_TRUE(log.contains("2 changes could not be saved"));
    EXPECT_EQ(store->getInt("stars_0_2"), 1);  // still read back for the rest of the run
    store.reset();
    EXPECT_EQ(log.count(LogLevel::Error), 2);
}

// Another process holding the file exclusively for a while at start: the store waits for it.
TEST(HostileDisk, LockedFileAtStartIsWaitedFor) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite";
    saveProgress(file);

    // Made before the fork so that both processes share it: the child sends one byte once it has
    // tried to take the lock, and the parent waits for that byte.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // BEGIN EXCLUSIVE alone still lets readers into a database in WAL mode, so the exclusive
        // locking mode is set too. The UPDATE writes each value back as it was, which keeps
        // stars_0_0 at 3.
        const bool locked = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                             "UPDATE preferences SET value = value WHERE key = 'stars_0_0'",
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
        const char sign = locked ? 'y' : 'n';
        if (write(ready[1], &sign, 1) != 1) _exit(3);
        // The wait starts after the byte is sent, so the parent gets to probe and open while the
        // lock is still held.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // _exit skips the exit handlers and destructors copied from the parent, so the child
        // neither reports test results nor removes the folder.
        _exit(0);
    }
    char sign = 0;
    ASSERT_EQ(read(ready[0], &sign, 1), 1);
    ASSERT_EQ(sign, 'y');
    {
        sqlite3* probe = nullptr;  // the lock really keeps readers out
        sqlite3_open(file.c_str(), &probe);
        // A plain connection has no busy timeout, so it fails with SQLITE_BUSY at once instead of
        // waiting out the child.
        EXPECT_EQ(sqlite3_exec(probe, "SELECT count(*) FROM preferences", nullptr, nullptr, nullptr), SQLITE_BUSY);
        sqlite3_close(probe);
    }

    Log::Capture log;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    // A lock that is released in time counts as a normal open: no error, nothing moved aside, and
    // saving works from the start.
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    EXPECT_EQ(filesMovedAside(folder), 0);
    EXPECT_TRUE(store->saving());
    EXPECT_EQ(store->getInt("stars_0_0"), 3);
    EXPECT_TRUE(store->setInt("stars_0_1", 1));
}

// Something that is not a plain file where the store or its log goes (a FIFO would block the open
// for ever): refused at once like a store that cannot be used, the path named.
TEST(HostileDisk, StoreThatIsNoRegularFileIsRefusedWithoutBlocking) {
    for (const char* side : {"", "-wal"}) {
        SCOPED_TRACE(std::string("prefs.sqlite") + side);
        TempFolder folder;
        const fs::path file = folder / "prefs.sqlite";
        const std::string fifo = file.string() + side;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        Log::Capture log;
        std::promise<std::unique_ptr<PreferenceStore>> opened;
        std::future<std::unique_ptr<PreferenceStore>> store = opened.get_future();
        std::thread opener([&] { opened.set_value(PreferenceStore::open(file)); });
        if (store.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "open blocked on the FIFO";
            close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the opener go
        }
        opener.join();
        std::unique_ptr<PreferenceStore> s = store.get();
        EXPECT_FALSE(s->saving());
        EXPECT_TRUE(s->setInt("stars_0_0", 2));
        EXPECT_EQ(s->getInt("stars_0_0"), 2);
        ASSERT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains("is not a regular file")) << log.entries()[0].message;
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

}  // namespace
}  // namespace engine
