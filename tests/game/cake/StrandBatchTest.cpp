/*
 * Checks that ended icing strands are merged into one mesh per material under their layer and
 * still look as they did when drawn singly. Strands are built with IcingBuilder and handed over by
 * adding them to a phase's list; a world tick then moves the batching on. While a strand is
 * joining, its own renderer stays on, and it goes off once the merged mesh draws it. The plain
 * tests inspect mesh contents and renderer flags, while the drawing test compares rendered images
 * and draw calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/GlScene.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/PhaseController.h"
#include "game/cake/StrandBatch.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kWidth = 0.0856f;

// A phase that only keeps strands, as a cream phase does.
class StrandPhase : public PhaseController {
public:
    IcingList strands;
    IcingList* oldIcings() override { return &strands; }
};

engine::RaycastHit hitAt(const Vec3& p) {
    engine::RaycastHit hit;
    hit.point = p;
    hit.normal = Vec3(0, 1, 0);
    return hit;
}

// A strand piped along +x with rings 0.04 apart and ended, under `parent` at height `y`.
std::unique_ptr<IcingBuilder> endedStrand(int rings, engine::Transform* parent, float y,
                                          std::shared_ptr<engine::Material> material) {
    // The first two rings start at the origin and UpdateLastFibers moves the newest on to 0.04.
    // The loop adds the rest at 0.04 * k, so `rings` should be at least 2. A strand of 30 rings
    // ends at 1.16.
    auto b = std::make_unique<IcingBuilder>(0.03f, kWidth);
    b->AddFiber(hitAt(Vec3(0.0f)), kWidth, Vec2(0, 1), Vec2(0, 0));
    b->AddFiber(hitAt(Vec3(0.0f)), kWidth, Vec2(0, 1), Vec2(0, 0));
    b->UpdateLastFibers(hitAt(Vec3(0.04f, 0, 0)), Vec2(0, 1), Vec2(0, 0));
    for (int k = 2; k < rings; ++k) b->AddFiber(hitAt(Vec3(0.04f * k, 0, 0)), kWidth, Vec2(0, 1), Vec2(0, 0));
    b->UpdateFrontMesh(false);
    b->EjectPeel();
    b->root->setParent(parent, true);
    b->root->setLocalPosition(Vec3(0, y, 0));
    // The tilt depends on the height, so strands differ in rotation as well as position, and a
    // merge that ignored either would be noticed.
    b->root->setLocalRotation(glm::angleAxis(0.3f * y, Vec3(1, 0, 0)));
    b->front->getComponent<engine::MeshRenderer>()->setSharedMaterial(std::move(material));
    return b;
}

engine::MeshRenderer* rendererOf(const IcingBuilder& b) { return b.front->getComponent<engine::MeshRenderer>(); }

// The merged meshes under `parent`.
std::vector<engine::MeshRenderer*> mergedUnder(engine::Transform* parent) {
    std::vector<engine::MeshRenderer*> merged;
    // Order follows the layer's children, so the mesh of the first colour to join comes first.
    for (engine::Transform* child : parent->children())
        if (child->gameObject()->name() == "Strands") merged.push_back(child->gameObject()->getComponent<engine::MeshRenderer>());
    return merged;
}

int drawnTriangles(const engine::Mesh& m) {
    int n = 0;
    // A strand that is hidden or has moved keeps its place in the index list with triangles whose
    // three indices are equal. Those draw nothing and are not counted.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
        n += m.indices[t] != m.indices[t + 1] || m.indices[t] != m.indices[t + 2] ? 1 : 0;
    return n;
}

struct StrandBatchTest : ::testing::Test {
    void SetUp() override {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        layer = world.createObject("layer");
        layer->transform()->setPosition(Vec3(0, 2, 0));
        phase = world.createObject("phase")->addComponent<StrandPhase>();
    }
    void tick() { world.tick(1.0f / 60.0f); }
    engine::World world;
    engine::GameObject* layer = nullptr;
    StrandPhase* phase = nullptr;
};

// Drawn for real, for the pixels.
struct StrandBatchDrawTest : frosting_test::GlTest {
    engine::World world;
};

}  // namespace

// A short ended strand joins its colour's mesh over two frames (vertices, then triangles), where it drew;
// hidden, it leaves no triangle; grown past its room, it draws itself until it has joined again.
TEST_F(StrandBatchTest, EndedStrandsJoinTheirColoursMeshAndFollowWhatBecomesOfThem) {
    auto cream = std::make_shared<engine::Material>(), berry = std::make_shared<engine::Material>();
    // The strands have 4, 5 and 6 rings in cream, berry and cream. Two ticks pass before the next
    // is added, so they join one at a time and in this order.
    for (int i = 0; i < 3; ++i) {
        phase->strands.push_back(endedStrand(4 + i, layer->transform(), 0.1f * i, i == 1 ? berry : cream));
        tick();
        EXPECT_TRUE(rendererOf(*phase->strands[i])->enabled()) << "strand " << i << " drawn by itself while its vertices go up";
        tick();
        EXPECT_FALSE(rendererOf(*phase->strands[i])->enabled()) << "strand " << i << " drawn by its colour's mesh";
    }
    std::vector<engine::MeshRenderer*> merged = mergedUnder(layer->transform());
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]->sharedMaterial, cream);
    const engine::Mesh& creamMesh = *merged[0]->mesh;
    const IcingBuilder& third = *phase->strands[2];
    EXPECT_EQ(drawnTriangles(creamMesh), phase->strands[0]->fiberFrontMesh->triangleCount() + third.fiberFrontMesh->triangleCount());
    EXPECT_TRUE(creamMesh.valid());
    // The third strand's vertices follow the first's in the cream mesh. The two meshes have
    // different transforms, so the comparison is made in world space.
    const size_t thirdAt = phase->strands[0]->fiberFrontMesh->vertices.size();
    const Vec3 drawn = merged[0]->transform()->localToWorldMatrix() * engine::Vec4(creamMesh.vertices[thirdAt + 5], 1);
    const Vec3 own = third.front->transform()->localToWorldMatrix() * engine::Vec4(third.fiberFrontMesh->vertices[5], 1);
    EXPECT_LT(glm::distance(drawn, own), 1e-5f);

    // Hiding and showing take one tick each, because the vertices stay in the mesh and just the
    // triangles change.
    third.front->setActive(false);
    tick();
    EXPECT_EQ(drawnTriangles(creamMesh), phase->strands[0]->fiberFrontMesh->triangleCount());
    third.front->setActive(true);
    tick();
    EXPECT_EQ(drawnTriangles(creamMesh), phase->strands[0]->fiberFrontMesh->triangleCount() + third.fiberFrontMesh->triangleCount());

    IcingBuilder& first = *phase->strands[0];
    // A fifth ring no longer fits the space reserved for four. After one tick the strand draws
    // itself and its old triangles are gone; after the second it is back, now behind the third
    // strand, which is why the last vertex is compared.
    first.AddFiber(hitAt(Vec3(0.2f, 0, 0)), kWidth, Vec2(0, 1), Vec2(0, 0));
    first.UpdateFrontMesh(false);
    tick();
    EXPECT_TRUE(rendererOf(first)->enabled());
    EXPECT_EQ(drawnTriangles(creamMesh), third.fiberFrontMesh->triangleCount());
    tick();
    EXPECT_FALSE(rendererOf(first)->enabled());
    EXPECT_EQ(drawnTriangles(creamMesh), first.fiberFrontMesh->triangleCount() + third.fiberFrontMesh->triangleCount());
    EXPECT_TRUE(creamMesh.valid());
    const Vec3 tip = merged[0]->transform()->localToWorldMatrix() * engine::Vec4(creamMesh.vertices.back(), 1);
    const Vec3 ownTip = first.front->transform()->localToWorldMatrix() * engine::Vec4(first.fiberFrontMesh->vertices.back(), 1);
    EXPECT_LT(glm::distance(tip, ownTip), 1e-5f) << "the grown strand sits at the end of its colour's mesh";
}

// A long strand joins over several frames, each adding no more than a frame allows, and draws itself
// until all of it is in.
TEST_F(StrandBatchTest, ALongStrandJoinsAFewKilobytesAFrame) {
    auto cream = std::make_shared<engine::Material>();
    phase->strands.push_back(endedStrand(300, layer->transform(), 0.0f, cream));
    const engine::Mesh& own = *phase->strands[0]->fiberFrontMesh;
    tick();
    const engine::Mesh& merged = *mergedUnder(layer->transform()).at(0)->mesh;
    size_t vertices = 0, indices = 0;
    int frames = 1;
    for (; rendererOf(*phase->strands[0])->enabled() && frames < 100; ++frames) {
        // Counts 32 bytes for a vertex and 4 for an index, against the sizes seen a frame earlier.
        // The first pass starts from zero and so covers the tick before the loop.
        EXPECT_LE((merged.vertices.size() - vertices) * 32 + (merged.indices.size() - indices) * 4, StrandBatch::JOIN_BYTES_PER_FRAME);
        vertices = merged.vertices.size();
        indices = merged.indices.size();
        tick();
    }
    EXPECT_GT(frames, 6) << "about 330 KB of vertices and triangles";
    EXPECT_EQ(merged.vertices.size(), own.vertices.size());
    EXPECT_EQ(drawnTriangles(merged), own.triangleCount());
    EXPECT_TRUE(merged.valid());
}

// Two colours, six strands ended one after another: each frame draws the strands still apart and one
// mesh per colour, and shows what the strands drawn one by one show, also while smoothing moves them.
TEST_F(StrandBatchDrawTest, BatchedStrandsShowWhatTheyShowedApartAndKeepDeforming) {
    using frosting_test::material;
    frosting_test::addCamera(world, Color(0, 0, 0, 1));
    engine::GameObject* layer = world.createObject("layer");
    layer->transform()->setPosition(Vec3(-0.4f, 0.0f, 0.9f));
    auto* phase = world.createObject("phase")->addComponent<StrandPhase>();
    const auto cream = material("Standard", Color(1, 1, 1, 1)), berry = material("Standard", Color(1, 0, 0.5f, 1));
    IcingList pending;
    // Waiting strands already hang under the layer and are drawn, but batching does not see them
    // until they enter the phase's list.
    for (int i = 0; i < 6; ++i) pending.push_back(endedStrand(30, layer->transform(), 0.07f * i - 0.2f, i % 2 ? berry : cream));

    const auto differing = [](const engine::Texture& a, const engine::Texture& b) {
        int n = 0;
        for (size_t p = 0; p < a.pixels().size(); ++p) {
            // Sums the colour differences of a pixel and ignores up to 24, so slight rounding
            // between the two ways of drawing does not count. Both images must have the same size.
            const engine::Rgba8 x = a.pixels()[p], y = b.pixels()[p];
            n += std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b) > 24 ? 1 : 0;
        }
        return n;
    };
    // The same frame with every strand drawing itself.
    const auto apart = [&]() {
        // Swaps the merged meshes for the strands' own renderers, draws without a tick so that
        // batching cannot step in, and swaps back. It switches all strand renderers off at the
        // end, so call it only when every strand has joined.
        const std::vector<engine::MeshRenderer*> merged = mergedUnder(layer->transform());
        for (engine::MeshRenderer* m : merged) m->setEnabled(false);
        for (const auto& s : phase->strands) rendererOf(*s)->setEnabled(true);
        auto image = draw(world);
        for (engine::MeshRenderer* m : merged) m->setEnabled(true);
        for (const auto& s : phase->strands) rendererOf(*s)->setEnabled(false);
        return image;
    };

    world.tick(1.0f / 60.0f);
    const auto before = draw(world);
    ASSERT_EQ(renderer().stats().drawCalls, 6);
    for (int i = 0; i < 6; ++i) {
        phase->strands.push_back(std::move(pending[i]));
        world.tick(1.0f / 60.0f);
        const auto image = draw(world);
        SCOPED_TRACE(i);
        // Strand i and those after it make 6 - i single draws, and the earlier ones fill at most
        // two colour meshes. For i = 3 that is 3 + 2 = 5.
        EXPECT_EQ(renderer().stats().drawCalls, 6 - i + std::min(i, 2)) << "the newest strand still by itself";
        EXPECT_LE(differing(*image, *before), 3);
        world.tick(1.0f / 60.0f);
        EXPECT_LE(differing(*draw(world), *before), 3);
        // Now strand i is merged too: i = 0 gives 5 + 1 = 6 draws, and i = 5 gives 0 + 2 = 2.
        EXPECT_EQ(renderer().stats().drawCalls, 5 - i + std::min(i + 1, 2)) << "then in its colour's mesh";
    }

    // Smoothing presses the middle of a strand down and rewrites it without its caps.
    IcingBuilder& pressed = *phase->strands[2];
    // Ten rings are lowered, each with its base point, and reported through ringChanged. The
    // number of rings stays the same, so the strand remains in its mesh and the draw count at 2.
    for (size_t k = 14; k < 24; ++k) {
        for (Vec3& v : pressed.fibers[k].vertices) v.y -= 0.05f;
        pressed.fibers[k].basePoint.y -= 0.05f;
        pressed.ringChanged(k);
    }
    world.tick(1.0f / 60.0f);
    const auto smoothed = draw(world);
    EXPECT_EQ(renderer().stats().drawCalls, 2);
    EXPECT_GT(differing(*smoothed, *before), 20) << "the pressed strand moved on screen";
    EXPECT_LE(differing(*smoothed, *apart()), 3);

    // A later edit of a few rings only.
    for (Vec3& v : pressed.fibers[5].vertices) v.y += 0.05f;
    pressed.ringChanged(5);
    world.tick(1.0f / 60.0f);
    const auto edited = draw(world);
    // The first check shows that the small edit reached the screen, the second that the merged
    // mesh did not keep the ring's old position.
    EXPECT_GT(differing(*edited, *smoothed), 0);
    EXPECT_LE(differing(*edited, *apart()), 3);
}
