/*
 * Checks that a preference written by setInt is still there after the process is killed with
 * SIGKILL. A forked child writes numbers and reports each through a pipe once it is stored; the
 * parent kills it at a random moment, reads the remaining reports and looks up each reported
 * number. All rounds use the same file, so later ones also start from what earlier kills left
 * behind.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"

namespace engine {
namespace {

// The round is part of the key, as in r2_5, so values left from an earlier round cannot satisfy a
// later check.
std::string key(int round, int i) { return "r" + std::to_string(round) + "_" + std::to_string(i); }

// Writes numbered values for ever and reports each one once setInt has returned.
[[noreturn]] void writeUntilKilled(const std::filesystem::path& file, int round, int reportFd) {
    Log::setEnabled(false);
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
    for (int i = 0;; ++i) {
        // _exit skips the exit handlers and buffers inherited from the test process. The codes 2
        // and 3 tell a failed store from a failed pipe.
        if (!store->setInt(key(round, i), i)) _exit(2);
        // Reported only after setInt has returned. A pipe write this small is atomic, so the
        // parent never reads half a number.
        if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
    }
}

std::string integrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

TEST(PreferenceStoreDurability, ReportedWritesSurviveSigkill) {
    TempFolder folder;
    const auto file = folder / "prefs.db";
    // A new seed for each run varies the kill moments; the trace prints it with a failure.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(1, 80);
    SCOPED_TRACE("seed " + std::to_string(seed));

    for (int round = 0; round < 4; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeUntilKilled(file, round, fds[1]);
        }
        // The parent must close its copy of the write end, or the read loop after the kill would
        // wait for ever instead of seeing the end of the pipe.
        close(fds[1]);

        // Kill it mid-loop: after its first finished write, at a random moment.
        int value = -1;
        // Blocks until the first report, so at least one value is checked. If the child ends
        // early, the read returns 0 and the assertion fails.
        ASSERT_EQ(read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
        std::vector<int> reported{value};
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer stopped by itself";
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) reported.push_back(value);
        close(fds[0]);

        Log::Capture log;
        {
            // The inner block closes the store before integrityCheck() opens the file on its own.
            std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
            EXPECT_EQ(log.count(LogLevel::Error), 0) << "round " << round;
            // -1 is never written, so it marks a missing key. A last value that was stored but not
            // yet reported is not checked.
            for (int i : reported) ASSERT_EQ(store->getInt(key(round, i), -1), i) << "round " << round;
        }
        EXPECT_EQ(integrityCheck(file), "ok") << "round " << round << " after " << reported.size() << " writes";
    }
}

}  // namespace
}  // namespace engine
