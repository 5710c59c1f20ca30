#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "game/cake/CakeFixture.h"
#include "game/cake/IcingMaker.h"

using namespace cakefixture;
using engine::Vec2;
using engine::Vec3;

namespace {

engine::RaycastHit hitAt(const Vec3& p) {
    engine::RaycastHit hit;
    hit.point = p;
    hit.normal = Vec3(0, 1, 0);
    return hit;
}

// Piping on the cake's top, with the icing phase current.
struct IcingMakerTest : CakeTest {
    void SetUp() override {
        CakeTest::SetUp();
        cake = buildCake(world);
        frame();
        maker = &cake.icing->opCon->icingMaker();
    }
    void pipe(float x, float z = 0.0f) { maker->IcingUpdate(hitAt(Vec3(x, kHeight, z)), Vec2(0, 1), Vec2(0, 0), 0.08f); }

    struct Logs : LevelHooks {
        bool showEjectLog() const override { return true; }
    } logs;
    Cake cake;
    IcingMaker* maker = nullptr;
};

}  // namespace

TEST_F(IcingMakerTest, FirstUpdateStartsTwoRingsAtOnePointAndTheNextOnlyMovesTheTip) {
    pipe(0.0f);
    ASSERT_TRUE(maker->icingBuilder);
    IcingBuilder& b = *maker->icingBuilder;
    ASSERT_EQ(b.fibers.size(), 2u);
    EXPECT_EQ(b.fibers[0].basePoint, b.fibers[1].basePoint);
    EXPECT_GT(b.fiberFrontMesh->vertexCount(), 0) << "the mesh is built with its caps at once";
    pipe(0.02f);  // within the travel limit of 0.03
    ASSERT_EQ(b.fibers.size(), 2u);
    EXPECT_NEAR(b.fibers[1].basePoint.x, 0.02f, 1e-6f);
    pipe(0.05f);  // 0.05 from the last fixed ring: a new tip
    EXPECT_EQ(b.fibers.size(), 3u);
    EXPECT_NEAR(b.fibers[1].basePoint.x, 0.02f, 1e-6f) << "the old tip stays where the last step left it";
    EXPECT_TRUE(IcingMaker::IsIcingNow());
}

// Ejecting regenerates both caps from the rings, so the ejected strand is what the piped mesh must
// show: also when the strand's rings were replaced between two steps rather than piped.
TEST_F(IcingMakerTest, ThePipedMeshIsTheStrandAsItWillBeEjected) {
    for (const bool replaced : {false, true}) {
        std::vector<IcingFibers> otherRings;
        if (replaced) {
            for (int i = 0; i < 30; ++i) pipe(0.02f * static_cast<float>(i) - 0.6f, 0.3f);
            otherRings = maker->icingBuilder->fibers;
            maker->Eject("next");
        }
        for (int i = 0; i < 60; ++i) pipe(0.02f * static_cast<float>(i) - 0.6f);
        IcingBuilder& b = *maker->icingBuilder;
        ASSERT_GT(b.fibers.size(), 20u);
        if (replaced) {
            b.fibers = otherRings;
            b.UpdateFrontMesh(false);
        }
        const engine::Mesh m = *b.fiberFrontMesh;
        maker->Eject("done");
        const std::vector<IcingFibers>& rings = cake.icing->_oldIcings.back()->fibers;
        ASSERT_EQ(m.vertices.size(), rings.size() * 20) << (replaced ? "replaced" : "piped");
        for (size_t k = 0; k < rings.size(); ++k)
            for (int j = 0; j < 20; ++j) {
                ASSERT_EQ(m.vertices[20 * k + j], rings[k].vertices[j]) << "ring " << k << (replaced ? ", replaced" : "");
                ASSERT_EQ(m.normals[20 * k + j], rings[k].normals[j]) << "ring " << k;
                ASSERT_EQ(m.uv[20 * k + j], rings[k].uvs[j]) << "ring " << k;
            }
    }
}

TEST_F(IcingMakerTest, AJumpEndsTheStrandAndStartsANewOneAtTheHit) {
    LevelHooks::install(&logs);
    engine::Log::Capture log;
    pipe(0.0f);
    pipe(0.02f);
    const IcingBuilder* first = maker->icingBuilder.get();
    pipe(0.6f);
    ASSERT_EQ(cake.icing->_oldIcings.size(), 1u);
    EXPECT_EQ(cake.icing->_oldIcings[0].get(), first);
    EXPECT_TRUE(log.contains("Ejected: Jump break True, angle Break False, fiber count Break False"));
    ASSERT_TRUE(maker->icingBuilder);
    EXPECT_EQ(maker->icingBuilder->fibers.size(), 2u);
    EXPECT_NEAR(maker->icingBuilder->fibers[0].basePoint.x, 0.6f, 1e-6f);
    EXPECT_EQ(first->root->parent(), cake.icing->transform()) << "finished strands live under the phase";
}

