/*
 * Tests the core services next to the object model: events, log capture, random numbers, input
 * edges, the clock and the world's lookups. Log, Random, Input and Time keep one state for the
 * whole program, so tests that change it seed or reset it first and put the switches they touch
 * back. The World tests each own a world and check which objects a lookup gives after they are
 * disabled, moved or destroyed.
 */
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

TEST(EventTest, SubscribeUnsubscribeAndRemovalWhileFiring) {
    Event<int> e;
    int sum = 0;
    int second = -1;
    // Captures second by reference, because that id is only known after the next subscription.
    e.subscribe([&](int v) {
        sum += v;
        e.unsubscribe(second);
    });
    second = e.subscribe([&](int v) { sum += 100 * v; });
    e.invoke(1);
    EXPECT_EQ(sum, 1) << "a handler removed during the call is not called";
    // Adds 2 to the earlier 1. The first handler unsubscribes the same id again, which must do
    // nothing.
    e.invoke(2);
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(e.count(), 1);
}

TEST(LogTest, SwitchSilencesOutputButCapturesStillSeeLines) {
    Log::Capture capture;
    Log::setEnabled(false);
    Log::info("quiet");
    Log::warning("w");
    Log::error("e");
    // The switch is global, so it goes back on for later tests.
    Log::setEnabled(true);
    EXPECT_EQ(capture.entries().size(), 3u);
    EXPECT_EQ(capture.count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.contains("quiet"));
}

TEST(RandomTest, SeededRunsRepeatAndRangesAreClosed) {
    Random::seed(7);
    const float a = Random::range(0, 1);
    Random::seed(7);
    EXPECT_EQ(Random::range(0, 1), a);
    // Equal bounds must give that very value.
    EXPECT_EQ(Random::range(3, 3), 3.0f);
    for (int i = 0; i < 1000; ++i) {
        const float v = Random::range(-2, 2);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 2.0f);
    }
    EXPECT_EQ(Random::rangeInt(4, 4), 4);
}

TEST(InputTest, EdgesLastOneFrame) {
    Input::reset();
    Input::beginFrame();
    Input::feedPointerButton({10, 20}, true);
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_TRUE(Input::pointerHeld());
    // A new frame clears the down edge, while the held state lasts until the release is fed in.
    Input::beginFrame();
    EXPECT_FALSE(Input::pointerDown());
    EXPECT_TRUE(Input::pointerHeld());
    Input::feedPointerButton({11, 21}, false);
    EXPECT_TRUE(Input::pointerUp());
    // A button event carries its position too, so no separate move is needed.
    EXPECT_EQ(Input::pointerPosition(), Vec2(11, 21));
    Input::feedKey(keyFromName("space"), true);
    EXPECT_TRUE(Input::keyDown(Key::Space));
    EXPECT_EQ(keyFromName("q"), Key::Q);
    EXPECT_EQ(keyFromName("nonsense"), Key::Unknown);
    Input::reset();
}

TEST(TimeTest, ScaledUnscaledAndVirtualRealTime) {
    Time::reset();
    Time::useVirtualClock(true);
    Time::setTimeScale(0.5f);
    // Scale 0.5 halves the frame for game time, 0.05 s, while unscaled and real time both advance
    // by 0.1 s.
    Time::beginFrame(0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 0.1f);
    Time::beginFrame(5.0f);  // a hitch: frame time is capped, real time is not
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), Time::maximumDeltaTime());
    // 0.1 + 5.0: the cap applies to the frame's delta and not to real time.
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 5.1f);
    {
        // While this object lives, deltaTime() is a quarter of the frame's; its destructor
        // restores the old value.
        const Time::SubStep quarter(Time::deltaTime() / 4.0f);
        EXPECT_FLOAT_EQ(Time::deltaTime(), Time::maximumDeltaTime() * 0.5f / 4.0f);
        // A fixed step nested in a sub-step overrides it until endFixedStep().
        Time::beginFixedStep();
        EXPECT_FLOAT_EQ(Time::deltaTime(), Time::fixedDeltaTime()) << "a fixed step keeps its own time";
        Time::endFixedStep();
    }
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::maximumDeltaTime() * 0.5f) << "the frame's time is back";
    Time::reset();
}

