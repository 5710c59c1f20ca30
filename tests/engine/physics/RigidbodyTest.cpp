/*
 * Checks how bodies move under the physics step: each test places boxes and balls through the
 * PhysicsScene helpers, sets velocity, force or transform from code, advances time with steps(n),
 * then compares position and velocity with values worked out by hand. A step lasts 0.02 s, so 50
 * steps make one second. Input given between steps shows its effect only once the next step has
 * run, which is why reads follow a steps() call.
 */
#include "PhysicsScene.h"

using namespace engine;

using RigidbodyTest = PhysicsScene;

namespace {

// Keeps a fraction of a body's velocity each physics step, as a braking volume does.
class Brake : public Component {
public:
    explicit Brake(Rigidbody* body) : body_(body) {}
    float retain = 0.65f;

protected:
    void fixedUpdate() override { body_->velocity *= retain; }

private:
    Rigidbody* body_;
};

}  // namespace

TEST_F(RigidbodyTest, FallsUnderGravityAndComesToRestOnAStaticBox) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* g = ball("ball", {0, 10, 0});
    auto* body = g->addComponent<Rigidbody>();

    steps(50);
    // Semi-implicit Euler: after n steps the drop is g dt² n(n+1)/2.
    const float dt = Time::fixedDeltaTime();
    // With dt = 0.02 the drop is 9.81 * 0.0004 * 1275, about 5.003, so the ball is near y = 4.997
    // and has not reached the floor yet.
    EXPECT_NEAR(g->transform()->position().y, 10.0f - 9.81f * dt * dt * 50 * 51 / 2, 1e-3f);
    EXPECT_NEAR(body->velocity.y, -9.81f, 1e-3f);
    EXPECT_NEAR(g->transform()->position().x, 0.0f, 1e-6f);

    steps(150);
    // The floor's centre is at -0.5 and it is 1 high, so its top is y = 0 and a resting ball's
    // centre sits one radius, 0.5, above it.
    EXPECT_NEAR(g->transform()->position().y, 0.5f, 0.05f) << "resting on the floor";
    EXPECT_NEAR(body->velocity.y, 0.0f, 0.1f);
}

TEST_F(RigidbodyTest, VelocitySetByCodeIsWhatTheNextStepIntegrates) {
    GameObject* g = ball("ball", {0, 0, 0});
    auto* body = g->addComponent<Rigidbody>();
    body->useGravity = false;
    body->velocity = {10, 0, 0};
    g->addComponent<Brake>(body);

    // fixedUpdate runs before the body is integrated: 10 * 0.65 = 6.5 first, then the ball moves
    // 6.5 * 0.02 = 0.13. Integrating first would give 0.2.
    steps(1);
    EXPECT_FLOAT_EQ(body->velocity.x, 6.5f);
    EXPECT_NEAR(g->transform()->position().x, 6.5f * 0.02f, 1e-6f);
    steps(1);
    EXPECT_FLOAT_EQ(body->velocity.x, 4.225f);
    EXPECT_FLOAT_EQ(body->angularVelocity.y, 0.0f);
}

