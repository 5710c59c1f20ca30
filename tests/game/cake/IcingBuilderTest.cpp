#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/GlScene.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/IcingBuilder.h"

using engine::Color;
using engine::Mat4;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kWidth = 0.0856f;

engine::RaycastHit hitAt(const Vec3& p, const Vec3& n = Vec3(0, 1, 0)) {
    engine::RaycastHit hit;
    hit.point = p;
    hit.normal = n;
    return hit;
}

// Piping starts with two rings at one point.
std::unique_ptr<IcingBuilder> startedStrand() {
    auto b = std::make_unique<IcingBuilder>(0.03f, kWidth);
    b->AddFiber(hitAt(Vec3(0.0f)), kWidth, Vec2(0, 1), Vec2(0, 0));
    b->AddFiber(hitAt(Vec3(0.0f)), kWidth, Vec2(0, 1), Vec2(0, 0));
    return b;
}

// A strand piped along +x with rings 0.04 apart: the tip follows the nozzle, then new tips start.
std::unique_ptr<IcingBuilder> pipedStrand(int rings) {
    auto b = startedStrand();
    b->UpdateLastFibers(hitAt(Vec3(0.04f, 0, 0)), Vec2(0, 1), Vec2(0, 0));
    for (int k = 2; k < rings; ++k) b->AddFiber(hitAt(Vec3(0.04f * k, 0, 0)), kWidth, Vec2(0, 1), Vec2(0, 0));
    return b;
}

struct IcingBuilderTest : ::testing::Test {
    void SetUp() override {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
    }
    std::unique_ptr<IcingBuilder> started() { return startedStrand(); }
    std::unique_ptr<IcingBuilder> strand(int rings) { return pipedStrand(rings); }
    engine::World world;
};


}  // namespace

TEST_F(IcingBuilderTest, JustStartedStrandIsTwoRingsWithBothCapsOnTheStartPoint) {
    auto b = started();
    b->UpdateFrontMesh(false);
    const engine::Mesh& m = *b->fiberFrontMesh;
    EXPECT_EQ(m.name, "fberFrontMesh");
    EXPECT_EQ(m.vertexCount(), 20 * (2 + 12));
    EXPECT_EQ(m.indices.size(), 120u * 13u);
    EXPECT_EQ(b->fibers[1].vertices, b->fibers[0].vertices) << "a tip on the first ring's centre is placed as it";
    EXPECT_GT(b->fibers[1].vertexReach, 0.0f);
    for (const IcingFibers& cap : b->startFibers) EXPECT_EQ(cap.basePoint, b->fibers[0].basePoint);
    for (const IcingFibers& cap : b->endFibers) EXPECT_EQ(cap.basePoint, b->fibers[0].basePoint);
}

TEST_F(IcingBuilderTest, MeshOfNRingsHas20NVerticesAnd120NMinusOneIndicesStitchedAround) {
    for (int rings : {3, 5, 9}) {
        auto b = strand(rings);
        b->UpdateFrontMesh(true);
        const engine::Mesh& m = *b->fiberFrontMesh;
        EXPECT_EQ(m.vertexCount(), 20 * rings);
        EXPECT_EQ(m.normals.size(), m.vertices.size());
        EXPECT_EQ(m.uv.size(), m.vertices.size());
        EXPECT_EQ(m.indices.size(), 120u * static_cast<unsigned>(rings - 1));
        EXPECT_EQ(m.vertices[20 + 3], b->fibers[1].vertices[3]);
        std::string why;
        EXPECT_TRUE(m.valid(&why)) << why;
        // Ring gap 0, vertex 19 joins vertex 0 of both rings.
        const std::vector<std::uint32_t> last(m.indices.begin() + 114, m.indices.begin() + 120);
        EXPECT_EQ(last, (std::vector<std::uint32_t>{19, 20, 0, 19, 39, 20}));
        b->UpdateFrontMesh(false);
        EXPECT_EQ(b->fiberFrontMesh->vertexCount(), 20 * (rings + 12)) << "with its caps";
        EXPECT_EQ(b->fiberFrontMesh->indices.size(), 120u * static_cast<unsigned>(rings + 11));
    }
}

