/*
 * Casts rays into small scenes and compares the object hit, the distance, the normal, the triangle
 * and the texture coordinate with figures worked out by hand. The scenes are changed between
 * casts, mostly with no tick in between, so a query has to see colliders where and how they are at
 * that moment. The tree tests record a grid's hit distances with no tree file, then write a baked
 * tree under the mesh's resource path, set the mesh on a collider and expect the same distances
 * whether the file is accepted or refused. The last tests cover how long a PhysicsWorld lives and
 * how components are made by name.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <unistd.h>

#include "PhysicsScene.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/CollisionTree.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

using RaycastTest = PhysicsScene;

// The ray runs down the Z axis through the centres of all three boxes. The single query has to
// return the smallest distance, and the list has to be sorted by distance, so it comes back in the
// reverse of the order in which the boxes were made.
TEST_F(RaycastTest, NearestHitAmongSeveralAndAllHitsInOrder) {
    // Made far to near, so that registration order can't pass for distance order.
    box("far", {0, 0, 8});
    box("middle", {0, 0, 5});
    GameObject* nearBox = box("near", {0, 0, 2});

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.gameObject(), nearBox);
    // The near box is centred at z = 2 and its front face lies half a unit closer, at 1.5. The ray
    // starts at the origin and runs along Z, so distance and point.z are the same number.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    // Boxes have no triangles, which is reported as -1. Mesh hits count their triangles from 0.
    EXPECT_EQ(hit.triangleIndex, -1);

    const auto all = Physics::raycastAll(ray({0, 0, 0}, {0, 0, 1}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].gameObject()->name(), "near");
    EXPECT_EQ(all[1].gameObject()->name(), "middle");
    EXPECT_EQ(all[2].gameObject()->name(), "far");
    // The far box's front face: 8 - 0.5 = 7.5.
    EXPECT_NEAR(all[2].distance, 7.5f, 1e-3f);
}

TEST_F(RaycastTest, LayerMaskAndMaxDistanceChooseTheHit) {
    box("default", {0, 0, 2});
    box("paint", {0, 0, 5}, Vec3(1.0f), Layers::nameToLayer("PaintLayer"));
    box("ignored", {0, 0, 1}, Vec3(0.5f), Layers::nameToLayer("Ignore Raycast"));
    // getMask gives a mask to be combined with |, while nameToLayer above gives the layer that an
    // object is put on. The two are not interchangeable.
    const unsigned paint = Layers::getMask("PaintLayer");
    const unsigned both = Layers::getMask("Default") | paint;

    struct Case {
        unsigned mask;
        float maxDistance;
        const char* expected;  // null: no hit
    } cases[] = {
        {Physics::DefaultRaycastLayers, Physics::Infinity, "default"},
        {Physics::AllLayers, Physics::Infinity, "ignored"},
        {paint, Physics::Infinity, "paint"},
        {paint, 100.0f, "paint"},
        {paint, 4.4f, nullptr},
        {both, 1.4f, nullptr},
        {both, 1.6f, "default"},
        {Layers::getMask("Board"), Physics::Infinity, nullptr},
        {0u, Physics::Infinity, nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool found = Physics::raycast(ray({0, 0, 0}, {0, 0, 1}), hit, c.maxDistance, c.mask);
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " max " << c.maxDistance);
        if (!c.expected) {
            // The streamed text is evaluated only when the expectation fails, that is when
            // something was hit, so hit.gameObject() is not used after a miss.
            EXPECT_FALSE(found) << "hit " << hit.gameObject()->name();
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(hit.gameObject()->name(), c.expected);
        }
    }
}

// The quad lies in the plane z = 0 and its diagonal from (0,0) to (1,1) splits it into two
// triangles. Points with x > y belong to triangle 0, points with y > x to triangle 1. One ray is
// cast at each triangle, from opposite sides.
TEST_F(RaycastTest, MeshHitGivesTriangleBarycentricAndTextureCoordinate) {
    GameObject* g = world.createObject("quad");
    g->addComponent<MeshCollider>()->setMesh(unitQuad());

    // The ray enters from -Z at local (0.75, 0.25): inside triangle 0 (0,1,2).
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(ray({0.75f, 0.25f, -3}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.triangleIndex, 0);
    EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f) << "faces the ray";
    const Vec3 w = hit.barycentricCoordinate;
    // Barycentric weights of a point in a triangle add up to 1. Checking the sum apart from the
    // single weights shows at once when they were not normalised.
    EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-5f);
    // Corners (0,0), (1,0), (1,1): the point (0.75, 0.25) is 0.25 a + 0.5 b + 0.25 c.
    EXPECT_NEAR(w.x, 0.25f, 1e-5f);
    EXPECT_NEAR(w.y, 0.5f, 1e-5f);
    EXPECT_NEAR(w.z, 0.25f, 1e-5f);
    // The uv is blended from the corners with the same weights: 0.25 (0,0) + 0.5 (1,0) + 0.25
    // (1,1) = (0.75, 0.25). On this quad it therefore equals the local x and y of the hit point.
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.25f, 1e-5f);

    // From behind, in the other triangle: the normal flips toward the ray, the uv stays the surface's.
    ASSERT_TRUE(Physics::raycast(ray({0.2f, 0.7f, 2}, {0, 0, -1}), hit));
    // (0.2, 0.7) has y > x, so it lies on the other side of the diagonal from the first hit.
    EXPECT_EQ(hit.triangleIndex, 1);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.x, 0.2f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.7f, 1e-5f);
}

// The mesh is not set again after the move. The same collider has to be hit through its
// transform's new scale, rotation and position, and the results must come back in world units.
TEST_F(RaycastTest, MovedRotatedAndScaledMeshIsHitWhereItIsNow) {
    GameObject* g = world.createObject("quad");
    g->addComponent<MeshCollider>()->setMesh(unitQuad());
    RaycastHit hit;
    // A hit at the first pose comes before the move, so the later casts can't pass merely because
    // the collider is first placed at its final pose.
    ASSERT_TRUE(Physics::raycast(ray({0.5f, 0.5f, -1}, {0, 0, 1}), hit));

    // Twice as big, turned a quarter about Y (local +X now points to world -Z) and moved.
    g->transform()->setLocalScale({2, 2, 2});
    g->transform()->setRotation(angleAxis(90, {0, 1, 0}));
    g->transform()->setPosition({10, 0, 0});
    EXPECT_FALSE(Physics::raycast(ray({0.5f, 0.5f, -1}, {0, 0, 1}), hit)) << "the old place is empty";

    // Local (0.5, 0.5, 0) of the quad lies at world (10, 1, -1); cast along world X toward it.
    const Vec3 target = g->transform()->transformPoint({0.5f, 0.5f, 0});
    // The ray starts 5 units before the target and runs along X, which is perpendicular to the
    // turned quad. The distance must be 5 in world units; measured in the quad's doubled local
    // space it would be 2.5.
    ASSERT_TRUE(Physics::raycast(ray(target - Vec3(5, 0, 0), {1, 0, 0}), hit));
    EXPECT_NEAR(glm::length(hit.point - target), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // Texture coordinates belong to the surface, so scaling, turning and moving the quad leaves
    // the middle at (0.5, 0.5).
    EXPECT_NEAR(hit.textureCoord.x, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.5f, 1e-5f);
    EXPECT_EQ(hit.transform(), g->transform());
}

// Changes one thing at a time and casts again straight away, with no tick until the object is
// destroyed. Each switch-off is followed by a switch-on and a hit, so that a later miss can't be a
// leftover of an earlier step.
TEST_F(RaycastTest, CollidersFollowActivityEnabledFlagLayerAndPosition) {
    GameObject* parent = world.createObject("parent");
    GameObject* g = box("box", {0, 0, 3});
    g->transform()->setParent(parent->transform());
    auto* collider = g->getComponent<BoxCollider>();
    const Ray forward = ray({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(forward, hit));

    parent->setActive(false);
    EXPECT_FALSE(Physics::raycast(forward, hit)) << "inactive parent";
    parent->setActive(true);
    EXPECT_TRUE(Physics::raycast(forward, hit));

    collider->setEnabled(false);
    EXPECT_FALSE(Physics::raycast(forward, hit)) << "disabled collider";
    collider->setEnabled(true);
    EXPECT_TRUE(Physics::raycast(forward, hit));

    g->setLayer(Layers::nameToLayer("PaintLayer2"));
    // The same object is queried with its old and its new layer: the old mask must lose it as well
    // as the new one find it.
    EXPECT_FALSE(Physics::raycast(forward, hit, Physics::Infinity, Layers::getMask("Default")));
    EXPECT_TRUE(Physics::raycast(forward, hit, Physics::Infinity, Layers::getMask("PaintLayer2")));

    // Moving the parent moves the child's collider; growing the box moves its face.
    parent->transform()->setPosition({0, 10, 0});
    EXPECT_FALSE(Physics::raycast(forward, hit));
    ASSERT_TRUE(Physics::raycast(ray({0, 10, 0}, {0, 0, 1}), hit));
    collider->size = {1, 1, 3};
    ASSERT_TRUE(Physics::raycast(ray({0, 10, 0}, {0, 0, 1}), hit));
    // The centre is at z = 3 and the depth is now 3, so the front face is at 3 - 1.5 = 1.5. With
    // the former depth of 1 it was at 2.5. Writing the size field is enough; no setter is called.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);

    // destroy is followed by a tick before the cast, unlike destroyImmediate in
    // TreeFiles::distances, after which no tick is needed.
    world.destroy(g);
    world.tick(0.01f);
    EXPECT_FALSE(Physics::raycast(ray({0, 10, 0}, {0, 0, 1}), hit));
}

// The collider hits the shape it was built from, not the mesh's current vertices. Editing the
// vertices and calling markChanged leaves the hit alone. Calling setMesh rebuilds it even though
// the pointer is the same, and assigning a different mesh to sharedMesh is noticed at the next
// cast.
TEST_F(RaycastTest, MeshEditsShowOnlyAfterSetMesh) {
    auto mesh = unitQuad();
    GameObject* g = world.createObject("quad");
    auto* collider = g->addComponent<MeshCollider>();
    collider->setMesh(mesh);
    const Ray forward = ray({0.5f, 0.5f, -2}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(forward, hit));
    // The ray starts at z = -2, so each distance here is the quad's z plus 2: 2 for z = 0, 3 for z
    // = 1 and 1 for z = -1.
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);

    for (Vec3& v : mesh->vertices) v.z = 1.0f;
    mesh->markChanged(MeshPositions);
    ASSERT_TRUE(Physics::raycast(forward, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f) << "the collider keeps the shape it was built from";

    collider->setMesh(mesh);
    ASSERT_TRUE(Physics::raycast(forward, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);

    // Another mesh assigned straight to the field is picked up too.
    auto shifted = unitQuad();
    for (Vec3& v : shifted->vertices) v.z = -1.0f;
    collider->sharedMesh = shifted;
    ASSERT_TRUE(Physics::raycast(forward, hit));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
}

// A switched-off mesh collider keeps its tree for when it comes back; what was set meanwhile still counts.
TEST_F(RaycastTest, AMeshColliderSwitchedOffAndOnComesBackWithTheMeshLastSet) {
    auto mesh = unitQuad();
    GameObject* g = world.createObject("quad");
    auto* collider = g->addComponent<MeshCollider>();
    collider->setMesh(mesh);
    const Ray forward = ray({0.5f, 0.5f, -2}, {0, 0, 1});
    RaycastHit hit;
    // Switches the object off, makes the change, checks that the ray misses, switches it on and
    // returns the new distance. A miss gives -1, which is none of the expected distances and so
    // fails the comparison. The calls below build on one another: each one starts with the mesh
    // that the previous one left.
    const auto distanceAfterToggle = [&](const std::function<void()>& whileOff) {
        g->setActive(false);
        whileOff();
        EXPECT_FALSE(Physics::raycast(forward, hit));
        g->setActive(true);
        return Physics::raycast(forward, hit) ? hit.distance : -1.0f;
    };
    EXPECT_NEAR(distanceAfterToggle([] {}), 2.0f, 1e-5f);
    EXPECT_NEAR(distanceAfterToggle([&] {
        for (Vec3& v : mesh->vertices) v.z = 1.0f;
        mesh->markChanged(MeshPositions);
    }), 2.0f, 1e-5f) << "an edit without setMesh is not picked up";
    // The vertices were already moved to z = 1 by the step before; it is this setMesh, made while
    // the object is off, that brings them in.
    EXPECT_NEAR(distanceAfterToggle([&] { collider->setMesh(mesh); }), 3.0f, 1e-5f);
    auto shifted = unitQuad();
    for (Vec3& v : shifted->vertices) v.z = -1.0f;
    EXPECT_NEAR(distanceAfterToggle([&] { collider->sharedMesh = shifted; }), 1.0f, 1e-5f);
    // Enabling the component while its object is inactive must not bring the collider back. The
    // helper checks for a miss after this change, and only then activates the object.
    EXPECT_NEAR(distanceAfterToggle([&] { collider->setEnabled(false); collider->setEnabled(true); }), 1.0f, 1e-5f);
}

namespace {

// A bumpy n x n grid over [0, 1]^2 at z = height(x, y).
std::shared_ptr<Mesh> bumpyGrid(int n, float lift) {
    // Makes (n + 1)² vertices and 2n² triangles; for n = 24 that is 625 and 1152. The product of
    // sine and cosine stays within ±1, so heights stay within 0.1 of lift. The uneven surface
    // gives each ray its own distance, so a hit on a wrong triangle shows up.
    auto mesh = std::make_shared<Mesh>();
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
            mesh->vertices.push_back({u, v, lift + 0.1f * std::sin(7.0f * u) * std::cos(5.0f * v)});
            mesh->uv.push_back({u, v});
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Vertices are stored row by row, n + 1 to a row. For n = 24, x = 1, y = 2: a = 2 * 25
            // + 1 = 51, b = 52, and in the next row c = 76, d = 77. The cell's two triangles share
            // the diagonal from a to d.
            const unsigned a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            mesh->indices.insert(mesh->indices.end(), {a, b, d, a, d, c});
        }
    return mesh;
}

}  // namespace

// A resource folder of its own for tree files, and the distances of a few rays onto a mesh collider.
class TreeFiles {
public:
    // The process id in the name keeps test processes that run side by side out of each other's
    // folders. The resource root is shared state, so the old one is remembered, and the cache is
    // emptied so that nothing loaded from the old root is served from the new one.
    TreeFiles() : root_(std::filesystem::temp_directory_path() / ("trees_" + std::to_string(::getpid()))), oldRoot_(Resources::root()) {
        std::filesystem::create_directories(root_);
        Resources::setRoot(root_);
        Resources::clearCache();
    }
    // Undoes the constructor. The cache is emptied first, so that nothing loaded from this folder
    // outlives it, and the folder goes last, when the root no longer points at it.
    ~TreeFiles() {
        Resources::clearCache();
        Resources::setRoot(oldRoot_);
        std::filesystem::remove_all(root_);
    }
    // The tree file of the mesh at resource `path`.
    void write(const std::string& path, const std::string& bytes) const {
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and can be read right after. Write it before the mesh is set on a collider.
        std::ofstream(root_ / (CollisionTree::pathFor(path) + ".bytes"), std::ios::binary) << bytes;
    }
    // Puts the mesh on a new collider and casts six rays from z = -2 along +Z, so each distance is
    // 2 plus the surface height at that point. A miss is recorded as -1, which keeps the list at
    // six entries and the positions comparable between calls.
    static std::vector<float> distances(World& world, const std::shared_ptr<Mesh>& mesh) {
        GameObject* g = world.createObject("grid");
        g->addComponent<MeshCollider>()->setMesh(mesh);
        std::vector<float> out;
        RaycastHit hit;
        for (float x : {0.13f, 0.5f, 0.77f})
            for (float y : {0.21f, 0.64f})
                out.push_back(Physics::raycast({{x, y, -2}, {0, 0, 1}}, hit) ? hit.distance : -1.0f);
        // The grid has to go before the next call, or its surface would lie in the path of the
        // next mesh's rays.
        world.destroyImmediate(g);
        return out;
    }

private:
    std::filesystem::path root_, oldRoot_;
};

// Trees built ahead are used for the mesh they were built on, and only for it.
TEST_F(RaycastTest, ABakedCollisionTreeHitsLikeABuiltOneAndOnlyForItsMesh) {
    // Must come before the meshes are used: it points the resource root at the folder that write
    // fills.
    const TreeFiles files;
    const std::vector<float> built = TreeFiles::distances(world, bumpyGrid(24, 0.0f));
    auto baked = bumpyGrid(24, 0.0f);
    baked->resourcePath = "Grid";
    files.write("Grid", CollisionTree::bake(*baked));
    // Lifted by 0.5 but paired with a tree baked from the flat version. Both have the same vertex
    // and triangle counts, so only the contents can tell that the tree belongs to another mesh.
    auto stale = bumpyGrid(24, 0.5f);
    stale->resourcePath = "Stale";
    files.write("Stale", CollisionTree::bake(*bumpyGrid(24, 0.0f)));

    Log::Capture log;
    // Compared exactly, without a tolerance: a baked tree must lead to the very same floats as a
    // built one. The missing warning shows that the file was accepted and not replaced by a fresh
    // build.
    EXPECT_EQ(TreeFiles::distances(world, baked), built);
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
    const std::vector<float> lifted = TreeFiles::distances(world, stale);
    EXPECT_EQ(log.countContaining("refused (the mesh or the tree changed"), 1);
    ASSERT_EQ(lifted.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) EXPECT_NEAR(lifted[i], built[i] + 0.5f, 1e-4f) << "the mesh as it is";
}

namespace {

// Where the tree file keeps its fields (little-endian, fixed sizes).
constexpr size_t kVersionAt = 8, kQuantizationAt = 72, kNodeCountAt = 84, kNodesAt = 92, kNodeBytes = 16;

// Copies the bytes because a position in a string need not be aligned for an int. There is no
// range check: at + 4 must not exceed the file's size.
std::int32_t intAt(const std::string& file, size_t at) {
    std::int32_t v;
    std::memcpy(&v, file.data() + at, sizeof v);
    return v;
}

// Overwrites four bytes in place and leaves the length alone, so the damaged file still passes the
// length check and reaches the check meant for it.
void setAt(std::string& file, size_t at, std::int32_t v) { std::memcpy(file.data() + at, &v, sizeof v); }

}  // namespace

// Tree files come with downloaded levels too: whatever is wrong with one, it is refused with the reason
// and the tree is built, so the collider still hits where the mesh is.
TEST_F(RaycastTest, DamagedOrHostileTreeFilesAreRefusedAndTheTreeBuilt) {
    // Takes one good file, damages a copy in one way per case, and expects exactly one warning
    // with the fitting reason and the same distances as without a file. The first cases break the
    // header and the length, the next ones the indices, then the bounds, and the last one leaves a
    // plausible tree that only the content check can refuse.
    const TreeFiles files;
    const std::vector<float> built = TreeFiles::distances(world, bumpyGrid(24, 0.0f));
    const std::string good = CollisionTree::bake(*bumpyGrid(24, 0.0f));
    const auto nodes = static_cast<size_t>(intAt(good, kNodeCountAt));
    const size_t escapeOf0 = kNodesAt + 12;
    // A node's last int is negative when it is a skip and otherwise names a triangle. This finds
    // the first node of the second kind, which the triangle case needs.
    size_t leaf = 0;
    while (intAt(good, kNodesAt + leaf * kNodeBytes + 12) < 0) ++leaf;
    // The subtree records follow straight after the last node; 12 bytes into the first one is the
    // index of its root node.
    const size_t subtreeRoot = kNodesAt + nodes * kNodeBytes + 12;

    // Index cases use the first value that is out of range. The mesh has 24 * 24 * 2 = 1152
    // triangles, numbered 0 to 1151, so 1152 is one too many; likewise nodes is one past the last
    // node. INT32_MIN is a case of its own because its negation doesn't fit in 32 bits, so a check
    // that simply flips the sign would overflow.
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* reason;
    } cases[] = {
        {"empty", [](std::string& f) { f.clear(); }, "an empty file"},
        {"a few bytes", [](std::string& f) { f.resize(10); }, "not a tree file"},
        {"another magic", [](std::string& f) { f[0] = 'X'; }, "not a tree file"},
        {"another version", [](std::string& f) { setAt(f, kVersionAt, 1); }, "format 1, not 2"},
        {"cut short", [](std::string& f) { f.pop_back(); }, "cut short or overlong"},
        {"overlong", [](std::string& f) { f.push_back('\0'); }, "cut short or overlong"},
        {"huge node count", [](std::string& f) { setAt(f, kNodeCountAt, 0x7fffffff); }, "counts out of range"},
        {"a skip past the end", [&](std::string& f) { setAt(f, escapeOf0, -static_cast<std::int32_t>(nodes) - 1); },
         "node 0 points outside"},
        {"the most negative skip", [&](std::string& f) { setAt(f, escapeOf0, INT32_MIN); }, "node 0 points outside"},
        {"a triangle past the mesh", [&](std::string& f) { setAt(f, kNodesAt + leaf * kNodeBytes + 12, 24 * 24 * 2); },
         "points outside the tree or the mesh"},
        {"a subtree past the end", [&](std::string& f) { setAt(f, subtreeRoot, static_cast<std::int32_t>(nodes)); },
         "subtree 0 points outside"},
        {"not a number", [](std::string& f) { setAt(f, kQuantizationAt, 0x7fc00000); }, "bounds not finite"},
        {"steps past 16 bits", [](std::string& f) { setAt(f, kQuantizationAt, 0x4f000000); }, "beyond 16 bits"},
        {"a node's bounds", [](std::string& f) { f[kNodesAt + kNodeBytes] ^= 0x10; }, "changed since it was made"},
    };
    // Node 0 must hold a skip, not a triangle, or the two cases that overwrite its skip would test
    // something else.
    ASSERT_GT(leaf, 0u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto mesh = bumpyGrid(24, 0.0f);
        // Each case gets its own resource path, so a file cached for an earlier case can't stand
        // in for this one.
        mesh->resourcePath = "Damaged " + std::to_string(i);
        std::string file = good;
        cases[i].damage(file);
        files.write(mesh->resourcePath, file);
        Log::Capture log;
        EXPECT_EQ(TreeFiles::distances(world, mesh), built) << cases[i].name;
        EXPECT_EQ(log.count(LogLevel::Warning), 1) << cases[i].name;
        EXPECT_EQ(log.countContaining(cases[i].reason), 1) << cases[i].name << ": " << (log.entries().empty() ? "" : log.entries().front().message);
    }
}

// Four colliders that can't be hit stay in the world together: an index beyond the quad's
// vertices, a mesh with no vertices, no mesh at all, and a quad squashed to a line by a zero
// scale. The second ray goes right through that line at y = 0 and still has to miss.
TEST_F(RaycastTest, BrokenOrEmptyMeshesAreMissedWithoutCrashing) {
    Log::Capture log;
    auto broken = unitQuad();
    broken->indices = {0, 1, 7};
    world.createObject("broken")->addComponent<MeshCollider>()->setMesh(broken);
    world.createObject("empty")->addComponent<MeshCollider>()->setMesh(std::make_shared<Mesh>());
    world.createObject("none")->addComponent<MeshCollider>();
    GameObject* flat = world.createObject("flat");
    flat->addComponent<MeshCollider>()->setMesh(unitQuad());
    flat->transform()->setLocalScale({1, 0, 1});

    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast(ray({0.5f, 0.5f, -2}, {0, 0, 1}), hit));
    EXPECT_FALSE(Physics::raycast(ray({0.2f, 0.0f, -2}, {0, 0, 1}), hit));
    EXPECT_TRUE(log.contains("broken")) << "the bad mesh is named in the log";
    // The colliders are still in the world here, so stepping has to cope with them as well as
    // casting.
    steps(2);
}

TEST_F(RaycastTest, LongRaysStayPrecise) {
    ball("ball", {0, 0, 40}, 1.0f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(ray({0, 0, 0}, {0, 0, 1}), hit));
    // The centre is 40 away and the radius is 1, so the surface is met at 39. The tolerance stays
    // at a thousandth of a unit, as for the short rays above.
    EXPECT_NEAR(hit.distance, 39.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
}

// The first ray starts at the box's centre and would leave through its far face, which doesn't
// count as a hit. The others start outside: one has no direction, and the last two aim at the
// front face at 1.5 but with a limit of zero or less.
TEST_F(RaycastTest, RaysStartingInsideAShapeOrDegenerateMissIt) {
    box("box", {0, 0, 2});
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast(ray({0, 0, 2}, {0, 0, 1}), hit));
    EXPECT_FALSE(Physics::raycast(Ray{{0, 0, 0}, {0, 0, 0}}, hit));
    EXPECT_FALSE(Physics::raycast(ray({0, 0, 0}, {0, 0, 1}), hit, 0.0f));
    EXPECT_FALSE(Physics::raycast(ray({0, 0, 0}, {0, 0, 1}), hit, -1.0f));
}

// find doesn't create a PhysicsWorld; adding the first collider does, and the second collider
// joins the same one. A weak pointer watches it, since a shared one held here would keep it alive
// past its World and spoil the check.
TEST(PhysicsWorldLifetime, OnePhysicsWorldPerWorldDroppedWithIt) {
    Time::reset();
    Time::useVirtualClock(true);
    std::weak_ptr<PhysicsWorld> first;
    {
        World world;
        EXPECT_EQ(PhysicsWorld::find(&world), nullptr) << "made only when needed";
        world.createObject("a")->addComponent<BoxCollider>();
        world.createObject("b")->addComponent<SphereCollider>();
        first = PhysicsWorld::find(&world);
        ASSERT_FALSE(first.expired());
        EXPECT_EQ(first.lock()->colliderCount(), 2);
        world.tick(0.05f);
    }
    EXPECT_TRUE(first.expired());

    World next;
    RaycastHit hit;
    // raycast isn't told which world to search. The first world had a box at the origin, right in
    // this ray's path, so a hit here would mean that its colliders had survived.
    EXPECT_FALSE(Physics::raycast(Ray{{0, 0, -5}, {0, 0, 1}}, hit)) << "nothing of the old world remains";
    next.createObject("c")->addComponent<BoxCollider>();
    EXPECT_TRUE(Physics::raycast(Ray{{0, 0, -5}, {0, 0, 1}}, hit));
    EXPECT_EQ(PhysicsWorld::find(&next)->colliderCount(), 1);
}

// The names have to be registered before create can find them. Each component must also report the
// very name it was made by.
TEST(PhysicsComponents, TemplatesMakeThemByTheirTypeNames) {
    registerPhysicsComponents();
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody"}) {
        auto made = ComponentRegistry::create(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->typeName(), name);
    }
}
