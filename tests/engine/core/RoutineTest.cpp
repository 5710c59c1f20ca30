/*
 * Tests coroutines that run as routines of a component: when they start, what resumes them, and
 * what stops them. Runner's routines push a word into steps at each stage, and the tests start
 * them, tick the world by fixed amounts and compare the words. A routine runs inside
 * startRoutine() until its first wait and from then on inside World::tick(), so the tick lengths
 * decide when each wait ends.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

class Runner : public Component {
public:
    std::vector<std::string> steps;

    Routine waitGame(float s) {
        steps.push_back("begin");
        co_await seconds(s);
        steps.push_back("end");
    }
    Routine waitReal(float s) {
        co_await realSeconds(s);
        steps.push_back("real");
    }
    Routine frames(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back("frame" + std::to_string(i));
            co_await nextFrame();
        }
    }
    // Stopping everything includes the routine that is running. The call itself returns, and the
    // routine is given up at its next wait.
    Routine stopsItself() {
        steps.push_back("before");
        stopAllRoutines();
        co_await nextFrame();
        steps.push_back("after");  // never reached
    }
    Routine child() {
        co_await nextFrame();
        co_await nextFrame();
        steps.push_back("child done");
    }
    Routine parent() {
        co_await child();
        steps.push_back("parent done");
    }
    // The flag is read through the pointer at each check, so it must outlive the routine.
    Routine waitsFor(bool* flag) {
        co_await until([flag] { return *flag; });
        steps.push_back("flag");
    }
    // Waits a frame first, so the exception comes out during a tick and not inside startRoutine().
    Routine throws() {
        co_await nextFrame();
        throw std::runtime_error("boom");
    }
};

struct RoutineTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        runner = world.createObject("r")->addComponent<Runner>();
    }
    World world;
    Runner* runner = nullptr;
};

}  // namespace

TEST_F(RoutineTest, RunsToFirstSuspensionAtOnceThenWaitsGameTime) {
    runner->startRoutine(runner->waitGame(0.1f));
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"begin"}));
    // 0.08 s of the 0.1 s wait: not over yet.
    for (int i = 0; i < 4; ++i) world.tick(0.02f);
    EXPECT_EQ(runner->steps.size(), 1u);
    world.tick(0.02f);
    // Five steps of 0.02 s may add up to slightly less than 0.1 in floats; this small tick carries
    // the time past it.
    world.tick(0.001f);
    EXPECT_EQ(runner->steps.back(), "end");
}

TEST_F(RoutineTest, GameTimeWaitsStallWhilePausedButRealTimeWaitsGoOn) {
    runner->startRoutine(runner->waitGame(0.05f));
    runner->startRoutine(runner->waitReal(0.05f));
    Time::setTimeScale(0);
    // 0.2 s of real time pass but no game time, so only the real-time wait of 0.05 s ends.
    for (int i = 0; i < 10; ++i) world.tick(0.02f);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"begin", "real"}));
    Time::setTimeScale(1);
    // 0.08 s of game time is enough to finish the wait that had stalled.
    for (int i = 0; i < 4; ++i) world.tick(0.02f);
    EXPECT_EQ(runner->steps.back(), "end");
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    runner->startRoutine(runner->frames(3));
    EXPECT_EQ(runner->steps.size(), 1u);
    world.tick(0.01f);
    EXPECT_EQ(runner->steps.size(), 2u);
    world.tick(0.01f);
    world.tick(0.01f);
    // The start and two ticks wrote frame0 to frame2; the third tick only lets the loop run out
    // and the routine end.
    EXPECT_EQ(runner->steps.size(), 3u);
    EXPECT_EQ(runner->runningRoutineCount(), 0);
}

TEST_F(RoutineTest, StoppingAllFromInsideIsSafe) {
    runner->startRoutine(runner->frames(100));
    RoutineHandle h = runner->startRoutine(runner->stopsItself());
    // Already stopped when startRoutine() returns, so the handle must report that without a tick.
    EXPECT_FALSE(h.running());
    for (int i = 0; i < 3; ++i) world.tick(0.01f);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"frame0", "before"}));
    EXPECT_EQ(runner->runningRoutineCount(), 0);
}

TEST_F(RoutineTest, AwaitingARoutineWaitsForItsEnd) {
    runner->startRoutine(runner->parent());
    for (int i = 0; i < 4; ++i) world.tick(0.01f);
    // The parent goes on only after the child's last line, which comes two frames in.
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"child done", "parent done"}));
}

TEST_F(RoutineTest, DeactivationStopsRoutinesButDisablingDoesNot) {
    bool flag = false;
    runner->startRoutine(runner->waitsFor(&flag));
    // Disabling the component leaves the routine waiting, and it still resumes once the flag is
    // set.
    runner->setEnabled(false);
    flag = true;
    world.tick(0.01f);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"flag"}));

    flag = false;
    runner->setEnabled(true);
    runner->startRoutine(runner->waitsFor(&flag));
    // Deactivating the object drops the routine for good, so setting the flag later adds no step.
    runner->gameObject()->setActive(false);
    flag = true;
    world.tick(0.01f);
    EXPECT_EQ(runner->steps.size(), 1u);
    Log::Capture capture;
    // A refused start gives back a handle that tests false, along with one warning.
    EXPECT_FALSE(runner->startRoutine(runner->frames(1))) << "inactive objects refuse new routines";
    EXPECT_EQ(capture.count(LogLevel::Warning), 1);
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutinesAndAFailingRoutineIsLogged) {
    RoutineHandle h = runner->startRoutine(runner->frames(100));
    Log::Capture capture;
    runner->startRoutine(runner->throws());
    // The exception is logged and does not escape from tick().
    world.tick(0.01f);
    EXPECT_TRUE(capture.contains("boom"));
    world.destroy(runner->gameObject());
    world.tick(0.01f);
    // The handle outlives the owner and can still be asked; it then reads as not running.
    EXPECT_FALSE(h.running());
}
