/*
 * Pins down when a World calls component hooks: awake, enable, start, fixed step, update, late
 * update, disable and destroy. Components write each call into a shared journal, and the tests
 * drive the world with tick() and compare the journal's exact order. Time runs on a virtual clock,
 * so the argument of tick() alone decides how much game time passes. Many tests clear the journal
 * between steps, so a comparison covers just the calls since the last clear.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "Recorder.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;
using Journal = std::vector<std::string>;

namespace {

struct LifecycleTest : ::testing::Test {
    void SetUp() override {
        // Time is reached through static calls and outlives each test, so a clock or time scale
        // left by one test must not leak into the next.
        Time::reset();
        Time::useVirtualClock(true);
    }
    Journal journal;  // outlives the world, whose teardown still reports
    World world;
};

// Updates and late updates into the journal; on its first update it may make a component or destroy one.
class Busy : public Component {
public:
    Busy(Journal* journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
    std::function<void()> onFirstUpdate;

protected:
    void update() override {
        journal_->push_back(tag_ + ":update");
        // The callback is moved out of the member before it runs. It therefore fires once, and the
        // function object lives on the stack while it changes the world.
        if (auto f = std::exchange(onFirstUpdate, nullptr)) f();
    }
    void lateUpdate() override { journal_->push_back(tag_ + ":late"); }

private:
    Journal* journal_;
    std::string tag_;
};

}  // namespace

// The frame calls only the hooks a component has, in creation order; one made during the updates waits
// for the next frame, one destroyed during them is called no more.
TEST_F(LifecycleTest, FrameHooksRunInCreationOrderAndSkipWhatIsMadeOrDestroyedMeanwhile) {
    GameObject* g = world.createObject("a");
    auto* first = g->addComponent<Busy>(&journal, "1");
    g->addComponent<Recorder>(&journal, "r");
    Busy* second = g->addComponent<Busy>(&journal, "2");
    auto* third = world.createObject("b")->addComponent<Busy>(&journal, "3");
    // Runs while 1 updates, before 3 has had its turn, so 3 never writes a line.
    first->onFirstUpdate = [&] { world.destroyImmediate(third); };
    second->onFirstUpdate = [&] { g->addComponent<Busy>(&journal, "4"); };
    world.tick(0.0f);
    // r's awake and enable were written as it was added, its start at the top of the tick. No time
    // passes in this tick, so there is no fixed step. Recorder writes nothing for late update, so
    // only 1 and 2 appear there.
    EXPECT_EQ(journal, (Journal{"r:awake", "r:enable", "r:start", "1:update", "r:update", "2:update", "1:late", "2:late"}))
        << "4 waits for its start; 3 goes at once";
    journal.clear();
    world.tick(0.0f);
    EXPECT_EQ(journal, (Journal{"1:update", "r:update", "2:update", "4:update", "1:late", "2:late", "4:late"}));

    // Switched off, a component is passed over; switched on again, it takes its place in creation order.
    first->setEnabled(false);
    journal.clear();
    world.tick(0.0f);
    EXPECT_EQ(journal, (Journal{"r:update", "2:update", "4:update", "2:late", "4:late"}));
    first->setEnabled(true);
    journal.clear();
    world.tick(0.0f);
    EXPECT_EQ(journal, (Journal{"1:update", "r:update", "2:update", "4:update", "1:late", "2:late", "4:late"}));
}

TEST_F(LifecycleTest, CallsHooksInEngineOrder) {
    GameObject* g = world.createObject("a");
    g->addComponent<Recorder>(&journal);
    EXPECT_EQ(journal, (Journal{"awake", "enable"}));
    world.tick(0.02f);
    // A tick of 0.02 is exactly one fixed step, which comes after start and before update.
    EXPECT_EQ(journal, (Journal{"awake", "enable", "start", "fixed", "update"}));
    journal.clear();
    g->setActive(false);
    g->setActive(true);
    // Both calls take effect at once, without a tick, and switching back on repeats neither awake
    // nor start.
    EXPECT_EQ(journal, (Journal{"disable", "enable"}));
    journal.clear();
    world.destroy(g);
    EXPECT_TRUE(journal.empty()) << "destroy waits for the end of the frame";
    world.tick(0.0f);
    // The object marked for destruction still gets its update in this frame; disable and destroy
    // follow after it.
    EXPECT_EQ(journal, (Journal{"update", "disable", "destroy"}));
}

TEST_F(LifecycleTest, ConstructionAwakesEverythingAfterAllExist) {
    // Holds back awake and enable until endConstruction(), so a component can find objects made
    // after it.
    world.beginConstruction();
    GameObject* parent = world.createObject("p");
    parent->addComponent<Recorder>(&journal, "p");
    GameObject* child = world.createObject("c", parent->transform());
    child->addComponent<Recorder>(&journal, "c");
    EXPECT_TRUE(journal.empty());
    world.endConstruction();
    // The parent's component gets both awake and enable before the child's gets either; the hooks
    // aren't run in two passes.
    EXPECT_EQ(journal, (Journal{"p:awake", "p:enable", "c:awake", "c:enable"}));
}

TEST_F(LifecycleTest, InactiveObjectsWaitForActivationAndDisabledComponentsSkipEnable) {
    GameObject* g = world.createObject("a");
    g->setActive(false);
    auto* r = g->addComponent<Recorder>(&journal);
    world.tick(0.01f);
    EXPECT_TRUE(journal.empty());
    // Switched off while the object is still inactive, so activation finds a disabled component:
    // it is awoken but not enabled.
    r->setEnabled(false);
    g->setActive(true);
    EXPECT_EQ(journal, (Journal{"awake"}));
    world.tick(0.01f);
    EXPECT_EQ(journal, (Journal{"awake"})) << "no start before the first enable";
    r->setEnabled(true);
    world.tick(0.01f);
    // The late enable is followed by start and update in the next tick, and awake isn't repeated.
    EXPECT_EQ(journal, (Journal{"awake", "enable", "start", "update"}));
}

TEST_F(LifecycleTest, ChildrenFollowParentActivityAndDestruction) {
    GameObject* parent = world.createObject("p");
    GameObject* child = world.createObject("c", parent->transform());
    child->addComponent<Recorder>(&journal);
    journal.clear();
    parent->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own flag stays true; only the effective state follows the parent.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(journal, (Journal{"disable"}));
    journal.clear();
    Ref<GameObject> childRef(child);
    world.destroyImmediate(parent);
    // No second disable, because the child was already switched off through its parent.
    EXPECT_EQ(journal, (Journal{"destroy"}));
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(childRef.expired());
}

TEST_F(LifecycleTest, WeakHandlesReadNullAfterDestruction) {
    GameObject* g = world.createObject("a");
    auto* r = g->addComponent<Recorder>(&journal);
    Ref<Recorder> ref(r);
    Ref<GameObject> objRef(g);
    EXPECT_EQ(ref.get(), r);
    // Destroys only the component; its object stays, as objRef shows below.
    world.destroy(r);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    world.tick(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(objRef);
    EXPECT_EQ(g->getComponent<Recorder>(), nullptr);
    EXPECT_FALSE(Ref<Recorder>());
    // A handle that was never set is null but not expired, which tells it apart from one whose
    // target is gone.
    EXPECT_FALSE(Ref<Recorder>().expired());
}

TEST_F(LifecycleTest, FixedStepRunsEveryFiftiethOfASecondOfGameTime) {
    GameObject* g = world.createObject("a");
    g->addComponent<Recorder>(&journal);
    journal.clear();
    auto fixedCount = [&] { return std::count(journal.begin(), journal.end(), "fixed"); };
    // 0.05 / 0.02 leaves half a step over, and the world must carry it into the next tick.
    // Dropping it would give 4 steps after two ticks, not 5.
    world.tick(0.05f);  // 2.5 steps
    EXPECT_EQ(fixedCount(), 2);
    world.tick(0.05f);  // 5 steps in all
    EXPECT_EQ(fixedCount(), 5);
    Time::setTimeScale(0);
    world.tick(0.05f);
    EXPECT_EQ(fixedCount(), 5) << "paused game time runs no physics";
    Time::setTimeScale(1);
}

TEST_F(LifecycleTest, ScenesReplaceTheirObjectsButKeepSurvivors) {
    world.registerScene(0, "Splash", [this](World& w) { w.createObject("splashThing")->addComponent<Recorder>(&journal, "s"); });
    world.registerScene(1, "Game", [](World& w) { w.createObject("gameThing"); });
    world.loadSceneNow(0);
    GameObject* keeper = world.createObject("keeper");
    // Exempts the object from the clearing that the scene change does.
    world.dontDestroyOnLoad(keeper);
    world.loadScene(1);
    EXPECT_NE(world.find("splashThing"), nullptr) << "loading waits for the end of the frame";
    world.tick(0.01f);
    EXPECT_EQ(world.find("splashThing"), nullptr);
    EXPECT_NE(world.find("gameThing"), nullptr);
    EXPECT_EQ(world.find("keeper"), keeper);
    EXPECT_EQ(world.activeScene(), 1);
    // The old scene's component got its destroy call, and nothing was written after it.
    EXPECT_EQ(journal.back(), "s:destroy");
}
