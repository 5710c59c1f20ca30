/*
 * Covers Handy's static helpers for lists, random numbers, object trees and delayed calls. The
 * list tests need no world, while the others build small object trees. Only the delay test needs
 * the clock, so it resets the shared time and steps frames itself.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/foundation/Handy.h"

using namespace engine;
using Tessarin::Handy;

namespace {

// An empty component that gives the tree search a type to look for and DoAfter something to run
// on.
class Tag : public Component {};

}  // namespace

TEST(HandyTest, ListHelpers) {
    Log::Capture capture;
    const std::vector<int> list{1, 2, 3};
    EXPECT_EQ(Handy::SafeIndex(list, -1), 0);
    EXPECT_EQ(Handy::SafeIndex(list, 3), 0);
    EXPECT_EQ(Handy::SafeIndex(list, 2), 3);
    EXPECT_EQ(capture.countContaining("Index out of bounds! Default is returned"), 2);

    std::vector<std::string> names{"a", "b", "c"};
    Handy::Resize(&names, 5);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "", ""}));
    Handy::Resize(&names, 1);
    EXPECT_EQ(names, (std::vector<std::string>{"a"}));
    Handy::Resize<std::string>(nullptr, 3);  // an absent list stays absent

    for (int i = 0; i < 100; ++i) {
        // The second argument is a fraction of the first: 10 plus or minus 20% gives 8 to 12.
        const float v = Handy::Deviate(10, 0.2f);
        ASSERT_GE(v, 8.0f);
        ASSERT_LE(v, 12.0f);
    }
}

TEST(HandyTest, ShuffleIsUniformOverPermutations) {
    Random::seed(3);
    std::map<std::vector<int>, int> seen;
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v{1, 2, 3};
        Handy::Shuffle(v);
        ++seen[v];
    }
    ASSERT_EQ(seen.size(), 6u);
    // Each of the 6 orders expects 6000 / 6 = 1000 hits with a standard deviation near 29, so 150
    // is about five of them. A biased swap scheme would miss by more.
    for (const auto& [perm, count] : seen) EXPECT_NEAR(count, 1000, 150);
    std::vector<int> empty;
    Handy::Shuffle(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(HandyTest, GetAllOfTypeIsDepthFirstPreOrderAndSetLayerReachesInactiveChildren) {
    World world;
    GameObject* root = world.createObject("root");
    GameObject* a = world.createObject("A", root->transform());
    GameObject* a1 = world.createObject("A1", a->transform());
    GameObject* b = world.createObject("B", root->transform());
    for (GameObject* g : {root, a, a1, b}) g->addComponent<Tag>();
    // The result is a reference, not a vector of its own, so it is read in full before the next
    // call for the same type.
    auto& found = Handy::GetAllOfType<Tag>(root->transform(), true);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0]->gameObject(), root);
    EXPECT_EQ(found[1]->gameObject(), a);
    EXPECT_EQ(found[2]->gameObject(), a1);
    EXPECT_EQ(found[3]->gameObject(), b);
    // With false the root's own component is left out, so 4 becomes 3.
    EXPECT_EQ(Handy::GetAllOfType<Tag>(root->transform(), false).size(), 3u);

    a1->setActive(false);
    Handy::SetLayer(root, "PaintLayer2", true);
    // A1 is a grandchild and inactive, yet the recursive call by name reaches it.
    EXPECT_EQ(a1->layer(), 9);
    Handy::SetLayer(b, 8, false);
    EXPECT_EQ(b->layer(), 8);
}

TEST(HandyTest, DoAfterWaitsForTheConditionThenTheDelay) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    auto* c = world.createObject("c")->addComponent<Tag>();
    int waitFrames = 10;
    int ranAtFrame = -1;
    // The condition means keep waiting: it is true ten times, then false. The delay starts only
    // then, and 0.05 / 0.02 = 2.5 rounds up to 3 frames.
    Handy::DoAfter(c, [&] { ranAtFrame = Time::frameCount(); }, 0.05f, [&] { return waitFrames-- > 0; });
    for (int i = 0; i < 20; ++i) world.tick(0.02f);
    EXPECT_EQ(ranAtFrame, 13) << "10 frames waiting, then 0.05 s at 0.02 s a frame";

    GameObject* hidden = world.createObject("hidden");
    hidden->setActive(false);
    bool ran = false;
    // With no delay and no condition the action would be due at once, but an inactive object does
    // not run it.
    Handy::DoAfter(hidden->addComponent<Tag>(), [&] { ran = true; }, 0, nullptr);
    world.tick(0.02f);
    EXPECT_FALSE(ran);
}
