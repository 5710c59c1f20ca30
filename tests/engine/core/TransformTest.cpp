/*
 * Tests transforms placed in a hierarchy: converting between local and world space, changing
 * parents, aiming, and looking up children by path. Each test builds a few objects in a fresh
 * world and compares positions and directions with values worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

namespace {

// The tolerance absorbs the float error left by sines, cosines and inverse transforms.
void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

TEST(TransformTest, LocalAndWorldConversionsAgree) {
    World world;
    Transform* parent = world.createObject("p")->transform();
    parent->setPosition({1, 2, 3});
    parent->setRotation(eulerDegrees({0, 90, 0}));
    parent->setLocalScale({2, 2, 2});
    Transform* child = world.createObject("c", parent)->transform();
    child->setLocalPosition({0, 0, 1});

    expectNear(child->position(), {3, 2, 3});  // +Z turned 90 degrees about Y is +X, scaled by 2
    expectNear(parent->inverseTransformPoint(child->position()), {0, 0, 1});
    // Directions are only rotated, vectors are rotated and scaled, and points are moved as well:
    // the same (0, 0, 1) gives length 1 here and 2 on the next line.
    expectNear(parent->transformDirection({0, 0, 1}), {1, 0, 0});
    expectNear(parent->transformVector({0, 0, 1}), {2, 0, 0});
    expectNear(parent->inverseTransformDirection({1, 0, 0}), {0, 0, 1});
    expectNear(child->forward(), {1, 0, 0});
}

TEST(TransformTest, ReparentingKeepsWorldPoseOrLocalValues) {
    World world;
    Transform* a = world.createObject("a")->transform();
    a->setPosition({5, 0, 0});
    Transform* b = world.createObject("b")->transform();
    b->setPosition({1, 1, 1});
    // With true the world position is kept and the local one is recomputed: 1 - 5 = -4 in x.
    b->setParent(a, true);
    expectNear(b->position(), {1, 1, 1});
    expectNear(b->localPosition(), {-4, 1, 1});
    // With false the local values stay as they are and are read in the new space, so (-4, 1, 1)
    // becomes the world position.
    b->setParent(nullptr, false);
    expectNear(b->position(), {-4, 1, 1});
    a->setParent(b);
    b->setParent(a);  // would be a cycle: refused
    EXPECT_EQ(b->parent(), nullptr);
}

TEST(TransformTest, LookAtPointsForwardAtTheTarget) {
    World world;
    Transform* t = world.createObject("t")->transform();
    t->setPosition({0, 0, -5});
    t->lookAt({0, 0, 0});
    expectNear(t->forward(), {0, 0, 1});
    t->lookAt({0, 10, -5});  // straight up: parallel to the up vector, must not be NaN
    EXPECT_FALSE(std::isnan(t->forward().x));
    expectNear(t->forward(), {0, 1, 0});
}

TEST(TransformTest, FindsChildrenByPath) {
    World world;
    Transform* root = world.createObject("root")->transform();
    Transform* a = world.createObject("a", root)->transform();
    Transform* b = world.createObject("b", a)->transform();
    EXPECT_EQ(root->find("a/b"), b);
    // A path starts at the direct children; a grandchild is not found by its bare name.
    EXPECT_EQ(root->find("b"), nullptr);
    EXPECT_EQ(b->root(), root);
    EXPECT_EQ(b->siblingIndex(), 0);
}