// Smoothing rewrites only the rings it noted; a strand last written with its caps, or an update that
// noted nothing, rewrites every ring.
TEST_F(IcingBuilderTest, SmoothingRewritesTheNotedRingsAndAnythingElseWritesThemAll) {
    auto b = strand(9);
    b->UpdateFrontMesh(false);
    const auto edit = [&b](size_t k) {
        for (Vec3& v : b->fibers[k].vertices) v.y -= 0.01f;
    };
    const auto shows = [&b](size_t k) {
        const engine::Mesh& m = *b->fiberFrontMesh;
        return std::equal(b->fibers[k].vertices.begin(), b->fibers[k].vertices.end(), m.vertices.begin() + 20 * k);
    };
    edit(3);
    b->ringChanged(3);
    b->UpdateFiberMesh(true);
    EXPECT_EQ(b->fiberFrontMesh->vertexCount(), 20 * 9);
    for (size_t k = 0; k < 9; ++k) EXPECT_TRUE(shows(k)) << "the caps dropped: ring " << k;

    edit(2);
    b->ringChanged(2);
    edit(6);
    b->noteRingEdited(6);  // travels with the next update
    b->UpdateFiberMesh(true);
    EXPECT_TRUE(shows(2));
    EXPECT_TRUE(shows(6));

    edit(7);
    b->UpdateFiberMesh(true);
    EXPECT_TRUE(shows(7)) << "nothing noted: all rings";
}

TEST_F(IcingBuilderTest, CapsShrinkTowardTheEndsAndReachAFullHalfWidthBeyondThem) {
    auto b = strand(4);
    b->UpdateFrontMesh(false);
    for (int i = 0; i < IcingBuilder::EDGE_N; ++i) {
        const float a = i / 6.0f;
        const float expected = i == 0 ? 0.01f : 0.5f * (a < 0.5f ? std::pow(2 * a, 1.35f) : std::pow(2 * a - 1, 0.35f) + 1);
        EXPECT_FLOAT_EQ(b->startFibers[i].edgeScaleFactor, expected) << "start cap ring " << i;
        EXPECT_FLOAT_EQ(b->endFibers[IcingBuilder::EDGE_N - 1 - i].edgeScaleFactor, expected) << "end cap ring " << i;
    }
    // The start runs toward -x, the end toward +x.
    EXPECT_NEAR(b->startFibers[0].basePoint.x, b->fibers.front().basePoint.x - kWidth, 1e-6f);
    EXPECT_NEAR(b->endFibers[5].basePoint.x, b->fibers.back().basePoint.x + kWidth, 1e-6f);
    EXPECT_NEAR(b->endFibers[0].basePoint.x, b->fibers.back().basePoint.x + kWidth / 6, 1e-6f);
    // Lit as domes: every cap normal leans out of its end, the more the farther out the ring sits.
    auto lean = [](const IcingFibers& ring, const Vec3& out) {
        float least = 1.0f;
        for (const Vec3& n : ring.normals) least = std::min(least, glm::dot(n, out));
        return least;
    };
    for (int i = 0; i + 1 < IcingBuilder::EDGE_N; ++i) {
        EXPECT_GT(lean(b->startFibers[i], Vec3(-1, 0, 0)), lean(b->startFibers[i + 1], Vec3(-1, 0, 0))) << "start ring " << i;
        EXPECT_GT(lean(b->endFibers[IcingBuilder::EDGE_N - 1 - i], Vec3(1, 0, 0)), lean(b->endFibers[IcingBuilder::EDGE_N - 2 - i], Vec3(1, 0, 0)));
    }
    EXPECT_GT(lean(b->startFibers[IcingBuilder::EDGE_N - 1], Vec3(-1, 0, 0)), 0.05f);
    EXPECT_GT(lean(b->startFibers[0], Vec3(-1, 0, 0)), 0.95f) << "the tip of the dome faces straight out";
}

// At piping speed the nozzle's first step goes past the travel limit, so the start ring stays on the
// second. It still turns across the path and the start cap still rounds off the strand behind it, on
// the cake's side and on its top (where the ring is made with no sideways hint from the frame's up).
TEST_F(IcingBuilderTest, AStrandWhoseFirstStepJumpsStartsAcrossItsPathWithARoundedCap) {
    struct Case {
        const char* where;
        Vec3 normal, along;
    };
    for (const Case& c : {Case{"side", Vec3(1, 0, 0), Vec3(0, 0, 1)}, Case{"top", Vec3(0, 1, 0), Vec3(1, 0, 0)}}) {
        SCOPED_TRACE(c.where);
        auto b = std::make_unique<IcingBuilder>(0.03f, kWidth);
        b->AddFiber(hitAt(Vec3(0.0f), c.normal), kWidth, Vec2(0, 1), Vec2(0, 0));
        b->AddFiber(hitAt(Vec3(0.0f), c.normal), kWidth, Vec2(0, 1), Vec2(0, 0));
        for (int k = 1; k <= 3; ++k) b->AddFiber(hitAt(c.along * (0.07f * k), c.normal), kWidth, Vec2(0, 1), Vec2(0, 0));
        b->UpdateFrontMesh(false);

        const IcingFibers& first = b->fibers[0];
        ASSERT_EQ(first.basePoint, b->fibers[1].basePoint);
        EXPECT_NEAR(glm::dot(glm::normalize(first.upOffset), c.along), 0.0f, 1e-5f) << "across the path";
        EXPECT_NEAR(glm::length(first.upOffset), kWidth, 1e-5f);
        for (int j = 0; j < IcingFibers::ARC_N; ++j)
            EXPECT_NEAR(glm::distance(first.vertices[j], b->fibers[1].vertices[j]), 0.0f, 1e-5f) << "vertex " << j;
        const Vec3 tip = b->startFibers[0].basePoint - first.basePoint;
        EXPECT_NEAR(glm::distance(tip, -c.along * kWidth), 0.0f, 1e-5f) << "the cap reaches a half width behind";
    }
}

