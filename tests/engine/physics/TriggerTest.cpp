/*
 * Checks when trigger enter and exit callbacks arrive and who receives them. The fixture sets up a
 * trigger volume and a ball, each with a component that appends its callbacks to a journal owned
 * by the fixture, so the record outlives either object. Enters show up after a physics step, while
 * exits caused by deactivating, disabling or destroying arrive without one.
 */
#include <string>
#include <vector>

#include "PhysicsScene.h"

using namespace engine;

namespace {

// Writes "enter:<other>" and "exit:<other>" for every trigger callback on its object.
class TriggerLog : public Component {
public:
    explicit TriggerLog(std::vector<std::string>* journal) : journal_(journal) {}
    void onTriggerEnter(Collider* other) override { journal_->push_back("enter:" + other->name()); }
    void onTriggerExit(Collider* other) override { journal_->push_back("exit:" + other->name()); }

private:
    std::vector<std::string>* journal_;
};

class TriggerTest : public PhysicsScene {
protected:
    // A trigger volume on a kinematic body at the origin, and a ball at `at` with a body of its own.
    void SetUp() override {
        // The volume reaches 1 unit from the origin and the ball's radius is 0.25, so they overlap
        // only while the ball's x is roughly between -1.25 and 1.25. Starting at -5 keeps both
        // journals empty until a test moves the ball.
        volume = box("volume", {0, 0, 0}, {2, 2, 2});
        volume->getComponent<BoxCollider>()->isTrigger = true;
        volume->addComponent<Rigidbody>()->isKinematic = true;
        volume->addComponent<TriggerLog>(&volumeLog);
        moving = ball("ball", {-5, 0, 0}, 0.25f);
        body = moving->addComponent<Rigidbody>();
        body->useGravity = false;
        moving->addComponent<TriggerLog>(&ballLog);
    }

    GameObject* volume = nullptr;
    GameObject* moving = nullptr;
    Rigidbody* body = nullptr;
    std::vector<std::string> volumeLog;
    std::vector<std::string> ballLog;
};

using Journal = std::vector<std::string>;

}  // namespace

TEST_F(TriggerTest, PassingThroughEntersAndLeavesOnceOnBothSides) {
    body->velocity = {5, 0, 0};
    // 5 units per second for one second carries the ball from -5 to 0; the next 50 steps take it
    // to 5.
    steps(50);  // at the centre
    EXPECT_EQ(volumeLog, Journal{"enter:ball"});
    EXPECT_EQ(ballLog, Journal{"enter:volume"});
    EXPECT_NEAR(body->velocity.x, 5.0f, 1e-5f) << "a trigger does not push";
    steps(50);  // well past
    EXPECT_EQ(volumeLog, (Journal{"enter:ball", "exit:ball"}));
    EXPECT_EQ(ballLog, (Journal{"enter:volume", "exit:volume"}));
}

TEST_F(TriggerTest, ObjectsLeaveWhenDeactivatedDisabledOrDestroyed) {
    moving->transform()->setPosition({0, 0, 0});
    steps(1);
    ASSERT_EQ(volumeLog, Journal{"enter:ball"});

    moving->setActive(false);
    EXPECT_EQ(volumeLog, (Journal{"enter:ball", "exit:ball"})) << "at once, while the ball still exists";
    steps(3);
    moving->setActive(true);
    // Reactivating reports nothing by itself; the overlap is found again by the next step.
    steps(1);
    EXPECT_EQ(volumeLog.back(), "enter:ball") << "back in, entered again";

    moving->getComponent<SphereCollider>()->setEnabled(false);
    EXPECT_EQ(volumeLog.back(), "exit:ball");
    moving->getComponent<SphereCollider>()->setEnabled(true);
    steps(1);
    EXPECT_EQ(volumeLog.back(), "enter:ball");

    ballLog.clear();
    volumeLog.clear();
    world.destroy(moving);
    // destroy() takes effect during the tick. A tick of 0.001 s is far shorter than a physics
    // step, so the exit comes from the removal itself.
    world.tick(0.001f);
    EXPECT_EQ(volumeLog, Journal{"exit:ball"});
    EXPECT_TRUE(ballLog.empty()) << "a destroyed object hears nothing";
    steps(5);
    // The later steps must not report the same exit a second time.
    EXPECT_EQ(volumeLog.size(), 1u);
}

TEST_F(TriggerTest, DestroyingTheVolumeFromItsOwnCallbackIsSafe) {
    class DestroyOnEnter : public Component {
    public:
        void onTriggerEnter(Collider*) override { world()->destroyImmediate(gameObject()); }
    };
    // Added after TriggerLog, so the enter is written down before this component destroys the
    // object they share.
    volume->addComponent<DestroyOnEnter>();
    moving->transform()->setPosition({0, 0, 0});
    steps(3);
    EXPECT_EQ(volumeLog, Journal{"enter:ball"});
    EXPECT_TRUE(ballLog.empty()) << "the ball never heard the enter, so it is owed no exit";
    EXPECT_EQ(world.findIncludingInactive("volume"), nullptr);
}
