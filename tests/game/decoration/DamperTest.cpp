/*
 * Puts a trigger volume with overlap tracking and damping around a ball in a world without
 * gravity, and moves time on by one fixed physics step per call on a virtual clock. SetUp already
 * runs one step, so each test starts with the ball in the overlap list. Writing velocities in
 * launch has no effect on the damper until the following step, which is why the tests alternate
 * between launching, stepping and reading the body.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/decoration/AutoDamper.h"
#include "game/decoration/OverlapDetection.h"

using namespace engine;

namespace {

// A trigger box of size 2 at the origin braking what is inside, and a free ball in it, without gravity.
struct DamperTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        GameObject* volume = world.createObject("volume");
        volume->addComponent<BoxCollider>()->isTrigger = true;
        volume->getComponent<BoxCollider>()->size = Vec3(2.0f);
        volumeBody = volume->addComponent<Rigidbody>();
        volumeBody->useGravity = false;
        overlap = volume->addComponent<OverlapDetection>();
        damper = volume->addComponent<AutoDamper>();

        GameObject* ball = world.createObject("ball");
        ball->transform()->setPosition({-0.5f, 0, 0});
        ballCollider = ball->addComponent<SphereCollider>();
        ballCollider->radius = 0.1f;
        body = ball->addComponent<Rigidbody>();
        body->useGravity = false;
        // With no drag of its own, a change of spin can be put down to the damper.
        body->angularDrag = 0.0f;
        step();  // the ball enters
    }
    void step() { world.tick(Time::fixedDeltaTime()); }
    void launch() {
        body->velocity = Vec3(10, 0, 0);
        body->angularVelocity = Vec3(0, 3, 0);
    }

    World world;
    Rigidbody* volumeBody = nullptr;
    OverlapDetection* overlap = nullptr;
    AutoDamper* damper = nullptr;
    SphereCollider* ballCollider = nullptr;
    Rigidbody* body = nullptr;
};

}  // namespace

TEST_F(DamperTest, EnteringAndLeavingTheVolumeKeepsTheList) {
    // SetUp never sets this flag, so it comes from the volume's own components.
    EXPECT_TRUE(volumeBody->isKinematic);
    ASSERT_EQ(overlap->items.size(), 1u);
    EXPECT_EQ(overlap->items[0].get(), ballCollider);
    EXPECT_TRUE(overlap->IsOverLapping());
    // The box reaches 1 from the origin, so x = 5 is well outside. The list is updated by the
    // step, not by the move.
    body->transform()->setPosition({5, 0, 0});
    step();
    EXPECT_TRUE(overlap->items.empty());
    EXPECT_FALSE(overlap->IsOverLapping());
}

TEST_F(DamperTest, EachPhysicsStepKeepsTheRetainRateOfTheSpeed) {
    launch();
    step();
    // A step keeps 0.65 of the speed: 10 * 0.65 = 6.5, then 6.5 * 0.65 = 4.225.
    EXPECT_NEAR(body->velocity.x, 6.5f, 1e-3f);
    step();
    EXPECT_NEAR(body->velocity.x, 4.225f, 1e-3f);
    EXPECT_NEAR(body->angularVelocity.y, 3.0f, 1e-3f) << "spin is left alone by default";

    damper->shouldDampRotation = true;
    step();
    // One step since the flag was set: 3 * 0.65 = 1.95.
    EXPECT_NEAR(body->angularVelocity.y, 1.95f, 1e-3f);
}

TEST_F(DamperTest, SwitchedOffOrWithoutABodyNothingIsBraked) {
    GameObject* wall = world.createObject("static");
    wall->addComponent<BoxCollider>()->size = Vec3(0.2f);
    // Inside the volume but clear of the ball's path: the wall starts at y = 0.4 and the ball's
    // top is at 0.1.
    wall->transform()->setPosition({0.5f, 0.5f, 0});
    step();
    EXPECT_EQ(overlap->items.size(), 2u);
    launch();
    step();
    EXPECT_NEAR(body->velocity.x, 6.5f, 1e-3f) << "a collider without a body is skipped";

    damper->shouldDamp = false;
    step();
    EXPECT_NEAR(body->velocity.x, 6.5f, 1e-3f);
}