TEST(WorldTest, DestroyWithDelayAndFindByName) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    GameObject* g = world.createObject("target");
    world.destroy(g, 0.1f);
    world.tick(0.05f);
    EXPECT_EQ(world.find("target"), g);
    // 0.11 s in all, past the delay of 0.1 s; at 0.05 s the object was still there.
    world.tick(0.06f);
    EXPECT_EQ(world.find("target"), nullptr);
    GameObject* hidden = world.createObject("hidden");
    hidden->setActive(false);
    EXPECT_EQ(world.find("hidden"), nullptr);
    EXPECT_EQ(world.findIncludingInactive("hidden"), hidden);
}

namespace {

// Has no relation to Component. It shows that a lookup also works for an interface that some
// components happen to implement.
struct Tag {
    virtual ~Tag() = default;
};
struct Plain : Component {};
struct Tagged : Component, Tag {};
// Found both as itself and through the base it inherits from Tagged.
struct TaggedMore : Tagged {};

}  // namespace

// The lists behind findObjectsOfType are filled on the first lookup and then kept up to date; a
// lookup must give what a scan of every component would, in creation order.
TEST(WorldTest, FindObjectsOfTypeFollowsComponentsAddedDisabledAndDestroyed) {
    World world;
    GameObject* a = world.createObject("a");
    auto* first = a->addComponent<Tagged>();
    a->addComponent<Plain>();
    EXPECT_EQ(world.findObjectsOfType<Tag>(), (std::vector<Tag*>{first}));

    GameObject* b = world.createObject("b");
    auto* second = b->addComponent<TaggedMore>();
    // Sits on the older object but was added last, so it must be listed last: the order follows
    // the components and not their objects.
    auto* third = a->addComponent<Tagged>();
    EXPECT_EQ(world.findObjectsOfType<Tag>(), (std::vector<Tag*>{first, second, third})) << "creation order";
    EXPECT_EQ(world.findObjectsOfType<TaggedMore>(), (std::vector<TaggedMore*>{second}));
    EXPECT_EQ(world.findObjectOfType<Tag>(), first);

    // Two ways to drop out of the normal lookup: the component is disabled, or its object is
    // inactive.
    first->setEnabled(false);
    b->setActive(false);
    EXPECT_EQ(world.findObjectsOfType<Tag>(), (std::vector<Tag*>{third}));
    EXPECT_EQ(world.findObjectsOfType<Tag>(true).size(), 3u) << "inactive ones when asked";

    world.destroyImmediate(third);
    EXPECT_TRUE(world.findObjectsOfType<Tag>().empty()) << "gone at once, before the end of the frame";
    // Unlike destroyImmediate(), this needs the tick below before second leaves the lists.
    world.destroy(b);
    world.tick(0.016f);
    // The disabled first is all that is left, and it shows up only because inactive ones are asked
    // for.
    EXPECT_EQ(world.findObjectsOfType<Tag>(true), (std::vector<Tag*>{first}));
    EXPECT_EQ(world.findObjectOfType<TaggedMore>(true), nullptr);
}

TEST(WorldTest, ActiveInHierarchyFollowsParentsFlagsAndDestruction) {
    World world;
    GameObject* root = world.createObject("root");
    GameObject* mid = world.createObject("mid", root->transform());
    GameObject* leaf = world.createObject("leaf", mid->transform());
    GameObject* other = world.createObject("other");
    auto* c = leaf->addComponent<Plain>();

    root->setActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    EXPECT_FALSE(c->isActiveAndEnabled());
    mid->setActive(false);
    // Each object keeps its own flag, so switching root on again does not undo mid's.
    root->setActive(true);
    EXPECT_FALSE(leaf->activeInHierarchy()) << "its parent is still off";
    // The active state must be worked out anew when the parent changes, not only when a flag does.
    leaf->transform()->setParent(other->transform(), false);
    EXPECT_TRUE(leaf->activeInHierarchy()) << "moved out from under the inactive parent";
    other->setActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    leaf->transform()->setParent(nullptr, false);
    EXPECT_TRUE(leaf->activeInHierarchy());
    // The component's state follows its object's without its own enabled flag being touched.
    EXPECT_TRUE(c->isActiveAndEnabled());

    leaf->transform()->setParent(root->transform(), false);
    // Takes leaf along, which has just been moved back under root; other was never below it.
    world.destroyImmediate(root);
    EXPECT_FALSE(leaf->alive());
    EXPECT_TRUE(other->alive());
}
