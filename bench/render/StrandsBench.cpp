// Frame cost of a cake carrying 100 piped strands, one of them growing every frame, drawn offscreen
// at 540 x 960 (the arguments: the multisample count, and whether edge smoothing stands in for it),
// including the wait for the GPU.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "tests/support/DemoScene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;
using namespace demo;

// kRings is the number of points on a strand's path and kSides the count passed to makeTubeMesh
// for its cross-section; raising either enlarges the mesh rebuilt in each timed frame.
constexpr int kStrands = 100;
constexpr int kRings = 100;
constexpr int kSides = 20;

// The path runs outwards from radius 0.3 to 0.9 while turning 0.6 radians, its height waving by
// 0.02 about 0.84. Strand 25 starts a quarter turn round (25 / 100 of a circle). `wiggle` only
// shifts the phase of the height wave, so the point count, x and z are the same for every value.
std::vector<Vec3> strandPath(int strand, float wiggle) {
    std::vector<Vec3> path;
    const float a0 = static_cast<float>(strand) / kStrands * 6.2831853f;
    for (int i = 0; i < kRings; ++i) {
        const float t = static_cast<float>(i) / (kRings - 1);
        const float a = a0 + t * 0.6f;
        const float r = 0.3f + 0.6f * t;
        path.emplace_back(r * std::cos(a), 0.84f + 0.02f * std::sin(t * 40.0f + wiggle), r * std::sin(a));
    }
    return path;
}

// A third argument, beside the two named above, sets the _ColourAid shader global; only the last
// argument set turns it on.
void BM_CakeWith100Strands(benchmark::State& state) {
    Time::reset();
    AppOptions options;
    options.mode = AppMode::Offscreen;
    options.samples = static_cast<int>(state.range(0));
    App app(options);
    if (!app.open()) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    app.renderer()->setSmoothEdgesWithoutSamples(state.range(1) != 0);
    World world;
    world.setShaderGlobal("_ColourAid", static_cast<float>(state.range(2)));  // the colour aid's patterns
    buildDemoScene(world);
    auto cream = std::make_shared<Material>();
    cream->shader = "Cake";
    cream->setColor("_Color1", Color(1.0f, 0.7f, 0.8f, 1.0f));
    std::vector<std::shared_ptr<Mesh>> strands;
    for (int s = 0; s < kStrands; ++s) {
        auto mesh = makeTubeMesh(strandPath(s, 0.0f), 0.03f, kSides);
        // The colours need one entry per vertex, so they are sized from the finished mesh.
        mesh->colors.assign(mesh->vertices.size(), Color(1, 0, 0, 0));
        mesh->markChanged(MeshColors);
        GameObject* o = world.createObject("Strand");
        o->setLayer(Layers::nameToLayer("Icing"));
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = mesh;
        r->setSharedMaterial(cream);
        strands.push_back(mesh);
    }
    app.frame(world);  // shaders, first uploads

    float wiggle = 0;
    std::size_t uploaded = 0;
    for (auto _ : state) {
        // The strand being piped: new positions and normals every frame, as the builder makes them.
        wiggle += 0.1f;
        // Building the new tube is part of the measured time. It uses the same ring and side
        // counts as the set-up, so the live mesh keeps its other arrays, and only positions and
        // normals are replaced and marked as changed.
        const auto fresh = makeTubeMesh(strandPath(0, wiggle), 0.03f, kSides);
        Mesh& live = *strands[0];
        live.vertices = fresh->vertices;
        live.normals = fresh->normals;
        live.markChanged(MeshPositions | MeshNormals);
        app.frame(world);
        app.renderer()->finish();
        uploaded += app.renderer()->stats().uploadedBytes;
    }
    // The upload figure is a mean over all timed frames, while the draw call count below is that
    // of the last frame alone.
    state.counters["uploadKB/frame"] = benchmark::Counter(static_cast<double>(uploaded) / 1024.0 / state.iterations());
    state.counters["drawCalls"] = app.renderer()->stats().drawCalls;
    const FrameCosts costs = app.frameCosts();
    state.counters["cpuMeanMs"] = costs.meanMs;
}
BENCHMARK(BM_CakeWith100Strands)
    ->Args({4, 0, 0})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({4, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
