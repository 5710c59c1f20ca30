/*
 * Times raycasts against a mesh collider of 20 000 triangles, and the rebuild of that collider
 * after its mesh was marked changed. Both benchmarks put the same sphere into a World of their own
 * before casting, since Physics::raycast is given no world. The first cycles through 64 fixed
 * rays; the second casts one ray after each setMesh.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {

// A unit sphere of rings x segments quads: 100 x 100 gives 20 000 triangles, about a cake's cream surface.
std::shared_ptr<Mesh> sphere(int rings, int segments) {
    auto mesh = std::make_shared<Mesh>();
    // Both loops include their end value, so 100 x 100 quads use 101 x 101 vertices: the seam
    // column exists twice, once with u = 0 and once with u = 1.
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float theta = v * 3.14159265f;
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float phi = u * 6.2831853f;
            mesh->vertices.emplace_back(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            mesh->uv.emplace_back(u, v);
        }
    }
    // A row is segments + 1 vertices long: with 100 segments, at(1, 0) is 101.
    const auto at = [segments](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            mesh->indices.insert(mesh->indices.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1),
                                                       at(r, s + 1)});
    return mesh;
}

// Rays from a camera 5 units away toward a grid of points over the sphere's face.
std::vector<Ray> toolRays() {
    std::vector<Ray> rays;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const Vec3 origin(0, 0, -5);
            // The grid runs from -0.7 to 0.7 on both axes, so its corners lie 0.99 from the centre
            // and their rays still strike the unit sphere.
            const Vec3 target(-0.7f + 0.2f * i, -0.7f + 0.2f * j, 0);
            rays.push_back({origin, glm::normalize(target - origin)});
        }
    return rays;
}

void BM_RaycastMeshCollider20k(benchmark::State& state) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    world.createObject("cake")->addComponent<MeshCollider>()->setMesh(sphere(100, 100));
    const std::vector<Ray> rays = toolRays();
    RaycastHit hit;
    Physics::raycast(rays[0], hit, 100.0f);  // builds the tree outside the timing
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += Physics::raycast(rays[i++ % rays.size()], hit, 100.0f) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    // A rate of 1.0 means that every timed ray struck the sphere.
    state.counters["hitRate"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RaycastMeshCollider20k);

// What setMesh costs after the mesh changed: the copy and the tree over 20 000 triangles.
void BM_RebuildMeshCollider20k(benchmark::State& state) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    auto mesh = sphere(100, 100);
    auto* collider = world.createObject("cake")->addComponent<MeshCollider>();
    RaycastHit hit;
    for (auto _ : state) {
        mesh->markChanged(MeshPositions);
        collider->setMesh(mesh);
        // The cast belongs to the timed work because the first ray after setMesh builds the tree;
        // without it the loop would leave that cost out.
        Physics::raycast(Ray{{0, 0, -5}, {0, 0, 1}}, hit, 100.0f);
    }
}
BENCHMARK(BM_RebuildMeshCollider20k)->Unit(benchmark::kMillisecond);

}  // namespace
