/*
 * Checks a single ring of an icing strand on its own: how it is built from a world hit point and
 * normal, how a scaled cap copy is derived from it, and how it takes its texture coordinates.
 * Rings are constructed against a root transform, and the offsets and normals they hold are in
 * that root's local frame. Vertices and normals are ready after construction, while texture
 * coordinates wait for UpdateUV.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/cake/IcingFibers.h"

using engine::Vec2;
using engine::Vec3;

namespace {

struct IcingFibersTest : ::testing::Test {
    void SetUp() override {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        root = world.createObject("peel")->transform();
    }
    engine::World world;
    engine::Transform* root = nullptr;
};

// Used as a half width: the ring reaches this far sideways from its centre, not from edge to edge.
constexpr float kWidth = 0.0856f;

}  // namespace

TEST_F(IcingFibersTest, SidewaysVectorComesFromTheForwardAxisWhereTheNormalIsTheFramesUp) {
    // The root is turned so that the world normal (-1, 0, 0) is its up axis.
    root->setRotation(engine::angleAxis(90.0f, Vec3(0, 0, 1)));
    const Vec3 worldNormal = root->up();
    // The usual cross product with the frame's up would be zero for this normal and give no
    // sideways direction, so the ring has to fall back on the forward axis.
    const IcingFibers ring(Vec3(0.0f), worldNormal, *root, kWidth);
    EXPECT_NEAR(glm::length(ring.hitNormal - Vec3(0, 1, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(ring.upOffset - Vec3(-kWidth, 0, 0)), 0.0f, 1e-6f) << "cross((0, 0, 1), up)";
    EXPECT_NEAR(ring.upOffsetMagnitude, kWidth, 1e-6f);
    // Elsewhere it comes from the up axis: a normal along x gives (0, 0, -w).
    const IcingFibers side(Vec3(0.0f), root->transformDirection(Vec3(1, 0, 0)), *root, kWidth);
    EXPECT_NEAR(glm::length(side.upOffset - Vec3(0, 0, -kWidth)), 0.0f, 1e-6f);
}

TEST_F(IcingFibersTest, RingIsALopsidedEllipseOverItsCentre) {
    const IcingFibers ring(Vec3(0.0f), Vec3(0, 1, 0), *root, kWidth);
    EXPECT_NEAR(ring.basePoint.y, 0.002f, 1e-7f) << "lifted off the surface along the normal";
    for (int i : {9, 10}) EXPECT_NEAR(ring.posOffset[i].y, 1.3f * kWidth, 0.03f * kWidth) << "vertex " << i;
    EXPECT_LT(ring.posOffset[1].y, 0.0f);
    EXPECT_LT(ring.posOffset[18].y, 0.0f);
    for (int i = 0; i < IcingFibers::ARC_N; ++i) {
        EXPECT_EQ(ring.updatedNormalHeight[i] > 0.0f, ring.offset2D[i].y > 0.0f) << "vertex " << i;
        EXPECT_NEAR(glm::length(ring.normals[i]), 1.0f, 1e-5f);
        EXPECT_EQ(ring.vertices[i], ring.basePoint + ring.posOffset[i]);
    }
    // Widest sideways: the ellipse's x semi-axis is the half width.
    float widest = 0.0f;
    // The ring is only sampled at ARC_N points, and none has to fall on the widest angle, so the
    // widest vertex may lie anywhere from 95% of the half width up to the full 0.0856, plus
    // rounding.
    for (const Vec3& p : ring.posOffset) widest = std::max(widest, std::abs(p.x));
    EXPECT_LE(widest, kWidth * 1.0001f);
    EXPECT_GT(widest, kWidth * 0.95f);
}

TEST_F(IcingFibersTest, CapCopyScalesAboutItsShiftedCentre) {
    const IcingFibers ring(Vec3(0.3f, 0.0f, 0.1f), Vec3(0, 1, 0), *root, kWidth);
    const Vec3 shift(0.0f, 0.0f, 0.05f);
    const IcingFibers cap(ring, 0.5f, shift);
    EXPECT_EQ(cap.basePoint, ring.basePoint + shift);
    EXPECT_EQ(cap.edgeScaleFactor, 0.5f);
    EXPECT_EQ(cap.lastRecordedLength, 0.0f);
    // The copy is what the ring's own vertex formula gives for the scaled directions.
    IcingFibers recomputed = cap;
    for (int i = 0; i < IcingFibers::ARC_N; ++i) {
        // Recomputes on a second copy, so the cap's own values stay as the copying constructor
        // left them and the two ways can be compared.
        recomputed.UpdateFiberAtIndex(i);
        EXPECT_NEAR(glm::length(cap.vertices[i] - cap.basePoint), 0.5f * glm::length(ring.vertices[i] - ring.basePoint), 1e-6f);
        EXPECT_NEAR(glm::length(cap.vertices[i] - recomputed.vertices[i]), 0.0f, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(glm::length(cap.normals[i] - recomputed.normals[i]), 0.0f, 1e-5f);
        EXPECT_NEAR(cap.updatedNormalHeight[i], recomputed.updatedNormalHeight[i], 1e-6f);
    }
}

TEST_F(IcingFibersTest, TextureCoordinatesStayZeroUntilTheStrandGivesBandEdges) {
    IcingFibers ring(Vec3(0.0f), Vec3(0, 1, 0), *root, kWidth);
    for (const Vec2& uv : ring.uvs) EXPECT_EQ(uv, Vec2(0.0f));
    ring.UpdateUV(Vec2(0, 1), Vec2(0, 0));
    EXPECT_EQ(ring.uvs[0], Vec2(0, 1));
    EXPECT_EQ(ring.uvs[19], Vec2(0, 0));
    // The full update puts the band's edges on vertices 1 and 18 instead of 0 and 19. Vertex 0
    // then lies between them on the way round: a quarter from 1 towards 0 gives 0.75.
    ring.UpdateAllVerticesWithExtendedElements();
    EXPECT_EQ(ring.uvs[0], Vec2(0, 0.75f)) << "vertex 0 sits a quarter along the band";
    EXPECT_EQ(ring.uvs[1], Vec2(0, 1));
    EXPECT_EQ(ring.uvs[18], Vec2(0, 0));
}
