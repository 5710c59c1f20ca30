/*
 * Builds a small cream mesh with drip points by hand and ticks the world at 60 frames per second
 * to watch vertices sag. Each test passes vertices, normals and a point layout to build, which
 * wires up the morphing mesh and the controller and then fills the morph's working arrays
 * directly. On the first tick the controller shares the vertices out among the points, and later
 * ticks lower those that qualify. Results are read from the morph's arrays, from the points, and
 * from the shared mesh that is displayed.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Mesh.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/MorfMesh.h"
#include "game/decoration/DrippiesController.h"
#include "game/decoration/DrippingPoint.h"

using namespace engine;

namespace {

constexpr float DT = 1.0f / 60.0f;
const Vec3 SIDEWAYS{1, 0, 0}, UP{0, 1, 0}, DOWN{0, -1, 0};

// Describes one drip point for build; position is local to the cake, which stands at the origin.
// Inactive and disabled are kept apart because a point can be switched off through its object or
// through its component.
struct DripPoint {
    Vec3 position;
    float range = 0.5f;  // the marker is twice as wide
    float speed = 1.0f;
    bool active = true;
    bool enabled = true;
};

// A cake layer at the origin whose cream surface has finished smoothing, drip points under it and the
// drop-from level at height 1.
struct DripTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
    }

    // Expects one normal per vertex. The points vector follows the order of layout, switched-off
    // entries included, so points[i] belongs to layout[i] even when the controller does not
    // register it.
    void build(const std::vector<Vec3>& verts, const std::vector<Vec3>& norms, const std::vector<DripPoint>& layout) {
        mesh = std::make_shared<Mesh>();
        mesh->vertices = verts;
        mesh->normals = norms;
        GameObject* dropFrom = world.createObject("dropFrom");
        dropFrom->transform()->setPosition({0, 1, 0});

        world.beginConstruction();
        GameObject* cake = world.createObject("cake");
        cake->addComponent<MeshRenderer>()->mesh = mesh;
        morf = cake->addComponent<MorfMesh>();
        controller = cake->addComponent<DrippiesController>();
        controller->dropFromPosTR = dropFrom->transform();
        for (size_t i = 0; i < layout.size(); ++i) {
            GameObject* child = world.createObject("drip" + std::to_string(i), cake->transform());
            child->transform()->setLocalPosition(layout[i].position);
            GameObject* marker = world.createObject("marker", child->transform());
            // The range reaches the point only as the width of its marker: a range of 0.5 gives an
            // x scale of 1.
            marker->transform()->setLocalScale({layout[i].range * 2.0f, 0.1f, 0.1f});
            auto* point = child->addComponent<DrippingPoint>();
            point->speed = layout[i].speed;
            point->visualMesh = marker->addComponent<MeshRenderer>();
            point->setEnabled(layout[i].enabled);
            child->setActive(layout[i].active);
            points.push_back(point);
        }
        world.endConstruction();

        // The working arrays as a started smoothing phase leaves them.
        morf->mesh = mesh;
        morf->vertices = verts;
        morf->normals = norms;
        // One completion value per vertex, where 1 means that smoothing is done. A test can lower
        // a single value to hold that vertex back.
        morf->vxMovementCompletion = {std::vector<float>(verts.size(), 1.0f)};
    }

    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(DT);
    }

    World world;
    std::shared_ptr<Mesh> mesh;
    MorfMesh* morf = nullptr;
    DrippiesController* controller = nullptr;
    std::vector<DrippingPoint*> points;
};

}  // namespace

TEST_F(DripTest, WithoutActiveDripChildrenNothingIsRegisteredOrMoved) {
    const std::vector<Vec3> verts = {{0, 0.2f, 0}, {0.1f, 0.2f, 0}};
    build(verts, {SIDEWAYS, SIDEWAYS}, {{.position = {0, 0.5f, 0}, .active = false},
                                        {.position = {0, 0.5f, 0}, .enabled = false}});
    run(30);
    EXPECT_TRUE(controller->points.empty());
    EXPECT_TRUE(points[0]->registeredVertexArray.empty());
    EXPECT_TRUE(points[1]->registeredVertexArray.empty());
    EXPECT_EQ(morf->vertices, verts);
    EXPECT_FALSE(points[1]->visualMesh->enabled()) << "markers are hidden at run time";
}

TEST_F(DripTest, EachVertexGoesToTheHorizontallyNearestPointEarlierOnTies) {
    const std::vector<Vec3> verts = {
        {0, 0, 0},      // equally far from both: the first point
        {0.5f, 0, 0},   // second
        {-0.2f, 0, 0},  // first
        {0, -5, 0},     // height does not count: a tie again
        {3, 0, 0.1f},   // far outside every range, still registered
    };
    build(verts, std::vector<Vec3>(verts.size(), SIDEWAYS), {{.position = {-1, 0.5f, 0}}, {.position = {1, 0.8f, 0}}});
    Log::Capture log;
    run(1);
    ASSERT_EQ(controller->points.size(), 2u);
    EXPECT_EQ(points[0]->registeredVertexArray, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(points[1]->registeredVertexArray, (std::vector<int>{1, 4}));
    EXPECT_TRUE(log.contains("drip0 3"));
    EXPECT_TRUE(log.contains("drip1 2"));
    // The sag depth is the drop-from height less the point's height: 1 - 0.5 = 0.5 for the first,
    // 1 - 0.8 = 0.2 for the second.
    EXPECT_FLOAT_EQ(points[0]->target_H, 0.5f);
    EXPECT_FLOAT_EQ(points[1]->target_H, 0.2f);
    // At speed 1 the sag time is twice the depth: 2 * 0.2 = 0.4.
    EXPECT_FLOAT_EQ(points[1]->target_T, 0.4f);
}

TEST_F(DripTest, OnlySettledNonUpwardVerticesInRangeSag) {
    const std::vector<Vec3> verts = {
        {0, 0.2f, 0},          // 0: side wall right under the point
        {0.05f, 0.2f, 0},      // 1: top face
        {0.6f, 0.2f, 0},       // 2: beyond the range of 0.5
        {0, 0.5f, 0.0005f},    // 3: closer than STOP_HEIGHT to the point
        {0, 0.1f, 0},          // 4: underside
        {0.49f, 0.2f, 0},      // 5: near the edge of the range
        {0.02f, 0.2f, 0},      // 6: still being smoothed
    };
    const std::vector<Vec3> norms = {SIDEWAYS, UP, SIDEWAYS, SIDEWAYS, DOWN, SIDEWAYS, SIDEWAYS};
    build(verts, norms, {{.position = {0, 0.5f, 0}}});
    // Just below 1 already counts as unfinished, so this vertex has to stay put for the first 30
    // frames while vertex 0 is sinking.
    morf->vxMovementCompletion[0][6] = 0.99f;
    run(30);
    EXPECT_EQ(morf->vertices[6], verts[6]);
    morf->vxMovementCompletion[0][6] = 1.0f;
    // The completion value was written straight into the array, so the version is raised by hand
    // to announce the change.
    ++morf->completionVersion;
    // Two seconds, twice the sag time of 1 s for a depth of 0.5, so vertices that started earlier
    // have finished.
    run(120);

    // Positive when the vertex has moved down from its starting height.
    auto sunk = [&](int v) { return verts[v].y - morf->vertices[v].y; };
    EXPECT_NEAR(sunk(0), 0.5f, 0.02f);
    EXPECT_NEAR(sunk(4), 0.5f, 0.02f);
    EXPECT_EQ(morf->vertices[1], verts[1]);
    EXPECT_EQ(morf->vertices[2], verts[2]);
    EXPECT_EQ(morf->vertices[3], verts[3]);
    EXPECT_GT(sunk(5), 0.05f);
    EXPECT_LT(sunk(5), sunk(0) - 0.05f) << "less sag away from the point";
    EXPECT_GT(sunk(6), 0.3f) << "starts once its smoothing is done";
    EXPECT_FLOAT_EQ(morf->normals[4].y, 0.0f) << "a finished drip's normal lies flat";
    EXPECT_EQ(morf->normals[1], UP);
    EXPECT_EQ(mesh->vertices, morf->vertices) << "the displayed mesh shows the sag";
    EXPECT_EQ(mesh->normals, morf->normals);
}

TEST_F(DripTest, RightUnderThePointItSinksTheSagDepthInTheSagTime) {
    build({{0, 0.2f, 0}}, {SIDEWAYS}, {{.position = {0, 0.5f, 0}, .speed = 1.0f}});
    run(1);
    EXPECT_FLOAT_EQ(points[0]->target_T, 1.0f);
    std::vector<float> heights;
    // Frame 1 ran before the loop, so heights[i] is the state after frame i + 2. Entries 56 and 57
    // are frames 58 and 59, just inside the one second of sagging; entry 61 is frame 63, just past
    // it.
    for (int i = 0; i < 90; ++i) {
        run(1);
        heights.push_back(morf->vertices[0].y);
    }
    // Moving through the first second, still from there on.
    EXPECT_LT(heights[57], heights[56] - 1e-4f);
    EXPECT_NEAR(heights[61], heights[89], 1e-5f);
    EXPECT_NEAR(0.2f - heights[89], 0.5f, 0.02f);
    // Settled: the mesh is no longer rewritten (and so not sent to the GPU again).
    const unsigned positions = mesh->version(MeshPositions), normals = mesh->version(MeshNormals);
    run(30);
    EXPECT_EQ(mesh->version(MeshPositions), positions);
    EXPECT_EQ(mesh->version(MeshNormals), normals);
}
