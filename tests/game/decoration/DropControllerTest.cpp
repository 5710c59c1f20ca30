/*
 * Builds a drop rig in a small world of cake, axis and layer, then plays the phase on a virtual
 * clock by ticking in steps of 1/60 s. The tests call the phase and tap methods directly, freeze
 * the swing at a chosen offset, and read the result from animator triggers, error, progress and
 * the indicator's colour. The order that matters is start, wait until the drop window opens, hold
 * the swing, tap, then tick so the fall plays out. The final test goes through a phase manager
 * instead, with the rig built while its world is still under construction.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/DropController.h"
#include "game/cake/PhaseController_Drop.h"
#include "game/cake/PhaseManager.h"
#include "game/decoration/DropRig.h"

using engine::Vec3;

namespace {

// Fixture with a freshly built rig and no phase started. The clock is static state shared by the
// whole process, so SetUp resets it before the world exists; otherwise time from an earlier test
// would carry over.
struct DropControllerTest : ::testing::Test {
    void SetUp() override {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        cake = world.createObject("cake");
        axis = world.createObject("axis", cake->transform());
        layer = world.createObject("layer", cake->transform());
        // Placed before the rig is built, because the rig's target takes over this spot: the first
        // test expects the target at y = 0.4.
        layer->transform()->setPosition(Vec3(0.0f, 0.4f, 0.0f));
        DropRigOptions o;
        o.tolerance = 0.15f;
        drop = DropRig::build(world, cake->transform(), layer, axis->transform(), o);
        swing = drop->swingAnimator->transform();
    }
    // Steps whole frames until the summed time reaches `seconds`; 0.3 gives about 18 ticks, and
    // float rounding can add one, so the tests keep clear of exact frame counts.
    void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.tick(1.0f / 60.0f);
    }
    // Stops the swing with the layer `x` to the side of its spot.
    void holdSwingAt(float x) {
        // With the animator still running, the next tick could swing the layer away from the
        // offset set below.
        drop->swingAnimator->setEnabled(false);
        swing->setLocalPosition(Vec3(x, 0.0f, 0.0f));
    }

    engine::World world;
    engine::GameObject* cake = nullptr;
    engine::GameObject* axis = nullptr;
    engine::GameObject* layer = nullptr;
    DropController* drop = nullptr;
    engine::Transform* swing = nullptr;
};

}  // namespace

TEST_F(DropControllerTest, WaitsHiddenUntilItsPhaseStarts) {
    EXPECT_FALSE(layer->activeSelf());
    EXPECT_FALSE(drop->indicator->enabled());
    EXPECT_FALSE(drop->dropAnimator->enabled());
    EXPECT_FALSE(drop->swingAnimator->enabled());
    ASSERT_TRUE(drop->targetPosition);
    EXPECT_EQ(drop->targetPosition->gameObject()->name(), "target");
    EXPECT_EQ(drop->targetPosition->position(), Vec3(0.0f, 0.4f, 0.0f));
    EXPECT_EQ(layer->transform()->parent(), swing);
}

TEST_F(DropControllerTest, TapsCountOnlyWhileTheWindowIsOpenAndOnlyOnce) {
    drop->OnPhaseStart();
    EXPECT_EQ(DropController::runningDropPhase.get(), drop);
    EXPECT_TRUE(layer->activeSelf());
    run(0.3f);
    drop->OnTap();  // still positioning
    EXPECT_FALSE(drop->dropAnimator->isTriggerSet("drop"));
    // About 0.9 s after the start the window is open, while the tap at 0.3 s came too early and
    // had to be ignored.
    run(0.6f);
    ASSERT_TRUE(drop->dropWindow);
    EXPECT_TRUE(drop->indicator->enabled());
    EXPECT_TRUE(drop->swingAnimator->enabled());
    holdSwingAt(0.0f);
    drop->OnTap();
    EXPECT_TRUE(drop->dropAnimator->isTriggerSet("drop"));
    EXPECT_FALSE(drop->dropWindow);
    // No tick has run since the tap, so the trigger is still set; clearing it by hand makes a
    // second tap's effect visible.
    drop->dropAnimator->resetTrigger("drop");
    drop->OnTap();
    EXPECT_FALSE(drop->dropAnimator->isTriggerSet("drop")) << "one tap per swing";
    drop->OnPhaseEnd();
    EXPECT_FALSE(DropController::runningDropPhase);
}

TEST_F(DropControllerTest, MissesFallToTheSideTheLayerHangsOn) {
    struct Case {
        float x, tolerance;
        const char* trigger;
    };
    // Exactly the tolerance away is a miss; with no offset at all a miss falls left.
    const std::vector<Case> cases{{0.15f, 0.15f, "dropRight"}, {-0.3f, 0.15f, "dropLeft"}, {0.0f, 0.0f, "dropLeft"},
                                  {0.149f, 0.15f, "drop"}};
    // A hit needs an error strictly below the tolerance: 0.149 against 0.15 drops straight, 0.15
    // against 0.15 misses. On a miss only a positive offset falls right, so 0 against a tolerance
    // of 0 goes left.
    for (const Case& c : cases) {
        drop->tolerance = c.tolerance;
        // Called directly to reopen the window for this case, without playing the positioning
        // animation.
        drop->OnDropPositioningComplete();
        holdSwingAt(c.x);
        drop->OnTap();
        EXPECT_NEAR(drop->error, std::abs(c.x), 1e-6f);
        EXPECT_TRUE(drop->dropAnimator->isTriggerSet(c.trigger)) << "offset " << c.x;
        // The world never ticks in this test, so a trigger left set here would still be set for
        // the next case and hide a wrong choice.
        for (const char* t : {"drop", "dropRight", "dropLeft"}) drop->dropAnimator->resetTrigger(t);
    }
}

TEST_F(DropControllerTest, ProgressStaysZeroThroughMissesAndTheLayerLandsOnAHit) {
    drop->OnPhaseStart();
    run(0.8f);
    // An offset of 0.4 lies well beyond the tolerance of 0.15, so this tap is a miss.
    holdSwingAt(0.4f);
    drop->OnTap();
    run(1.0f);  // falls off, fails, resets
    EXPECT_EQ(drop->progress, 0.0f);
    EXPECT_FALSE(drop->indicator->enabled());
    run(1.0f);  // positioned again
    ASSERT_TRUE(drop->dropWindow);
    holdSwingAt(0.05f);
    drop->OnTap();
    run(1.0f);
    EXPECT_EQ(drop->progress, 1.0f);
    EXPECT_EQ(layer->transform()->parent(), cake->transform()) << "the layer now belongs to the cake";
    EXPECT_NEAR(layer->transform()->position().y, 0.4f, 1e-4f);
    // The landed layer keeps the sideways offset it was dropped with; it is not pulled to the
    // centre.
    EXPECT_NEAR(layer->transform()->position().x, 0.05f, 1e-4f);
}

TEST_F(DropControllerTest, IndicatorFadesWithTheLayersDistanceFromItsSpot) {
    drop->OnPhaseStart();
    run(0.8f);
    holdSwingAt(0.3f);
    // The colour follows the swing during a tick, so moving the swing alone would leave the old
    // alpha. At 0.3 the expected alpha is 1 - 0.6 = 0.4.
    world.tick(1.0f / 60.0f);
    EXPECT_NEAR(drop->indicator->material().color().a, 1.0f - 2.0f * 0.3f, 1e-4f);
    holdSwingAt(0.6f);
    world.tick(1.0f / 60.0f);
    // At 0.6 the formula gives -0.2; the check accepts that as well as a value clamped to 0.
    EXPECT_LE(drop->indicator->material().color().a, 0.0f);
}

// A level whose first phase drops the first layer onto the board: the phase starts while the level is
// being made, before the rig is awake, and the rig's awake must not undo that start.
TEST(FirstPhaseDropTest, OpensItsWindowAndLands) {
    engine::Time::reset();
    engine::Time::useVirtualClock(true);
    engine::World world;
    world.beginConstruction();
    engine::GameObject* root = world.createObject("level");
    auto* manager = root->addComponent<PhaseManager>();
    engine::GameObject* phaseObject = world.createObject("drop", root->transform());
    auto* phase = phaseObject->addComponent<PhaseController_Drop>();
    engine::GameObject* axis = world.createObject("axis", root->transform());
    engine::GameObject* layer = world.createObject("layer", root->transform());
    layer->transform()->setPosition(Vec3(0.0f, 0.0f, 0.0f));
    DropRigOptions o;
    o.tolerance = 0.15f;
    // The phase must know its controller before construction ends, since the manager starts the
    // phase by then.
    phase->dc = DropRig::build(world, phaseObject->transform(), layer, axis->transform(), o);
    manager->gamePhaseSequence.push_back(phase);
    world.endConstruction();

    DropController* drop = phase->dc.get();
    EXPECT_EQ(DropController::runningDropPhase.get(), drop);
    EXPECT_TRUE(layer->activeSelf()) << "the layer swings in";
    // Waits at most 60 ticks, one second, so a window that never opens ends in the assertion below
    // and not in an endless loop.
    for (int i = 0; i < 60 && !drop->dropWindow; ++i) world.tick(1.0f / 60.0f);
    ASSERT_TRUE(drop->dropWindow);
    drop->swingAnimator->setEnabled(false);
    drop->swingAnimator->transform()->setLocalPosition(Vec3(0.0f));
    drop->OnTap();
    for (int i = 0; i < 120 && drop->progress < 1.0f; ++i) world.tick(1.0f / 60.0f);
    EXPECT_EQ(phase->CalculateProgress(), 1.0f);
}
