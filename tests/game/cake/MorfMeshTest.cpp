/*
 * Exercises a small three-axis array, the target shapes of morph steps, and above all the painting
 * and reshaping of a deformable mesh. Most tests lay out a few vertices through looseMesh, which
 * registers them in grid cells and starts a phase, then call strokes directly and compare colours,
 * positions, completion and progress with values worked out by hand. Stroke rates depend on frame
 * time, so tests that check them call frame() first. The paint channel is a static shared by all
 * strokes, and paint is kept in working arrays that have to agree with the mesh's own colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CakeFixture.h"
#include "engine/core/Log.h"
#include "game/cake/IcingMatch.h"
#include "game/cake/OperationController.h"
#include "game/cake/TriList.h"

using namespace cakefixture;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// A mesh of loose vertices (no triangles needed by the operations) on a deformable mesh component.
struct Loose {
    // A plain pointer to a component that lives on an object of the world, while op is owned here.
    // The phase start receives op as a raw pointer, so a Loose has to stay alive while strokes run
    // on its mesh. Returning it by value moves the unique_ptr and leaves the controller's address
    // unchanged.
    MorfMesh* mesh = nullptr;
    std::unique_ptr<OperationController> op;
};

// Fills the geometry first, then the steps, then the grid, and starts the phase last, so the phase
// start finds all of them in place. Empty colors leaves the mesh without colours, which the phase
// start then has to supply. Empty steps gives a mesh that can be painted but has no shape to move
// toward.
Loose looseMesh(engine::World& world, std::vector<Vec3> vertices, std::vector<Color> colors = {},
                GamePhase phase = GamePhase::AddCream, std::vector<MorfStep> steps = {}) {
    auto m = std::make_shared<engine::Mesh>();
    m->vertices = std::move(vertices);
    m->normals.assign(m->vertices.size(), Vec3(0.0f, 1.0f, 0.0f));
    m->uv.resize(m->vertices.size());
    // Each uv carries the index of its vertex in x, so a test that reads back a band edge can tell
    // which vertex it came from.
    for (size_t i = 0; i < m->uv.size(); ++i) m->uv[i] = Vec2(static_cast<float>(i), 0.0f);
    m->colors = std::move(colors);
    engine::GameObject* g = world.createObject("loose");
    g->addComponent<engine::MeshRenderer>()->mesh = m;
    Loose out;
    out.mesh = g->addComponent<MorfMesh>();
    out.mesh->morfSteps = std::move(steps);
    // The cell size of 0.15 is the unit in which the grid test works out its expected cells.
    out.mesh->RegisterVertices(0.15f);
    out.mesh->isPrimaryMesh = true;
    out.op = std::make_unique<OperationController>(nullptr, nullptr);
    out.mesh->OnPhaseStart(out.op.get(), phase);
    return out;
}

}  // namespace

// Bounds are inclusive on both ends, so x in -1..1, y in 0..2 and z in 3..4 give 3 * 3 * 2 = 18
// cells. With z fastest the flat index is (x + 1) * 6 + y * 2 + (z - 3): (1, 2, 4) lands on 12 + 4
// + 1 = 17, the last cell, and (-1, 0, 4) on 1.
TEST(TriListTest, IndexesXSlowestAndRefusesCoordinatesOutsideTheBox) {
    TriList<int> list(-1, 1, 0, 2, 3, 4);
    EXPECT_EQ(list.length, 3 * 3 * 2);
    list(1, 2, 4) = 7;
    EXPECT_EQ(list[list.length - 1], 7);
    list(-1, 0, 4) = 5;
    EXPECT_EQ(list[1], 5);
    try {
        // x is one past its inclusive upper bound of 1, while y and z are inside.
        list(2, 0, 3);
        FAIL() << "no error outside the box";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "index is out of limit");
    }
}

struct MorfMeshTest : CakeTest {};

TEST_F(MorfMeshTest, GridCellsRoundHalvesToEvenAndListOnlyFilledCellsInXOrder) {
    // The capture has to exist before looseMesh runs, because the list size is logged while the
    // vertices are registered.
    engine::Log::Capture log;
    // In cells of 0.15: 0.375 is 2.5 (cell 2), 0.075 is 0.5 (cell 0), -0.375 is -2.5 (cell -2).
    Loose l = looseMesh(world, {{0.375f, 0.3f, 0.3f}, {0.075f, 0.3f, 0.3f}, {0.6f, 0.3f, 0.3f}, {-0.375f, 0.3f, 0.3f},
                                {0.3f, 0.3f, 0.3f}});
    const std::vector<VertexGroup>& groups = l.mesh->vertexGroupList;
    ASSERT_EQ(groups.size(), 4u);
    // Pairs of x cell and vertex indices. Vertices 0 and 4 share cell 2, since 2.5 rounds to the
    // even 2 and 0.3 / 0.15 is 2; the empty cells -2 to 4 leave between them, such as 1 and 3, get
    // no group.
    const std::vector<std::pair<int, std::vector<int>>> expected{{-2, {3}}, {0, {1}}, {2, {0, 4}}, {4, {2}}};
    for (size_t g = 0; g < expected.size(); ++g) {
        EXPECT_FLOAT_EQ(groups[g].groupPostion.x, static_cast<float>(expected[g].first) * 0.15f);
        EXPECT_FLOAT_EQ(groups[g].groupPostion.y, 2 * 0.15f);
        EXPECT_EQ(groups[g].vertexIndices, expected[g].second);
    }
    EXPECT_TRUE(log.contains("List Size = 4"));
    EXPECT_EQ(l.mesh->vCount, 5.0f);
}

// The reaches are kept as squared distances, so strokes can compare them without a square root:
// 0.0064 is 0.08 squared, and four times that is 0.16 squared. The inner reach shrinks the radius
// by 0.736, which squares to about 0.00347. The wider inner reach comes to about 0.0168.
TEST_F(MorfMeshTest, ReachValuesFollowTheDefaultSettings) {
    Loose l = looseMesh(world, {{0, 0, 0}});
    const OperationController& op = *l.op;
    EXPECT_FLOAT_EQ(op.r_max, 0.0064f);
    EXPECT_NEAR(op.r_min, 0.0064f * 0.736f * 0.736f, 1e-7f);
    EXPECT_NEAR(op.groupCheckDistance, (0.08f + 0.1305f) * (0.08f + 0.1305f), 1e-6f);
    EXPECT_FLOAT_EQ(op.standardHalfPeelWidth, 0.0856f);
    EXPECT_FLOAT_EQ(l.mesh->r2Max, 4 * 0.0064f);
    EXPECT_NEAR(l.mesh->r2Min, 0.0064f + 3 * 0.0064f * 0.736f * 0.736f, 1e-7f);
}

TEST_F(MorfMeshTest, PhaseStartGivesMissingColoursTransparentBlackAndKeepsAuthoredOnes) {
    Loose bare = looseMesh(world, {{0, 0, 0}});
    EXPECT_EQ(bare.mesh->mesh->colors, std::vector<Color>{Color(0.0f)});
    Loose authored = looseMesh(world, {{0, 0, 0}}, {Color(0.2f, 0.3f, 0.4f, 0.5f)});
    EXPECT_EQ(authored.mesh->vcolors, std::vector<Color>{Color(0.2f, 0.3f, 0.4f, 0.5f)});
}

TEST_F(MorfMeshTest, SpherePaintAtTheNozzleSetsTheChannelAndFadesTheOthers) {
    // Gives the stroke a frame time of 1/60, on which the fade factor depends.
    frame();
    Loose l = looseMesh(world, {{0, 0, 0}}, {Color(0.0f, 0.5f, 0.5f, 0.5f)});
    // The vertex lies exactly at the nozzle, so it gets full weight. Red goes straight to 1, and
    // the other channels drop from 0.5 to about 0.4708. The wider paint in vcolors2 started from
    // zero, so there is nothing in it to fade.
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, -1));
    const float decay = 1.0f - 3.5f / 60.0f;  // 0.9417 at 60 frames per second
    EXPECT_EQ(l.mesh->vcolors[0].r, 1.0f);
    EXPECT_NEAR(l.mesh->vcolors[0].g, 0.5f * decay, 1e-6f);
    EXPECT_NEAR(l.mesh->vcolors[0].a, 0.5f * decay, 1e-6f);
    EXPECT_EQ(l.mesh->vcolors2[0], Color(1, 0, 0, 0));
    EXPECT_EQ(l.mesh->mesh->colors[0], l.mesh->vcolors[0]) << "the primary paint is written into the mesh";

    // The next strokes paint G at full weight: R fades by the same factor every frame.
    IcePicker::currentChannelIndex = 1;
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, -1));
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, -1));
    // Red was 1 and went through two green strokes, so it is about 0.9417 * 0.9417 = 0.8867.
    EXPECT_NEAR(l.mesh->vcolors[0].r, decay * decay, 1e-6f);
    EXPECT_EQ(l.mesh->vcolors[0].g, 1.0f);
}

// Strokes write into the mesh only the vertices they paint; the mesh must still show all the paint,
// also after something else rewrote its colours.
TEST_F(MorfMeshTest, TheMeshShowsThePaintStrokeAfterStroke) {
    frame();
    std::vector<Vec3> row;
    // Forty vertices 0.02 apart, from 0 to 0.78. With a primary reach of 0.08 each sphere stroke
    // paints just part of the row, so a stroke that wrote too few vertices into the mesh would
    // show up as a difference.
    for (int i = 0; i < 40; ++i) row.push_back(Vec3(0.02f * static_cast<float>(i), 0, 0));
    Loose l = looseMesh(world, row);
    engine::Mesh& mesh = *l.mesh->mesh;
    const engine::Ray down{Vec3(0.3f, 1, 0), Vec3(0, -1, 0)};
    for (int k = 0; k < 3; ++k) {
        IcePicker::currentChannelIndex = k;
        l.mesh->VertexPaintOperation_Sphere(Vec3(0.1f + 0.2f * static_cast<float>(k), 0, 0), Vec3(1, 0, 0), Vec3(0.0f));
        ASSERT_EQ(mesh.colors, l.mesh->vcolors) << "stroke " << k;
    }
    l.mesh->VertexPaintOperation_Tunnel(down, 2.0f, Vec3(1, 0, 0), Vec3(0.0f));
    ASSERT_EQ(mesh.colors, l.mesh->vcolors) << "tunnel";

    // The nozzle at x = 5 is far from the last vertex at 0.78. The version has to stay equal, not
    // just the colours, because a changed version tells readers of the mesh that its colours are
    // new.
    const unsigned version = mesh.version(engine::MeshColors);
    l.mesh->VertexPaintOperation_Sphere(Vec3(5, 0, 0), Vec3(1, 0, 0), Vec3(0.0f));
    EXPECT_EQ(mesh.version(engine::MeshColors), version) << "a stroke that paints nothing leaves the mesh alone";

    // Stands in for another writer: the mesh turns blue everywhere while vcolors still holds the
    // paint. The next stroke touches vertices near 0.7 alone, so writing just those would leave
    // the rest blue; it has to notice the foreign change and copy the whole array.
    mesh.colors.assign(mesh.colors.size(), Color(0, 0, 1, 0));
    mesh.markChanged(engine::MeshColors);
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.7f, 0, 0), Vec3(1, 0, 0), Vec3(0.0f));
    EXPECT_EQ(mesh.colors, l.mesh->vcolors) << "after another writer";
    // One rise comes from the markChanged call above, so going beyond version + 1 shows that the
    // stroke marked its own write too.
    EXPECT_GT(mesh.version(engine::MeshColors), version + 1);
}

// The match follows the strokes vertex by vertex and always equals a count of every vertex; a
// rewrite that did not say which vertices it changed makes the next read count them all.
TEST_F(MorfMeshTest, TheMatchFollowsEveryStroke) {
    frame();
    std::vector<Vec3> row;
    for (int i = 0; i < 40; ++i) row.push_back(Vec3(0.02f * static_cast<float>(i), 0, 0));
    Loose l = looseMesh(world, row);
    std::vector<Color> targets(row.size());
    // Even vertices want red and odd ones green, and every fifth also wants alpha. This makes some
    // targets that a pure red or green stroke cannot meet.
    for (size_t i = 0; i < targets.size(); ++i) targets[i] = Color(i % 2 == 0, i % 2 == 1, 0, i % 5 == 0);
    l.mesh->match = std::make_shared<IcingMatch>();
    l.mesh->match->setTargets(targets);
    // The reference value: a fresh IcingMatch has no history of strokes, so it has to count every
    // vertex of the current colours.
    const auto counted = [&] {
        IcingMatch fresh;
        fresh.setTargets(targets);
        return fresh.value(l.mesh->vcolors);
    };
    EXPECT_EQ(l.mesh->match->value(l.mesh->vcolors), counted());
    const engine::Ray down{Vec3(0.3f, 1, 0), Vec3(0, -1, 0)};
    for (int k = 0; k < 4; ++k) {
        IcePicker::currentChannelIndex = k % 2;
        l.mesh->VertexPaintOperation_Sphere(Vec3(0.15f * static_cast<float>(k), 0, 0), Vec3(1, 0, 0), Vec3(0.0f));
        ASSERT_EQ(l.mesh->match->value(l.mesh->vcolors), counted()) << "stroke " << k;
    }
    // Guards against a hollow pass, where both values agree simply because nothing matches.
    EXPECT_GT(counted(), 0.0f);
    l.mesh->VertexPaintOperation_Tunnel(down, 2.0f, Vec3(1, 0, 0), Vec3(0.0f));
    EXPECT_EQ(l.mesh->match->value(l.mesh->vcolors), counted()) << "tunnel";

    l.mesh->vcolors.assign(row.size(), Color(1, 0, 0, 0));
    // The assignment above goes around the strokes, so the match cannot know what changed until it
    // is told; without this call it could answer from its earlier count.
    l.mesh->colorsEdited();
    // Of the 20 even vertices that want red, 0, 10, 20 and 30 also want alpha and do not match
    // pure red, which leaves 16 of 40.
    EXPECT_FLOAT_EQ(l.mesh->match->value(l.mesh->vcolors), 16.0f / 40.0f) << "after a rewrite";
}

// Squared distances are 0.00087, 0.0049, 0.01 and 0.0289. The second vertex lies between the
// primary reaches and gets (0.0064 - 0.0049) / (0.0064 - 0.00347), about 0.51. The third is beyond
// 0.0064 but within the wider inner reach of 0.0168, so it has no primary paint and full secondary
// paint.
TEST_F(MorfMeshTest, PaintWeightsFallLinearlyInSquaredDistance) {
    frame();
    const float rMin = std::sqrt(0.0064f * 0.736f * 0.736f);
    // Distances from the nozzle: inside the inner reach, between the reaches, outside the primary
    // reach but inside the secondary one, outside both.
    const std::vector<float> distances{0.5f * rMin, 0.07f, 0.1f, 0.17f};
    std::vector<Vec3> vertices;
    for (float d : distances) vertices.push_back(Vec3(d, 0, 0));
    Loose l = looseMesh(world, vertices);
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(0, 0, 1), Vec3(0, 0, 0));
    const float r1Max = 0.0064f, r1Min = rMin * rMin, r2Max = l.mesh->r2Max, r2Min = l.mesh->r2Min;
    // Full weight up to the inner reach, then a straight line in b, the squared distance, down to
    // 0 at the outer one.
    auto weight = [](float b, float inner, float outer) { return b <= inner ? 1.0f : std::max(0.0f, (outer - b) / (outer - inner)); };
    for (size_t i = 0; i < distances.size(); ++i) {
        const float b = distances[i] * distances[i];
        EXPECT_NEAR(l.mesh->vcolors[i].r, b < r1Max ? weight(b, r1Min, r1Max) : 0.0f, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(l.mesh->vcolors2[i].r, b < r2Max ? weight(b, r2Min, r2Max) : 0.0f, 1e-5f) << "vertex " << i;
    }
    // The third vertex has secondary paint alone, and that does not count as progress.
    EXPECT_EQ(l.op->progress, 2.0f) << "two vertices turned from unpainted to painted";
}

TEST_F(MorfMeshTest, ProgressCountsAVertexOnceWhateverPaintsItLater) {
    frame();
    // The second vertex is 0.2 away, outside the 0.08 reach, so strokes at the origin leave it
    // unpainted for the last part of the test.
    Loose l = looseMesh(world, {{0, 0, 0}, {0.2f, 0, 0}}, {Color(0.0f), Color(0.0f)});
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, -1));
    EXPECT_EQ(l.op->progress, 1.0f);
    // Painting the same spot again, first in the same channel and then in another, must not raise
    // progress, because the vertex has already left the unpainted state.
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, -1));
    IcePicker::currentChannelIndex = 2;
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, -1));
    EXPECT_EQ(l.op->progress, 1.0f);
    l.mesh->isPrimaryMesh = false;
    // This vertex is still unpainted and would count if the mesh were primary, so the unchanged
    // progress comes from the flag.
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.2f, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, -1));
    EXPECT_EQ(l.op->progress, 1.0f) << "only the primary mesh counts";
}

TEST_F(MorfMeshTest, BandEdgesAreTheFarthestAndClosestPaintedVerticesFromTheStrokeLine) {
    frame();
    // Stroke along x, far origin at z = -1: the vertex with the largest z is the upper edge.
    Loose l = looseMesh(world, {{0, 0, 0.02f}, {0, 0, -0.03f}, {0.01f, 0, 0.05f}, {0, 0, 0.05f}});
    // The edges are running extremes that a stroke improves on. The search therefore has to start
    // from the largest float for the closest and from 0 for the farthest, or no vertex could
    // replace them.
    l.op->closestSqrDist = 3.4028235e38f;
    l.op->farthestSqrDist = 0.0f;
    l.mesh->VertexPaintOperation_Sphere(Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, -1));
    // Vertices 2 and 3 both have z = 0.05. The 0.01 offset of vertex 2 runs along the stroke and
    // does not change its distance, so the tie is real and a later equal value must not take over.
    // The lower edge is vertex 1 at z = -0.03, nearest to the far origin.
    EXPECT_EQ(l.op->uvUp, Vec2(2, 0)) << "on a tie the earlier vertex keeps the edge";
    EXPECT_EQ(l.op->uvDown, Vec2(1, 0));
}

TEST_F(MorfMeshTest, CheckSecondaryColsFillsThinPaintFromTheWiderPaint) {
    Loose l = looseMesh(world, {{0, 0, 0}, {1, 0, 0}}, {Color(0.5f, 0, 0, 0), Color(1, 0, 0, 0)});
    l.mesh->vcolors2 = {Color(0, 1, 0, 0), Color(0, 1, 0, 0)};
    EXPECT_TRUE(l.mesh->call("CheckSecondaryCols"));
    // The channel sum raised to the tenth power is the share the thin paint keeps; the wider paint
    // fills the rest. For a sum of 0.5 that leaves red at 0.5 * 0.00098 and lifts green to about
    // 0.999, while a sum of 1 gives a share of 1.
    const float f = std::pow(0.5f, 10.0f);  // about 0.001
    EXPECT_NEAR(l.mesh->vcolors[0].r, 0.5f * f, 1e-6f);
    EXPECT_NEAR(l.mesh->vcolors[0].g, 1.0f - f, 1e-6f);
    EXPECT_EQ(l.mesh->vcolors[1], Color(1, 0, 0, 0)) << "a sum of 1 keeps its colour";
}

namespace {

// A step whose target lifts every vertex by `lift`, reached after two frames of contact at 60 per second.
MorfStep liftStep(const std::vector<Vec3>& vertices, float lift, float requirement = 1.0f) {
    MorfStep step;
    step.meshFilter = std::make_shared<engine::Mesh>();
    for (const Vec3& v : vertices) step.meshFilter->vertices.push_back(v + Vec3(0, lift, 0));
    step.meshFilter->normals.assign(vertices.size(), Vec3(0, 1, 0));
    // One frame of 1/60 adds exactly half of the completion, which lets the tests compare with 0.5
    // and 1 without a tolerance.
    step.completionTime = 2.0f / 60.0f;
    step.previousCompletionRequirement = requirement;
    step.minMaxAngle = Vec2(0.0f, 45.0f);
    return step;
}

const engine::Ray downAtOrigin{Vec3(0.0f), Vec3(0, -1, 0)};
const Vec3 up(0, 1, 0);

}  // namespace

// Completion is indexed by step, then by vertex. The second step demands a completion of 1 from
// the first, so it stays at 0 in the first pass. In the second pass the steps are handled in
// order, and the first reaches 1 early enough for the second to gain its half at once. The height
// is then 0.1 + 0.5 * (0.2 - 0.1) = 0.15.
TEST_F(MorfMeshTest, ChainedStepWaitsForThePreviousOneAndAdvancesInTheSamePass) {
    frame();
    const std::vector<Vec3> vertices{{0, 0, 0}};
    Loose l = looseMesh(world, vertices, {}, GamePhase::Flatten, {liftStep(vertices, 0.1f), liftStep(vertices, 0.2f, 1.0f)});
    const auto& c = l.mesh->vxMovementCompletion;
    l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    EXPECT_EQ(c[0][0], 0.5f);
    EXPECT_EQ(c[1][0], 0.0f) << "the second step needs the first one complete";
    l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    EXPECT_EQ(c[0][0], 1.0f);
    EXPECT_EQ(c[1][0], 0.5f) << "it starts in the pass that completes the first";
    // Placed through the chain: base -> step 0 (complete) -> half way to step 1.
    EXPECT_NEAR(l.mesh->vertices[0].y, 0.15f, 1e-6f);
    EXPECT_NEAR(l.mesh->mesh->vertices[0].y, 0.15f, 1e-6f);
}

TEST_F(MorfMeshTest, StepsAdvanceOnlyInsideTheirAngleWindow) {
    frame();
    const std::vector<Vec3> vertices{{0, 0, 0}};
    Loose l = looseMesh(world, vertices, {}, GamePhase::Flatten, {liftStep(vertices, 0.1f)});
    l.mesh->VertexShiftOperation_Mixed(Vec3(1, 0, 0), downAtOrigin, 0.2f);  // a side: 90 degrees from up
    EXPECT_EQ(l.mesh->vxMovementCompletion[0][0], 0.0f);
    EXPECT_EQ(l.mesh->vertices[0], Vec3(0.0f));
    // The angle from up is atan(1 / 1.01), about 44.7 degrees, just inside the 0 to 45 window of
    // the step.
    l.mesh->VertexShiftOperation_Mixed(engine::safeNormalize(Vec3(1, 1.01f, 0)), downAtOrigin, 0.2f);  // just under 45
    EXPECT_EQ(l.mesh->vxMovementCompletion[0][0], 0.5f);
}

TEST_F(MorfMeshTest, CompleteVerticesAreNotMovedAgain) {
    frame();
    const std::vector<Vec3> vertices{{0, 0, 0}};
    Loose l = looseMesh(world, vertices, {}, GamePhase::Flatten, {liftStep(vertices, 0.1f)});
    l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    l.mesh->vertices[0] = Vec3(0.0f, 0.05f, 0.0f);  // a drip moved it
    // The ray starts at the moved vertex, so the vertex is within reach and stays put because it
    // is complete, not because it was missed.
    l.mesh->VertexShiftOperation_Mixed(up, engine::Ray{Vec3(0, 0.05f, 0), Vec3(0, -1, 0)}, 0.2f);
    EXPECT_EQ(l.mesh->vertices[0], Vec3(0.0f, 0.05f, 0.0f));
}

// A finished smoothing phase eases what was left rough onto the smoothed shape, over a few frames, and
// leaves alone what was smoothed already (and perhaps dripped since).
TEST_F(MorfMeshTest, SettlingEasesTheRoughVerticesOntoTheLastStepAndLeavesFinishedOnes) {
    frame();
    const std::vector<Vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0.05f, 0, 0}};
    Loose l = looseMesh(world, vertices, {}, GamePhase::Flatten, {liftStep(vertices, 0.1f)});
    l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    l.mesh->vertices[0].y = 0.05f;  // a drip moved the finished one
    // The strokes reached this vertex too, so its completion is set back by hand to make it count
    // as rough. Vertex 1 at x = 1 was never in reach and is rough from the start.
    l.mesh->vxMovementCompletion[0][2] = 0.5f;
    l.mesh->SettleSmoothing(0.1f);
    EXPECT_LT(l.mesh->mesh->vertices[1].y, 0.05f) << "eased, not snapped";
    // Easing advances with the frames of the world, and ten of them are enough for it to end.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(l.mesh->vertices[0].y, 0.05f);
    EXPECT_NEAR(l.mesh->mesh->vertices[1].y, 0.1f, 1e-6f);
    EXPECT_NEAR(l.mesh->mesh->vertices[2].y, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f).x, 3.0f) << "and counts as smooth";
}

// A completion of 0.5 is measured as 1 - 0.5^3 = 0.875, so early contact counts for more than its
// plain share. The second component is the number of vertices, reached or not. A mesh that is not
// primary reports zero for both, so it adds nothing to a total.
TEST_F(MorfMeshTest, CompletionMeasureEasesOut) {
    frame();
    const std::vector<Vec3> vertices{{0, 0, 0}, {0.05f, 0, 0}, {0, 0, 0.05f}, {1, 0, 0}};
    Loose l = looseMesh(world, vertices, {}, GamePhase::Flatten, {liftStep(vertices, 0.1f)});
    const Vec2 measure = l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    // Three vertices half done (0.875 each), the far one untouched (0).
    EXPECT_FLOAT_EQ(measure.x, 3 * 0.875f);
    EXPECT_EQ(measure.y, 4.0f);
    l.mesh->isPrimaryMesh = false;
    EXPECT_EQ(l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f), Vec2(0.0f));
}

TEST(MorfStepTest, ShapeComesFromTheStepMeshOrAMorphTargetBlendedTowardTheSecondary) {
    // A three-vertex deformable mesh with one morph target that covers only its first two vertices.
    auto own = std::make_shared<engine::Mesh>();
    own->vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    own->normals = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    engine::MorphTarget lift;
    lift.deltaVertices = {{0, 0.5f, 0}, {0, 1, 0}};
    lift.deltaNormals = {{1, 0, 0}, {0, 0, 0}};  // the first one renormalised
    own->morphTargets = {lift};
    auto secondary = std::make_shared<engine::Mesh>();
    secondary->vertices = {{0, 2, 0}, {1, 2, 0}, {2, 2, 0}};
    secondary->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    auto stepMesh = std::make_shared<engine::Mesh>();
    stepMesh->vertices = {{0, -1, 0}, {1, -1, 0}, {2, -1, 0}};
    stepMesh->normals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}};

    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        bool fromMesh;
        float weight;
        bool withSecondary;
        // Expected positions and normals. A quarter toward the secondary takes the first vertex to
        // 0.75 * 0.5 + 0.25 * 2 = 0.875. Blended normals are not brought back to unit length, as
        // (0, -0.5, 0.5) shows, whereas the sum of a normal and its morph delta is: (1, 1, 0)
        // becomes (h, h, 0). The third vertex, which the target does not cover, keeps its own
        // shape.
        std::vector<Vec3> p, n;
    } cases[] = {
        {"morph target", false, 0.0f, false, {{0, 0.5f, 0}, {1, 1, 0}, {2, 0, 0}}, {{h, h, 0}, {0, 1, 0}, {1, 0, 0}}},
        {"morph target, a quarter toward the secondary", false, 0.25f, true,
         {{0, 0.875f, 0}, {1, 1.25f, 0}, {2, 0.5f, 0}},
         {{0.75f * h, 0.75f * h, 0.25f}, {0, 0.75f, 0.25f}, {0.75f, 0, 0.25f}}},
        {"step mesh, half way", true, 0.5f, true, {{0, 0.5f, 0}, {1, 0.5f, 0}, {2, 0.5f, 0}},
         {{0, -0.5f, 0.5f}, {0, -0.5f, 0.5f}, {0, -0.5f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MorfStep step;
        step.morphTargetIndex = c.fromMesh ? -1 : 0;
        if (c.fromMesh) step.meshFilter = stepMesh;
        if (c.withSecondary) step.secondaryFilter = secondary;
        step.secondaryWeight = c.weight;
        step.Init(own);
        ASSERT_EQ(step.varray.size(), 3u);
        ASSERT_EQ(step.narray.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(glm::distance(step.varray[i], c.p[i]), 0.0f, 1e-6f) << i;
            EXPECT_NEAR(glm::distance(step.narray[i], c.n[i]), 0.0f, 1e-6f) << i;
        }
        // Init fills a missing secondary with the deformable mesh itself, so the field is set
        // after it either way.
        EXPECT_EQ(step.secondaryFilter, c.withSecondary ? secondary : own);
    }
}

// Row 0 of stateVerticesGrid is the base and row 1 the shape of the step. The half stroke leaves
// the mesh at 0.05 before the phase starts again; a base taken from the mesh at that point would
// read 0.05 instead of 0, and the shape would creep with each start.
TEST_F(MorfMeshTest, ALaterPhaseStartResetsCompletionButKeepsTheBaseShape) {
    frame();
    const std::vector<Vec3> vertices{{0, 0, 0}};
    Loose l = looseMesh(world, vertices, {}, GamePhase::Flatten, {liftStep(vertices, 0.1f)});
    l.mesh->VertexShiftOperation_Mixed(up, downAtOrigin, 0.2f);
    l.mesh->OnPhaseStart(l.op.get(), GamePhase::Flatten);
    EXPECT_EQ(l.mesh->vxMovementCompletion[0][0], 0.0f);
    EXPECT_EQ(l.mesh->stateVerticesGrid[0][0], Vec3(0.0f));
    ASSERT_EQ(l.mesh->stateVerticesGrid.size(), 2u);
    EXPECT_NEAR(l.mesh->stateVerticesGrid[1][0].y, 0.1f, 1e-6f) << "and the step's shape of the first start";
    EXPECT_NEAR(l.mesh->vertices[0].y, 0.05f, 1e-6f) << "the working copy is the mesh as it is now";
}