TEST_F(IcingMakerTest, ASharpTurnEndsTheStrandOnlyOnceItHasThreeRings) {
    pipe(0.0f);
    pipe(0.02f);
    pipe(0.0f, 0.02f);  // a right angle, but a strand of two rings is not judged
    ASSERT_EQ(maker->icingBuilder->fibers.size(), 2u);
    pipe(0.02f, 0.005f);
    pipe(0.04f, 0.005f);  // a new tip: three rings, heading along +x
    ASSERT_EQ(maker->icingBuilder->fibers.size(), 3u);
    pipe(0.045f, 0.005f);  // 14 degrees off the earlier segment: still one strand
    EXPECT_TRUE(cake.icing->_oldIcings.empty());
    pipe(0.02f, 0.05f);  // square to the strand
    EXPECT_EQ(cake.icing->_oldIcings.size(), 1u);
}

// Round the cake's side, a strand piped in big steps (a fast nozzle, a slow frame) lies as smoothly
// on the curve as one piped in small steps: rings no further apart than the spacing, none cutting
// the corner of the arc between two hits.
TEST_F(IcingMakerTest, AStrandPipedInBigStepsIsAsSmoothAsInSmallSteps) {
    constexpr float kRadius = 0.5f;
    for (const float step : {0.01f, 0.3f}) {  // radians of the side per update
        for (float a = 0.0f; a <= 1.5f; a += step) {
            engine::RaycastHit hit;
            hit.normal = Vec3(std::cos(a), 0.0f, std::sin(a));
            hit.point = hit.normal * kRadius + Vec3(0.0f, 0.3f, 0.0f);
            maker->IcingUpdate(hit, Vec2(0, 1), Vec2(0, 0), 0.08f);
        }
        IcingBuilder& b = *maker->icingBuilder;
        ASSERT_GT(b.fibers.size(), 20u) << "step " << step;
        for (size_t k = 1; k < b.fibers.size(); ++k) {
            const Vec3 p = b.root->transformPoint(b.fibers[k].basePoint);
            const Vec3 before = b.root->transformPoint(b.fibers[k - 1].basePoint);
            EXPECT_LE(glm::length(p - before), b.travelLimit + 1e-5f) << "step " << step << ", ring " << k;
            EXPECT_NEAR(glm::length(Vec2(p.x, p.z)), kRadius + IcingBuilder::EXTRUDE_CONST, 5e-4f)
                << "step " << step << ", ring " << k;
        }
        maker->Eject("done");
    }
    EXPECT_EQ(cake.icing->_oldIcings.size(), 2u) << "no break in either strand";
}

TEST_F(IcingMakerTest, TheUpdateThatFindsTheRingLimitEjects) {
    auto settings = std::make_shared<IcingSettings>();
    settings->fiberCountCutOffLimit = 4;
    maker->settings = settings;
    for (const float x : {0.0f, 0.02f, 0.04f, 0.06f}) pipe(x);  // steps within the spacing: at most one ring each
    EXPECT_EQ(maker->icingBuilder->fibers.size(), 4u);
    EXPECT_TRUE(cake.icing->_oldIcings.empty());
    pipe(0.07f);
    EXPECT_EQ(cake.icing->_oldIcings.size(), 1u);
    EXPECT_EQ(maker->icingBuilder->fibers.size(), 2u);
}

TEST_F(IcingMakerTest, StrandsEndUpInThePhaseInTheOrderTheyWereEjected) {
    pipe(0.0f);
    const IcingBuilder* first = maker->icingBuilder.get();
    IcingMaker::EndCurrentIcing("No Input");
    IcingMaker::EndCurrentIcing("No Input");  // nothing to end
    pipe(0.3f);
    const IcingBuilder* second = maker->icingBuilder.get();
    IcingMaker::EndCurrentIcing("Ray cast missed");
    ASSERT_EQ(cake.icing->_oldIcings.size(), 2u);
    EXPECT_EQ(cake.icing->_oldIcings[0].get(), first);
    EXPECT_EQ(cake.icing->_oldIcings[1].get(), second);
    EXPECT_EQ(cake.icing->_oldIcings[0]->fibers.size(), 2u + 12u) << "ejected strands keep their caps";
    EXPECT_FALSE(IcingMaker::IsIcingNow());
}
