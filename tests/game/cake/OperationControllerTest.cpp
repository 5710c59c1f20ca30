/*
 * Drives the tool controller on a full cake scene and checks how each phase turns a hit into work:
 * pressing finished strands, painting and piping, morphing the cream, or, in the drop phase,
 * resetting the band search. The fixture builds a turntable and a cake and runs one frame; tests
 * that need flattening then move to the next phase. Some call FlattenOp directly on hand-placed
 * rings to check exact distances, while others cast a real ray and pass the hit to OnToolUpdate,
 * whose last argument tells a hit on the main layer from one on the secondary layer.
 */
#include <gtest/gtest.h>

#include "CakeFixture.h"
#include "engine/core/Log.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/OperationController.h"
#include "game/cake/PhaseController_Drop.h"
#include "game/cake/PhaseReferenceHolder.h"

using namespace cakefixture;
using engine::Vec2;
using engine::Vec3;

namespace {

const Vec3 kTop(0.31f, kHeight, 0.013f);  // a point on the cake's top, off the mesh's vertices and edges
const Vec3 kAbove = kTop + Vec3(0, 2, 0);

// The base SetUp comes first because the turntable and cake are built in its world. The closing
// frame gives the scene one update and sets the frame time the rates depend on. op() asks for the
// current instance on each call, so it can be used before and after a phase change.
struct OperationControllerTest : CakeTest {
    void SetUp() override {
        CakeTest::SetUp();
        turntable = buildTurntable(world);
        cake = buildCake(world);
        frame();
    }
    OperationController& op() { return *OperationController::instance(); }

    // A finished strand with one ring whose 20 vertices all sit at `at`, pushed into the icing phase.
    IcingFibers& strandRingAt(const Vec3& at) {
        auto strand = std::make_unique<IcingBuilder>(0.03f, 0.0856f);
        IcingFibers ring(at, Vec3(0, 1, 0), *strand->root, 0.0856f);
        for (Vec3& v : ring.vertices) v = at;
        for (Vec3& n : ring.normals) n = Vec3(1, 0, 0);
        strand->fibers.push_back(ring);
        cake.icing->_oldIcings.push_back(std::move(strand));
        return cake.icing->_oldIcings.back()->fibers.back();
    }
    IcingBuilder& lastStrand() { return *cake.icing->_oldIcings.back(); }

    engine::Ray down(const Vec3& at) const { return engine::Ray{at, Vec3(0, -1, 0)}; }

    RotationSpeedManager* turntable = nullptr;
    Cake cake;
};

}  // namespace

TEST_F(OperationControllerTest, FlattenRateScalesWithFrameTimeAndTurntableSpeed) {
    EXPECT_FLOAT_EQ(RotationSpeedManager::ChosenRPM(), 0.375f);
    cake.manager->MoveToNextPhase();
    IcingFibers& ring = strandRingAt(kTop);
    ring.updatedNormalHeight.fill(-0.1f);  // lowered vertices move along the ring's normal only
    op().FlattenOp(*cake.collider->transform(), down(kTop), Vec3(0, 1, 0), 5.0f, 0.04f, 1.0f);
    // Pressing speed times frame time times turntable speed, 1.5 / 60 * 0.375. Both the vertex and
    // its recorded height drop by this amount, while the time budget grows by the plain frame
    // time.
    const float k = 1.5f * kFrame * 0.375f;  // 0.009375
    EXPECT_NEAR(ring.vertices[0].y, kTop.y - k, 1e-6f);
    EXPECT_NEAR(ring.updatedNormalHeight[0], -0.1f - k, 1e-6f);
    EXPECT_FLOAT_EQ(ring.vTimeBudgetSpent[0], kFrame);
    EXPECT_FALSE(lastStrand().needsVisualUpdate) << "lowered vertices do not ask for a rebuild";
}

TEST_F(OperationControllerTest, FlattenPressesRaisedVerticesWithinTheirTimeBudget) {
    cake.manager->MoveToNextPhase();
    IcingFibers& ring = strandRingAt(kTop);
    // Per vertex: raised and fresh, raised with exactly the budget spent, raised past the budget,
    // lowered too far.
    struct Case {
        float height, spent;
        bool moves;
    };
    // The budget limit is inclusive: a vertex at exactly 1.0 still moves and ends at 1 + kFrame,
    // and one at 1.01 stays. A height of -0.6 is too low to be pressed further, although -0.1
    // still was in the test above.
    const std::vector<Case> cases{{0.05f, 0.0f, true}, {0.05f, 1.0f, true}, {0.05f, 1.01f, false}, {-0.6f, 0.0f, false}};
    for (size_t i = 0; i < cases.size(); ++i) {
        ring.updatedNormalHeight[i] = cases[i].height;
        ring.vTimeBudgetSpent[i] = cases[i].spent;
    }
    op().FlattenOp(*cake.collider->transform(), down(kTop), Vec3(0, 1, 0), 5.0f, 0.04f, 1.0f);
    const float k = 1.5f * kFrame * 0.375f;
    // The normal turns 25 times as fast as the vertex moves, here by 0.234 of the way from
    // sideways to up. A raised vertex then moves by k against both this new normal and the ring's
    // normal, so it goes inward as well as down.
    const float kn = k * 25.0f;
    const Vec3 n = engine::safeNormalize(engine::lerp(Vec3(1, 0, 0), Vec3(0, 1, 0), kn));
    const Vec3 raised = kTop - k * (n + Vec3(0, 1, 0));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Vec3 expected = cases[i].moves ? raised : kTop;
        EXPECT_NEAR(glm::length(ring.vertices[i] - expected), 0.0f, 1e-6f) << "case " << i;
    }
    EXPECT_NEAR(ring.updatedNormalHeight[0], 0.05f - k, 1e-6f);
    EXPECT_FLOAT_EQ(ring.vTimeBudgetSpent[1], 1.0f + kFrame) << "the step that carries it past 1 is its last";
    EXPECT_TRUE(lastStrand().needsVisualUpdate);
}