TEST_F(IcingBuilderTest, EjectFreezesTheCapsIntoTheRingsAndKeepsTheLength) {
    auto b = strand(6);
    const float length = b->GetTotalFiberLength();
    EXPECT_NEAR(length, 0.04f * 5, 1e-6f);
    const size_t rings = b->fibers.size();
    EXPECT_FLOAT_EQ(b->EjectPeel(), length);
    EXPECT_FLOAT_EQ(b->GetTotalFiberLength(), length);
    EXPECT_EQ(b->fibers.size(), rings + 12);
    EXPECT_EQ(b->fibers.front().edgeScaleFactor, 0.01f);
    b->needsVisualUpdate = true;
    b->UpdateFiberMesh(true);
    EXPECT_FALSE(b->needsVisualUpdate);
    EXPECT_EQ(b->fiberFrontMesh->vertexCount(), static_cast<int>(20 * (rings + 12)));
}

// A fast nozzle lays several rings in one step: the mesh still takes only the strand's new end.
TEST_F(IcingBuilderTest, AStepThatLaysSeveralRingsWritesOnlyTheStrandsEnd) {
    auto b = strand(40);
    b->UpdateFrontMesh(false);
    engine::Mesh& m = *b->fiberFrontMesh;
    m.changesTaken(0);
    const unsigned since = m.version(engine::MeshPositions);
    for (int k = 40; k < 43; ++k) b->AddFiber(hitAt(Vec3(0.04f * k, 0, 0)), kWidth, Vec2(0, 1), Vec2(0, 0));
    b->UpdateFrontMesh(false);

    auto whole = pipedStrand(43);
    whole->UpdateFrontMesh(false);
    EXPECT_EQ(m.vertices, whole->fiberFrontMesh->vertices) << "the same mesh as one written whole";
    const std::vector<std::uint64_t>* blocks = m.changedBlocks(0, since);
    ASSERT_NE(blocks, nullptr);
    for (size_t block = 0; block < 64 * blocks->size(); ++block) {
        if ((*blocks)[block / 64] >> (block % 64) & 1) { EXPECT_GE(block * 32 + 31, 20u * (6 + 38)) << block; }
    }
}

// A piped mesh already draws the frozen rings: the eject writes its ends alone, and the first smoothing
// rewrites just the rings it edits (the renderer then sends only their blocks).
TEST_F(IcingBuilderTest, AfterTheEjectSmoothingRewritesOnlyTheRingsItEdits) {
    auto b = strand(40);
    b->UpdateFrontMesh(false);
    const std::vector<Vec3> piped = b->fiberFrontMesh->vertices;
    b->EjectPeel();
    engine::Mesh& m = *b->fiberFrontMesh;
    EXPECT_EQ(m.vertices, piped) << "the eject changes nothing the mesh shows";
    m.changesTaken(0);
    const unsigned since = m.version(engine::MeshPositions);

    const size_t k = 25;
    for (Vec3& v : b->fibers[k].vertices) v.y -= 0.01f;
    b->ringChanged(k);
    b->UpdateFiberMesh(true);
    EXPECT_TRUE(std::equal(b->fibers[k].vertices.begin(), b->fibers[k].vertices.end(), m.vertices.begin() + 20 * k));
    const std::vector<std::uint64_t>* blocks = m.changedBlocks(0, since);
    ASSERT_NE(blocks, nullptr) << "marked by blocks, not whole";
    size_t marked = 0;
    for (std::uint64_t w : *blocks) marked += static_cast<size_t>(std::popcount(w));
    EXPECT_LE(marked, 2u) << "one ring of 20 vertices spans at most two blocks of 32";
}

TEST_F(IcingBuilderTest, StrandObjectsGoWithTheStrand) {
    engine::Ref<engine::GameObject> peel;
    {
        auto b = started();
        peel = b->root->gameObject();
        EXPECT_EQ(peel->name(), "peel");
        EXPECT_NE(b->root->find("front"), nullptr);
        EXPECT_NE(b->root->find("back"), nullptr);
    }
    world.tick(0.0f);
    EXPECT_FALSE(peel) << "a strand dropped by its owner takes its objects along";
}
