/*
 * Tests the static Pool, which hands out copies of a template and parks them for reuse when they
 * are given back. The pool outlives any single test, so the fixture resets it before and after
 * each one. The tests follow objects through being handed out, given back, reused and destroyed
 * from outside.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/foundation/Pool.h"

using namespace engine;
using Tessarin::Pool;
using Tessarin::PooledItem;

namespace {

struct PoolTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        Pool::Reset();
        GameObject* sample = world.createObject("Tile");
        prefab = Template::fromObject(sample);
        // The template does not need its source, so removing the sample leaves no stray "Tile" in
        // the world.
        world.destroyImmediate(sample);
        ASSERT_TRUE(prefab);
    }
    // Runs before the fixture's members are destroyed, so the pool is emptied while the world
    // still exists.
    void TearDown() override { Pool::Reset(); }
    World world;
    std::shared_ptr<Template> prefab;
};

}  // namespace

TEST_F(PoolTest, ReusesTheObjectGivenBackLast) {
    GameObject* a = Pool::Instantiate(prefab, nullptr);
    GameObject* b = Pool::Instantiate(prefab, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(Pool::counting(prefab), 2);
    EXPECT_EQ(a->transform()->parent(), Pool::UnmanagedPooledObjectParent());
    EXPECT_EQ(Pool::UnmanagedPooledObjectParent()->gameObject()->name(), "PoolKeeper");
    Pool::Destroy(a, false);
    Pool::Destroy(b, false);
    EXPECT_FALSE(b->activeSelf());
    // Parked objects come back last in, first out: b was given back after a.
    EXPECT_EQ(Pool::Instantiate(prefab, nullptr), b);
    EXPECT_EQ(b->getComponent<PooledItem>()->useCount, 2);
    // Counts objects created, not those in use, so reuse leaves it at 2.
    EXPECT_EQ(Pool::counting(prefab), 2);
}

TEST_F(PoolTest, DoubleGiveBackWarnsAndUnknownObjectsAreDestroyed) {
    GameObject* a = Pool::Instantiate(prefab, nullptr);
    Pool::Destroy(a, false);
    Log::Capture capture;
    Pool::Destroy(a, false);
    EXPECT_TRUE(capture.contains("Tried to destroy an object twice - Tile"));
    Ref<GameObject> stranger(world.createObject("stranger"));
    Pool::Destroy(stranger.get(), true);
    // Destruction takes effect with the tick, after which the Ref reads as empty.
    world.tick(0.01f);
    EXPECT_FALSE(stranger);
}

TEST_F(PoolTest, DestroyedParkedObjectsAreSkippedAndKeptPoseUnderSameParent) {
    GameObject* parent = world.createObject("grid");
    GameObject* a = Pool::Instantiate(prefab, Vec3(1, 2, 3), Quat(1, 0, 0, 0), parent->transform());
    EXPECT_EQ(a->transform()->position(), Vec3(1, 2, 3));
    Pool::Destroy(a, false);
    // Given back with false, a stayed under the grid, so the new position is ignored. Giving back
    // with true moves it to the keeper instead.
    EXPECT_EQ(Pool::Instantiate(prefab, Vec3(0), Quat(1, 0, 0, 0), parent->transform()), a);
    EXPECT_EQ(a->transform()->position(), Vec3(1, 2, 3)) << "already under the parent: keeps its pose";

    Pool::Destroy(a, true);
    EXPECT_EQ(a->transform()->parent(), Pool::UnmanagedPooledObjectParent());
    world.destroyImmediate(a);
    GameObject* fresh = Pool::Instantiate(prefab, nullptr);
    // Compared with null, not with a, whose memory is gone and whose address could be used again.
    EXPECT_NE(fresh, nullptr);
    // The dead object still counts: a and fresh make 2.
    EXPECT_EQ(Pool::counting(prefab), 2);
}
