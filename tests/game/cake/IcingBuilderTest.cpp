#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/GlScene.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/StrandBatch.h"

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

// Drawn for real: the merged meshes need several frames to reach the GPU.
struct StrandBatchDrawTest : frosting_test::GlTest {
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

// Finished strands move into one mesh per colour under their parent, where they drew before.
TEST_F(IcingBuilderTest, FinishedStrandsMergeIntoOneMeshPerMaterial) {
    engine::GameObject* layer = world.createObject("layer");
    layer->transform()->setPosition(Vec3(0, 2, 0));
    auto cream = std::make_shared<engine::Material>(), berry = std::make_shared<engine::Material>();
    std::vector<std::unique_ptr<IcingBuilder>> strands;
    std::vector<Vec3> drawnAt;  // the first vertex of each strand, in world space
    for (int i = 0; i < 3; ++i) {
        auto b = strand(4 + i);
        b->UpdateFrontMesh(false);
        b->root->setParent(layer->transform(), true);
        b->root->setLocalPosition(Vec3(0.5f * i, 0, 0));
        b->root->setLocalRotation(glm::angleAxis(0.7f * i, Vec3(0, 1, 0)));
        auto* r = b->front->getComponent<engine::MeshRenderer>();
        r->setSharedMaterial(i == 1 ? berry : cream);
        drawnAt.push_back(b->front->transform()->localToWorldMatrix() * engine::Vec4(b->fiberFrontMesh->vertices[0], 1));
        strands.push_back(std::move(b));
    }
    StrandBatch::merge(strands);
    engine::GameObject* batch = layer->transform()->children().back()->gameObject();
    ASSERT_TRUE(batch->getComponent<StrandBatch>());
    EXPECT_TRUE(strands[0]->front->getComponent<engine::MeshRenderer>()->enabled()) << "drawn by itself until merged";
    world.tick(1.0f / 60.0f);  // up to STRANDS_PER_FRAME strands a frame

    std::vector<engine::MeshRenderer*> merged;
    for (engine::Transform* child : batch->transform()->children())
        if (child->gameObject()->name() == "Strands") merged.push_back(child->gameObject()->getComponent<engine::MeshRenderer>());
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]->sharedMaterial, cream);
    EXPECT_EQ(merged[1]->sharedMaterial, berry);
    const size_t creamVertices = strands[0]->fiberFrontMesh->vertexCount() + strands[2]->fiberFrontMesh->vertexCount();
    ASSERT_EQ(merged[0]->mesh->vertexCount(), creamVertices);
    EXPECT_EQ(merged[0]->mesh->indices.size(),
              strands[0]->fiberFrontMesh->indices.size() + strands[2]->fiberFrontMesh->indices.size());
    EXPECT_TRUE(merged[0]->mesh->valid());
    const Mat4 toWorld = merged[0]->transform()->localToWorldMatrix();
    const Vec3 third = toWorld * engine::Vec4(merged[0]->mesh->vertices[strands[0]->fiberFrontMesh->vertexCount()], 1);
    EXPECT_NEAR(glm::distance(third, drawnAt[2]), 0.0f, 1e-5f) << "the third strand where it was drawn";
    for (const auto& s : strands) EXPECT_FALSE(s->front->getComponent<engine::MeshRenderer>()->enabled());
}

// Until a merged mesh is all on the GPU its strands draw themselves; then it takes over in one frame.
// No frame shows a strand less, or twice.
TEST_F(StrandBatchDrawTest, MergedStrandsTakeOverWithoutAFrameShowingLessOrMore) {
    using frosting_test::material;
    frosting_test::addCamera(world, Color(0, 0, 0, 1));
    engine::GameObject* layer = world.createObject("layer");
    layer->transform()->setPosition(Vec3(-0.4f, 0.0f, 0.9f));
    const auto cream = material("Unlit", Color(1, 1, 1, 1)), berry = material("Unlit", Color(1, 0, 0.5f, 1));
    std::vector<std::unique_ptr<IcingBuilder>> strands;
    for (int i = 0; i < 6; ++i) {
        auto b = pipedStrand(30);
        b->UpdateFrontMesh(false);
        b->root->setParent(layer->transform(), true);
        b->root->setLocalPosition(Vec3(0, 0.07f * i - 0.2f, 0));
        b->front->getComponent<engine::MeshRenderer>()->setSharedMaterial(i % 2 ? berry : cream);
        strands.push_back(std::move(b));
    }
    const auto before = draw(world);
    ASSERT_EQ(renderer().stats().drawCalls, 6);

    StrandBatch::merge(strands);
    int swappedAt = -1;
    for (int frame = 0; frame < 30 && swappedAt < 0; ++frame) {
        world.tick(1.0f / 60.0f);
        const auto image = draw(world);
        SCOPED_TRACE(frame);
        const int draws = renderer().stats().drawCalls;
        // Six strands, three of each colour; one colour's merged mesh may arrive before the other's.
        ASSERT_TRUE(draws == 6 || draws == 4 || draws == 2) << draws << " draw calls";
        if (draws == 2) swappedAt = frame;
        int changed = 0;
        for (size_t p = 0; p < image->pixels().size(); ++p) {
            const engine::Rgba8 a = image->pixels()[p], b = before->pixels()[p];
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24 ? 1 : 0;
        }
        EXPECT_LE(changed, 3) << "pixels that differ from the strands drawn one by one";
        EXPECT_LE(renderer().stats().uploadedBytes, engine::Renderer::kUploadBudgetBytes);
    }
    EXPECT_GT(swappedAt, 2) << "the merged meshes took frames to arrive";
    for (const auto& s : strands) EXPECT_FALSE(s->front->getComponent<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(world.findObjectOfType<StrandBatch>()->done());
}