TEST_F(RigidbodyTest, ForceModesAndDragChangeVelocityOverOneStep) {
    // With a 0.02 s step and mass 2, Force gives 10 * 0.02 / 2 = 0.1, Acceleration ignores mass
    // and gives 0.2, Impulse ignores time and gives 1 / 2 = 0.5, and VelocityChange ignores both.
    // Drag 1 then scales 10 by 1 - 0.02, leaving 9.8.
    struct Case {
        const char* name;
        ForceMode mode;
        Vec3 push;
        float mass;
        float drag;
        Vec3 velocity;  // after one step
    } cases[] = {
        {"force", ForceMode::Force, {10, 0, 0}, 2, 0, {0.1f, 0, 0}},
        {"acceleration", ForceMode::Acceleration, {10, 0, 0}, 2, 0, {0.2f, 0, 0}},
        {"impulse", ForceMode::Impulse, {0, 0, -1}, 2, 0, {0, 0, -0.5f}},
        {"velocity change", ForceMode::VelocityChange, {0, 3, 0}, 2, 0, {0, 3, 0}},
        {"drag", ForceMode::VelocityChange, {10, 0, 0}, 1, 1, {9.8f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = ball(c.name, {0, 100, 0});
        auto* body = g->addComponent<Rigidbody>();
        body->useGravity = false;
        body->mass = c.mass;
        body->drag = c.drag;
        body->addForce(c.push, c.mode);
        EXPECT_EQ(body->velocity, Vec3(0.0f)) << "forces wait for the physics step";
        steps(1);
        EXPECT_NEAR(glm::length(body->velocity - c.velocity), 0.0f, 1e-5f);
        steps(1);
        // The drag case is left out because its velocity goes on shrinking each step.
        if (c.drag == 0) {
            EXPECT_NEAR(glm::length(body->velocity - c.velocity), 0.0f, 1e-5f) << "applied once";
        }
        // Every case spawns at the same point, so the old ball has to go before the next one
        // appears or the two would collide.
        world.destroyImmediate(g);
    }
}

TEST_F(RigidbodyTest, TorqueImpulseSpinsABody) {
    GameObject* g = ball("ball", {0, 0, 0});
    auto* body = g->addComponent<Rigidbody>();
    body->useGravity = false;
    // Drag is off so that the spin stays at 1 rad/s for the whole second and the angle can be
    // predicted.
    body->angularDrag = 0;
    body->addTorque({0, 1, 0}, ForceMode::VelocityChange);
    steps(50);
    EXPECT_NEAR(body->angularVelocity.y, 1.0f, 1e-4f);
    EXPECT_NEAR(angle(g->transform()->rotation(), Quat(1, 0, 0, 0)), glm::degrees(1.0f), 0.5f) << "one radian in a second";
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
    GameObject* pusher = box("pusher", {-2, 0, 0});
    auto* kinematic = pusher->addComponent<Rigidbody>();
    kinematic->isKinematic = true;
    GameObject* g = ball("ball", {0, 0, 0});
    g->addComponent<Rigidbody>()->useGravity = false;

    for (int i = 0; i < 50; ++i) {
        // Moves 0.04 per step, which is 2 units per second; the last pass has i = 49 and leaves
        // the box at -2 + 1.96 = -0.04.
        pusher->transform()->setPosition({-2.0f + 0.04f * static_cast<float>(i), 0, 0});
        steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, -0.04f, 1e-5f) << "physics never moves it";
    EXPECT_NEAR(pusher->transform()->position().y, 0.0f, 1e-6f) << "no gravity on kinematic bodies";
    EXPECT_GT(g->transform()->position().x, 0.2f) << "the ball was pushed along";
}

TEST_F(RigidbodyTest, MovingADynamicBodyByItsTransformTeleportsIt) {
    GameObject* g = ball("ball", {0, 0, 0});
    auto* body = g->addComponent<Rigidbody>();
    body->useGravity = false;
    body->velocity = {1, 0, 0};
    steps(1);
    // This also puts x back to 0. The velocity survives the move, so the next step ends at x =
    // 0.02 and not at 0.04.
    g->transform()->setPosition({0, 50, 0});
    steps(1);
    EXPECT_NEAR(g->transform()->position().y, 50.0f, 1e-5f);
    EXPECT_NEAR(g->transform()->position().x, 0.02f, 1e-5f);

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(ray({0.02f, 50, -5}, {0, 0, 1}), hit)) << "its collider moved with it";
    EXPECT_EQ(hit.rigidbody(), body);
}

TEST_F(RigidbodyTest, MoreRestingBodiesThanThePhysicsPoolsHoldAllComeToRest) {
    // Two hundred balls on one floor: more touching pairs than the preallocated contact pools hold.
    box("floor", {0, -0.5f, 0}, {60, 1, 60});
    std::vector<GameObject*> balls;
    for (int i = 0; i < 200; ++i) {
        // Lays out 20 columns by 10 rows, 2 apart, from x = -19 to 19 and z = -9 to 9. Balls of
        // radius 0.5 cannot touch at that spacing, so each one has only the floor to rest on.
        GameObject* g = ball("ball" + std::to_string(i), {static_cast<float>(i % 20) * 2.0f - 19.0f, 1.0f,
                                                          static_cast<float>(i / 20) * 2.0f - 9.0f});
        g->addComponent<Rigidbody>();
        balls.push_back(g);
    }
    steps(100);
    for (GameObject* g : balls) ASSERT_NEAR(g->transform()->position().y, 0.5f, 0.05f) << g->name();
}