// The factor 5 applies to the squared radius, hence sqrt(5) in the sideways reach. Of the two
// rings left out, one is beyond the side limit at 0.19 and the other beyond the half length at
// 0.05, so each limit is tested by itself.
TEST_F(OperationControllerTest, FlattenReachIsAShortCylinderAlongTheRay) {
    cake.manager->MoveToNextPhase();
    // Inside: 0.17 to the side (reach 0.08 * sqrt(5) = 0.179) and 0.03 along the ray (half length 0.04).
    IcingFibers& inside = strandRingAt(kTop + Vec3(0.17f, -0.03f, 0));
    IcingFibers& wide = strandRingAt(kTop + Vec3(0.19f, 0, 0));
    IcingFibers& deep = strandRingAt(kTop + Vec3(0, -0.05f, 0));
    // Slightly lowered vertices are still pressed, so a ring that does not move was out of reach.
    for (IcingFibers* r : {&inside, &wide, &deep}) r->updatedNormalHeight.fill(-0.1f);
    const Vec3 insideAt = inside.vertices[0], wideAt = wide.vertices[0], deepAt = deep.vertices[0];
    op().FlattenOp(*cake.collider->transform(), down(kTop), Vec3(0, 1, 0), 5.0f, 0.04f, 1.0f);
    EXPECT_NE(inside.vertices[0], insideAt);
    EXPECT_EQ(wide.vertices[0], wideAt);
    EXPECT_EQ(deep.vertices[0], deepAt);
}

TEST_F(OperationControllerTest, PipingPressesOldStrandsUnderTheNozzleOnlyOnTheMainLayer) {
    IcingFibers& ring = strandRingAt(kTop + Vec3(0, 0.01f, 0));
    ring.updatedNormalHeight.fill(0.05f);
    const Vec3 before = ring.vertices[0];
    engine::RaycastHit hit;
    ASSERT_TRUE(castAt(kAbove, kTop, hit));
    const engine::Ray ray{kAbove, Vec3(0, -1, 0)};

    // The secondary hit has to come first, while the ring is still untouched; after the main hit
    // its position would no longer show that nothing was pressed.
    op().OnToolUpdate(hit, ray, false);
    EXPECT_EQ(ring.vertices[0], before) << "a secondary hit paints and pipes but presses nothing";
    EXPECT_GT(op().progress, 0.0f);
    EXPECT_TRUE(IcingMaker::IsIcingNow());

    op().OnToolUpdate(hit, ray, true);
    EXPECT_LT(ring.vertices[0].y, before.y);
    EXPECT_TRUE(lastStrand().needsVisualUpdate);
}

TEST_F(OperationControllerTest, FlatteningMorphsTheCreamAndReportsItsCompletion) {
    cake.manager->MoveToNextPhase();
    ASSERT_EQ(PhaseManager::phase(), GamePhase::Flatten);
    engine::RaycastHit hit;
    ASSERT_TRUE(castAt(kAbove, kTop, hit));
    const engine::Ray ray{kAbove, Vec3(0, -1, 0)};
    auto highest = [&] {
        float y = 0.0f;
        for (const Vec3& v : cake.cream->mesh->vertices) y = std::max(y, v.y);
        return y;
    };
    const float before = highest();
    // No frame() runs between the calls, so each one works with the frame time left by the last
    // frame and counts as a sixtieth of a second. Ten make a sixth of a second, and the cream
    // rises by 0.04 / 6, about 0.0067.
    for (int i = 0; i < 10; ++i) op().OnToolUpdate(hit, ray, true);
    EXPECT_GT(op().progress, 0.0f);
    EXPECT_LT(op().progress, 0.2f) << "one spot of the cream is smooth, not all of it";
    EXPECT_FLOAT_EQ(cake.flatten->CalculateProgress(), op().progress);
    // Ten frames of contact take the top step a sixth of the way to its shell 0.04 higher.
    EXPECT_NEAR(highest(), before + 0.04f / 6.0f, 1e-4f);
}

