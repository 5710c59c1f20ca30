#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "game/dlc/ContentServer.h"
#include "game/dlc/DlcTestKit.h"

using namespace Quenmark::DLC;
using Fault = ContentServer::Fault;

namespace {

class DlcKillTest : public dlctest::DlcTest {};

// The application is killed while level 103 arrives; the next start fetches only what is missing.
TEST_F(DlcKillTest, AKilledDownloadResumesAtTheLevelItWasFetching) {
    // The child is forked before the server's threads exist (a lock held by one of them at the fork
    // would never be released in the child) and learns the server's address through a pipe.
    const std::filesystem::path packed = dlctest::packedFolder();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // No store connection may cross the fork; the child opens its own.
    engine::PreferenceStore::installShared(engine::PreferenceStore::openInMemory());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[1]);
        char base[256] = {};
        for (size_t got = 0; got + 1 < sizeof base;) {
            const ssize_t n = read(pipeFds[0], base + got, sizeof base - 1 - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        dlctest::openStore(data.path());
        dlctest::DlcRun run(data.path(), base);
        run.runToEnd(20000);
        _exit(0);
    }
    close(pipeFds[0]);
    ContentServer server(packed);
    server.setFault("level+103.gpkg", Fault::HoldMidBody);
    const std::string base = server.base();
    EXPECT_EQ(write(pipeFds[1], base.data(), base.size()), static_cast<ssize_t>(base.size()));
    close(pipeFds[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.http().holding() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool midBody = server.http().holding() > 0;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(midBody) << "the child never reached level 103";
    ASSERT_TRUE(WIFSIGNALED(status));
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
