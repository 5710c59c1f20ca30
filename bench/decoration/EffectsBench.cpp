/*
 * Measures two per-frame effects of the cake game with Google Benchmark: drips running over a
 * layer's wall, and one peel brush stroke on a texture. The drip benchmark builds a small world by
 * hand and then times whole world ticks. The brush benchmark needs no world and calls the static
 * erase function directly on one texture.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/assets/Mesh.h"
#include "engine/assets/Texture.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PeelController.h"
#include "game/decoration/DrippiesController.h"
#include "game/decoration/DrippingPoint.h"

using namespace engine;

// One frame of drips on a smoothed layer's side wall: 96 x 64 vertices about 0.03 apart, eight points.
static void BM_DripFrame(benchmark::State& state) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    auto mesh = std::make_shared<Mesh>();
    for (int ring = 0; ring < 64; ++ring)
        for (int k = 0; k < 96; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / 96.0f;
            mesh->vertices.emplace_back(std::cos(a), 0.4f - 0.006f * static_cast<float>(ring), std::sin(a));
            mesh->normals.emplace_back(std::cos(a), 0.0f, std::sin(a));
        }
    GameObject* dropFrom = world.createObject("dropFrom");
    dropFrom->transform()->setPosition({0, 5, 0});  // deep sag: the drips never stop while measured
    world.beginConstruction();
    GameObject* cake = world.createObject("cake");
    cake->addComponent<MeshRenderer>()->mesh = mesh;
    auto* morf = cake->addComponent<MorfMesh>();
    cake->addComponent<DrippiesController>()->dropFromPosTR = dropFrom->transform();
    for (int i = 0; i < 8; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 8.0f;
        GameObject* point = world.createObject("drip", cake->transform());
        // The points sit at height 0.45, just over the top ring at 0.4, and 12 columns apart (96 /
        // 8), so their drips are spread evenly round the wall.
        point->transform()->setLocalPosition({std::cos(a), 0.45f, std::sin(a)});
        GameObject* marker = world.createObject("marker", point->transform());
        marker->transform()->setLocalScale({0.5f, 0.1f, 0.1f});
        auto* drip = point->addComponent<DrippingPoint>();
        drip->speed = 0.05f;
        drip->visualMesh = marker->addComponent<MeshRenderer>();
    }
    world.endConstruction();
    morf->mesh = mesh;
    morf->vertices = mesh->vertices;
    morf->normals = mesh->normals;
    // One completion list with a 1.0 for each vertex; its length has to follow the mesh if the
    // ring or column count changes.
    morf->vxMovementCompletion = {std::vector<float>(mesh->vertices.size(), 1.0f)};
    for (auto _ : state) world.tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mesh->vertices.size()));
}
BENCHMARK(BM_DripFrame);

// One peel touch's brush on a 512 x 512 layer.
static void BM_PeelBrush(benchmark::State& state) {
    Texture texture(512, 512, Color(1.0f));
    Color erased;
    float u = 0.0f;
    for (auto _ : state) {
        // The brush centre moves by 0.003 a call and returns to 0.05 once past 0.9, so successive
        // discs overlap and u stays inside the texture. The texture is never refilled between
        // sweeps.
        u = u > 0.9f ? 0.05f : u + 0.003f;
        benchmark::DoNotOptimize(PeelController::EraseDisc(texture, {u, 0.5f}, 200.0f, erased));
    }
}
BENCHMARK(BM_PeelBrush);
