/*
 * Checks that a download survives the sudden death of its process. A forked child runs the
 * sequence while the server stays in the parent, so the requests remain countable after the kill.
 * The parent waits until level 103 is half sent, kills the child, and then resumes on the same
 * data folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "game/dlc/ContentServer.h"
#include "game/dlc/DlcTestKit.h"

using namespace Quenmark::DLC;
using Fault = ContentServer::Fault;

namespace {

class DlcKillTest : public dlctest::DlcTest {};

// The application is killed while level 103 arrives; the next start fetches only what is missing.
TEST_F(DlcKillTest, AKilledDownloadResumesAtTheLevelItWasFetching) {
    ContentServer server(dlctest::packedFolder());
    server.setFault("level+103.gpkg", Fault::HoldMidBody);

    // No store connection may cross the fork; the child opens its own.
    engine::PreferenceStore::installShared(engine::PreferenceStore::openInMemory());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dlctest::openStore(data.path());
        dlctest::DlcRun run(data.path(), server.base());
        run.runToEnd(20000);
        // Leaves at once, so the child does not run the parent's destructors or remaining tests.
        _exit(0);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.http().holding() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool midBody = server.http().holding() > 0;
    // The child is killed and reaped before any assertion can leave the test, so no process stays
    // behind.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(midBody) << "the child never reached level 103";
    ASSERT_TRUE(WIFSIGNALED(status));
    // Clearing comes before the release, so the resumed run gets level 103 whole.
    server.clearFaults();
    server.http().release();
    EXPECT_FALSE(stored("level+103.gpkg"));
    EXPECT_TRUE(stored("level+102.gpkg"));

    const int before = server.requests();
    dlctest::openStore(data.path());
    dlctest::DlcRun next(data.path(), server.base());
    ASSERT_TRUE(next.runToEnd());
    const std::vector<std::string> all = server.paths();
    EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()),
              (std::vector<std::string>{"/Android/version.txt", "/Android/level+103.gpkg", "/Android/level+104.gpkg"}));
    const DlcStatus status2 = DlcManager::Status();
    EXPECT_TRUE(status2.complete);
    EXPECT_EQ(status2.storedLevels, (std::vector<int>{101, 102, 103, 104}));
}

}  // namespace
