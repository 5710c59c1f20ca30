// A completed level's bookkeeping (stars, unlock, the ring and the endless-play choice) reaches the
// store as one change: a process killed at any write of it leaves all of it or none.
#include "FlowFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/FaultyDisk.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"

namespace flowtest {
namespace {

class CompletionDurabilityTest : public GameTest {};

TEST_F(CompletionDurabilityTest, KillAtAnyWriteOfACompletionKeepsItWhole) {
    const auto file = folder / "prefs.sqlite";
    engine::PreferenceStore::installShared(nullptr);  // no connection may cross the fork
    int completedRuns = 0;
    for (int k = 1; k <= 40 && completedRuns == 0; ++k) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FaultyDisk disk;
            engine::PreferenceStore::installShared(engine::PreferenceStore::open(file));
            Game g = buildGame({area(3)});
            if (!g.loader->LoadResourceAndLevel(0, 0)) _exit(2);
            g.level()->stars = 3;
            disk.killAtWrite(k);
            g.level()->OnComplete(true, "Well Done", [] {});
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            ++completedRuns;
        }

        std::unique_ptr<engine::PreferenceStore> saved = engine::PreferenceStore::open(file);
        const bool done = saved->getInt("stars_0_0") == 3;
        EXPECT_EQ(saved->getInt("UNLOCKED_PROGRSS_0") == 1, done) << "killed at write " << k;
        EXPECT_EQ(saved->getInt("LAST_INDEX") == 1, done) << "killed at write " << k;
        EXPECT_EQ(saved->hasKey("RANDOM_INDEX_0_LEVEL"), done) << "killed at write " << k;
        EXPECT_EQ(saved->hasKey("RLI"), done) << "killed at write " << k;
        saved->deleteAll();
    }
    EXPECT_EQ(completedRuns, 1) << "the completion never ran to its end";
}

}  // namespace
}  // namespace flowtest