TEST_F(OperationControllerTest, SecondaryFlattenHitWithoutAPhaseHolderChangesNothing) {
    cake.manager->MoveToNextPhase();
    engine::GameObject* loose = world.createObject("loose slab");
    // The slab is on the second paint layer, so the cast finds it, but it carries no
    // PhaseReferenceHolder. The controller then logs the object's name and leaves the cream and
    // the progress as they were.
    loose->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER2_NAME));
    loose->transform()->setPosition(Vec3(3, 0, 0));
    auto* collider = loose->addComponent<engine::MeshCollider>();
    collider->setMesh(CakeMeshBuilder::cylinder(0.5f, 0.2f, 0.1f));
    engine::RaycastHit hit;
    ASSERT_TRUE(castAt(Vec3(3, 2, 0), Vec3(3, 0, 0), hit, PhaseManager::paintLayerMask2()));
    const std::vector<Vec3> before = cake.cream->vertices;
    engine::Log::Capture log;
    op().OnToolUpdate(hit, engine::Ray{Vec3(3, 2, 0), Vec3(0, -1, 0)}, false);
    EXPECT_TRUE(log.contains("loose slab"));
    EXPECT_EQ(cake.cream->vertices, before);
    EXPECT_EQ(op().progress, 0.0f);
}

TEST_F(OperationControllerTest, SecondaryFlattenHitBesideTheLayerSmoothsItsFoot) {
    cake.manager->MoveToNextPhase();
    // The finished layer below: a wide slab whose top is the foot of the cake being smoothed.
    engine::GameObject* below = world.createObject("layer below");
    below->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER2_NAME));
    below->transform()->setPosition(Vec3(0, -0.2f, 0));
    below->addComponent<engine::MeshCollider>()->setMesh(CakeMeshBuilder::cylinder(2.0f, 0.2f, 0.1f));
    engine::GameObject* finished = world.createObject("finished phase");
    // The holder is what links a hit on the lower slab to a phase; without it the hit would do
    // nothing, as in the test above.
    below->addComponent<PhaseReferenceHolder>()->phaseRef = finished->addComponent<PhaseController_Flattening>();
    // Gives the highest completion of the first step among vertices below 0.1. The maximum is
    // enough, since a single hit reaches one side of the foot and not the whole ring.
    auto footDone = [&] {
        float most = 0.0f;
        for (size_t i = 0; i < cake.cream->vertices.size(); ++i)
            if (cake.cream->vertices[i].y < 0.1f) most = std::max(most, cake.cream->vxMovementCompletion[0][i]);
        return most;
    };
    // Straight down beside the cake: 0.1 out from its side, on the slab.
    const Vec3 from(kRadius + 0.1f, 1.0f, 0.0f);
    engine::RaycastHit hit;
    ASSERT_TRUE(castAt(from, from - Vec3(0, 1, 0), hit, PhaseManager::paintLayerMask2()));
    op().OnToolUpdate(hit, down(from), false);
    EXPECT_GT(footDone(), 0.0f);
    EXPECT_GT(op().progress, 0.0f);
    EXPECT_FLOAT_EQ(cake.flatten->CalculateProgress(), op().progress);

    // Out on the slab's rim the blade meets nothing of the cake.
    const float progress = op().progress;
    const std::vector<Vec3> shape = cake.cream->vertices;
    const Vec3 far(1.8f, 1.0f, 0.0f);
    ASSERT_TRUE(castAt(far, far - Vec3(0, 1, 0), hit, PhaseManager::paintLayerMask2()));
    op().OnToolUpdate(hit, down(far), false);
    EXPECT_EQ(cake.cream->vertices, shape);
    EXPECT_EQ(op().progress, progress);
}

TEST_F(OperationControllerTest, DropPhaseResetsTheBandSearchAndChangesNothing) {
    // The phase list and its meshes are filled in before endConstruction, after which the level is
    // already in its drop phase.
    world.beginConstruction();
    engine::GameObject* level = world.createObject("drop level");
    auto* manager = level->addComponent<PhaseManager>();
    auto* drop = world.createObject("drop", level->transform())->addComponent<PhaseController_Drop>();
    drop->morfMeshes = {cake.cream};
    manager->gamePhaseSequence = {drop};
    world.endConstruction();
    ASSERT_EQ(PhaseManager::phase(), GamePhase::DropPatty);
    OperationController& dropOp = *drop->opCon;
    // Values a fresh search would not hold, so that the reset is visible afterwards.
    dropOp.uvUp = Vec2(3, 3);
    dropOp.farthestSqrDist = 5.0f;
    engine::RaycastHit hit;
    ASSERT_TRUE(castAt(kAbove, kTop, hit));
    const std::vector<engine::Color> colours = cake.cream->vcolors;
    dropOp.OnToolUpdate(hit, engine::Ray{kAbove, Vec3(0, -1, 0)}, true);
    EXPECT_EQ(dropOp.uvUp, Vec2(0.0f));
    EXPECT_EQ(dropOp.farthestSqrDist, 0.0f);
    // The largest float, so that the first distance of the next search is closer than it.
    EXPECT_EQ(dropOp.closestSqrDist, 3.4028235e38f);
    EXPECT_EQ(dropOp.progress, 0.0f);
    EXPECT_EQ(cake.cream->vcolors, colours);
    EXPECT_FALSE(dropOp.hasIcingMaker());
}
