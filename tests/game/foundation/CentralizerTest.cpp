/*
 * Drives the static Centralizer through a world stepped by hand. SetUp puts the shared clock on
 * virtual time, so timed actions advance just by the frames each test ticks. Repeating actions are
 * tied to an owner component and known by an integer key, while delayed ones are queued by due
 * time.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/foundation/Centralizer.h"

using namespace engine;
using Tessarin::Centralizer;

namespace {

struct CentralizerTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        owner = world.createObject("owner")->addComponent<Component>();
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) world.tick(dt);
    }
    World world;
    // Belongs to world and goes with its object, so a test that destroys that object must not use
    // it afterwards.
    Component* owner = nullptr;
};

}  // namespace

TEST_F(CentralizerTest, RepeatingActionRunsAtOnceThenEveryGapAndKeysCountUp) {
    int runs = 0;
    const int first = Centralizer::Add_Update(owner, [&] { ++runs; }, 0.25f, 0);
    EXPECT_EQ(runs, 1) << "no initial gap: runs inside the call";
    // The next gap counts from the frame that ran, not from the due time: 0.3 + 0.25 = 0.55, hence
    // 0.6.
    frames(5);  // t = 0.5: due at 0.3 (first frame >= 0.25) and again at 0.6
    EXPECT_EQ(runs, 2);
    frames(2);
    EXPECT_EQ(runs, 3);
    const int second = Centralizer::Add_Update(owner, [] {}, 0, 1);
    EXPECT_TRUE(Centralizer::Remove_Update(first));
    EXPECT_FALSE(Centralizer::Remove_Update(first));
    EXPECT_EQ(Centralizer::Add_Update(owner, [] {}, 0, 1), second + 1) << "keys are never reused";
}

TEST_F(CentralizerTest, DisabledOwnerPausesWithoutCatchingUp) {
    int runs = 0;
    Centralizer::Add_Update(owner, [&] { ++runs; }, 0.1f, 0);
    owner->setEnabled(false);
    // Ten frames of 0.1 s cover about ten missed gaps.
    frames(10);
    EXPECT_EQ(runs, 1);
    owner->setEnabled(true);
    frames(1);
    EXPECT_EQ(runs, 2) << "one overdue run, not ten";
}

TEST_F(CentralizerTest, DelayedActionsRunInOrderAndDieWithTheirOwner) {
    std::vector<int> order;
    Centralizer::Add_DelayedAct([&] { order.push_back(1); }, 0.2f, false);
    Centralizer::Add_DelayedAct([&] { order.push_back(2); }, 0.2f, false);
    Centralizer::Add_DelayedMonoAct(owner, [&] { order.push_back(3); }, 0.2f, false);
    // The owner goes before the 0.2 s are up, which cancels the third action but not the two
    // without an owner.
    world.destroy(owner->gameObject());
    frames(3);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(CentralizerTest, RealTimeActionsRunWhileGameTimeIsPausedAndFailuresAreDropped) {
    bool ran = false;
    Centralizer::Add_DelayedAct([&] { ran = true; }, 0.3f, true);
    Time::setTimeScale(0);
    frames(4);
    Time::setTimeScale(1);
    EXPECT_TRUE(ran);

    Log::Capture capture;
    int runs = 0;
    Centralizer::Add_Update(owner, [&] {
        ++runs;
        if (runs > 1) throw std::runtime_error("bad step");
    }, 0, 0);
    // Run 1 happened inside Add_Update, so the throw comes from run 2 in the first of these
    // frames, and the tick must survive it.
    frames(3);
    EXPECT_EQ(runs, 2) << "a failing action runs no more";
    EXPECT_TRUE(capture.contains("bad step"));
    EXPECT_EQ(Centralizer::Add_Update(nullptr, [] {}, 1, 1), -1);
    EXPECT_TRUE(capture.contains("Tried to add null mono behaviour on unified update manager!"));
}
