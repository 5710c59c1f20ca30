// One frame of each hot path of the cake, at the sizes a level has, each beside a reference loop that
// copies the bytes the path must touch once. The counter x_ref is the path's time over the reference's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/CakeMeshBuilder.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/OperationController.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kRadius = 1.0f, kHeight = 0.4f;

// Copies a buffer of `bytes` into another (memcpy, as fast as the machine streams): the bytes a hot
// path must touch, streamed once, read and written.
class Reference {
public:
    explicit Reference(std::size_t bytes) : from_(bytes / sizeof(float), 1.0f), to_(bytes / sizeof(float)) {}
    double run() {
        const auto t0 = Clock::now();
        std::memcpy(to_.data(), from_.data(), from_.size() * sizeof(float));
        benchmark::DoNotOptimize(to_.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

private:
    std::vector<float> from_, to_;
};

// Times the hot path and the reference in alternating blocks, each warm in its own run and both seeing
// the same machine, and reports their medians and the ratio. The benchmark's time is the hot path's
// (manual time).
class Timing {
public:
    explicit Timing(std::size_t referenceBytes) : reference_(referenceBytes) {}
    template <class F>
    void measure(benchmark::State& state, F&& hotPath) {
        const std::size_t allocationsBefore = allocationCount();
        const auto t0 = Clock::now();
        hotPath();
        const double hot = std::chrono::duration<double>(Clock::now() - t0).count();
        allocations_ += allocationCount() - allocationsBefore;
        state.SetIterationTime(hot);
        hot_.push_back(hot);
        if (hot_.size() % kBlock == 0)
            for (int r = 0; r < kBlock; ++r) ref_.push_back(reference_.run());
    }
    void report(benchmark::State& state) {
        if (ref_.empty())
            for (int r = 0; r < kBlock; ++r) ref_.push_back(reference_.run());
        const double hot = median(hot_), ref = median(ref_);
        state.counters["hot_us"] = hot * 1e6;
        state.counters["ref_us"] = ref * 1e6;
        state.counters["x_ref"] = hot / ref;
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocations_) / static_cast<double>(std::max<std::size_t>(hot_.size(), 1));
    }

private:
    static double median(std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    static constexpr int kBlock = 64;
    Reference reference_;
    std::vector<double> hot_, ref_;
    std::size_t allocations_ = 0;  // made by the hot path
};

// A level of one icing phase and one flattening phase over a cream surface of about `vertices`
// vertices, with the turntable at speed x1.
struct Level {
    World world;
    PhaseManager* manager = nullptr;
    PhaseController_Icing* icing = nullptr;
    MorfMesh* cream = nullptr;

    explicit Level(int vertices) {
        Time::reset();
        Time::useVirtualClock(true);
        GameObject* rig = world.createObject("turntable");
        auto* turntable = rig->addComponent<RotationSpeedManager>();
        turntable->rotationTarget = rig->transform();
        // Cream vertices grow with the inverse square of their spacing.
        const float spacing = 0.03f * std::sqrt(static_cast<float>(CakeMeshBuilder::cream(kRadius, kHeight, 0.03f, 0.01f, 0.08f)->vertexCount()) /
                                                static_cast<float>(vertices));
        world.beginConstruction();
        GameObject* level = world.createObject("level");
        manager = level->addComponent<PhaseManager>();
        GameObject* creamObject = world.createObject("cream", level->transform());
        creamObject->addComponent<MeshRenderer>()->mesh = CakeMeshBuilder::cream(kRadius, kHeight, spacing, 0.01f, 0.08f);
        cream = creamObject->addComponent<MorfMesh>();
        for (int s = 0; s < 2; ++s) {
            MorfStep step;
            step.morphTargetIndex = s;
            step.minMaxAngle = s == 0 ? Vec2(0, 45) : Vec2(45, 180);
            step.completionTime = 30.0f;  // stays under way while measured
            step.previousCompletionRequirement = 0.0f;
            cream->morfSteps.push_back(step);
        }
        icing = world.createObject("icing", level->transform())->addComponent<PhaseController_Icing>();
        icing->cols = {Color(1, 0.5f, 0.6f, 1)};
        icing->morfMeshes = {cream};
        icing->targetChoppedMesh = cream;
        auto* flatten = world.createObject("flatten", level->transform())->addComponent<PhaseController_Flattening>();
        flatten->icingPhaseRef = icing;
        flatten->morfMeshes = {cream};
        manager->gamePhaseSequence = {icing, flatten};
        manager->EditorInit();
        world.endConstruction();
        world.tick(1.0f / 60.0f);  // the turntable starts; frames are 1/60 s from here on
    }
    OperationController& op() { return *OperationController::instance(); }
};

// Points on the cake's side, going round.
Vec3 sidePoint(int i, float height = 0.2f) {
    const float a = kTwoPi * static_cast<float>(i % 360) / 360.0f;
    return Vec3(std::cos(a) * kRadius, height, std::sin(a) * kRadius);
}

RaycastHit surfaceHit(const Vec3& p) {
    RaycastHit hit;
    hit.normal = safeNormalize(Vec3(p.x, 0.0f, p.z));
    hit.point = p;
    return hit;
}

}  // namespace

static void BM_SpherePaint(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    MorfMesh& cream = *level.cream;
    // What it must move: the working colours into the mesh.
    Timing timing(cream.vcolors.size() * sizeof(Color));
    int i = 0;
    for (auto _ : state) {
        const Vec3 p = sidePoint(i) - safeNormalize(sidePoint(i)) * 0.02f;
        ++i;
        timing.measure(state, [&] { cream.VertexPaintOperation_Sphere(p, Vec3(0, 1, 0), p - Vec3(0, 0, 85.6f)); });
    }
    timing.report(state);
    state.counters["vertices"] = static_cast<double>(cream.vertices.size());
}
BENCHMARK(BM_SpherePaint)->Arg(10000)->UseManualTime();

static void BM_MixedShift(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    level.manager->MoveToNextPhase();
    MorfMesh& cream = *level.cream;
    const std::size_t n = cream.vertices.size();
    // The completions of both steps read, the positions and normals written into the mesh.
    Timing timing(2 * n * sizeof(float) + 2 * n * sizeof(Vec3));
    int i = 0;
    for (auto _ : state) {
        const Vec3 p = sidePoint(i++);
        const Vec3 normal = safeNormalize(Vec3(p.x, 0, p.z));
        const Ray ray{p - normal * 0.02f, -normal};
        timing.measure(state, [&] { benchmark::DoNotOptimize(cream.VertexShiftOperation_Mixed(normal, ray, 0.2f)); });
    }
    timing.report(state);
    state.counters["vertices"] = static_cast<double>(n);
}
BENCHMARK(BM_MixedShift)->Arg(10000)->UseManualTime();

static void BM_StrandFlatten(benchmark::State& state) {
    const int strands = static_cast<int>(state.range(0)), rings = static_cast<int>(state.range(1));
    Level level(4000);
    // Strands round the side at ten heights, rings about 0.035 apart.
    for (int s = 0; s < strands; ++s) {
        auto strand = std::make_unique<IcingBuilder>(0.03f, 0.0856f);
        const float height = 0.05f + 0.3f * static_cast<float>(s % 10) / 10.0f;
        for (int r = 0; r < rings; ++r)
            strand->AddFiber(surfaceHit(sidePoint(s * 37 + r * 2, height)), 0.0856f, Vec2(0, 1), Vec2(0, 0));
        strand->EjectPeel();
        level.icing->_oldIcings.push_back(std::move(strand));
    }
    level.manager->MoveToNextPhase();
    OperationController& op = level.op();
    const Transform& frame = *level.cream->transform();
    // Every ring's vertices are within the data it must consider.
    std::size_t vertexBytes = 0;
    for (const auto& s : level.icing->_oldIcings) vertexBytes += s->fibers.size() * IcingFibers::ARC_N * sizeof(Vec3);
    Timing timing(vertexBytes);
    int i = 0;
    for (auto _ : state) {
        const Vec3 p = sidePoint(i++);
        const Vec3 n = safeNormalize(Vec3(p.x, 0, p.z));
        timing.measure(state, [&] { op.FlattenOp(frame, Ray{p - n * 0.02f, -n}, n, 5.0f, 0.04f, 1.0f); });
    }
    timing.report(state);
}
BENCHMARK(BM_StrandFlatten)->Args({100, 100})->UseManualTime();

static void BM_IcingMatch(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    const std::size_t n = level.cream->vcolors.size();
    std::vector<Color> targets(n);
    for (std::size_t i = 0; i < n; ++i) targets[i] = Color(i % 3 == 0, i % 3 == 1, 0, i % 3 == 2);
    level.icing->setTargets(targets);
    // The painted colours and the targets are read. A read in play follows the painted vertices; this
    // is what scoring every vertex costs (after the colours are rewritten whole).
    Timing timing(2 * n * sizeof(Color));
    for (auto _ : state)
        timing.measure(state, [&] {
            level.cream->colorsEdited();
            benchmark::DoNotOptimize(level.icing->CalculateIcingMatch());
        });
    timing.report(state);
    state.counters["vertices"] = static_cast<double>(n);
}
BENCHMARK(BM_IcingMatch)->Arg(10000)->UseManualTime();

// One piping step of a strand of about 300 rings (a new tip about every other step) with its mesh
// rebuilt, caps included, and the allocations it makes once the strand's buffers have grown.
static void BM_PipingStep(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    Level level(4000);
    IcingMaker& maker = level.op().icingMaker();
    int i = 0;
    auto step = [&] {
        // 0.02 a step round the top: under the travel limit of 0.03, so every other step adds a ring.
        const float a = 0.02f * static_cast<float>(i++) / 0.8f;
        RaycastHit hit;
        hit.point = Vec3(std::cos(a) * 0.8f, kHeight, std::sin(a) * 0.8f);
        hit.normal = Vec3(0, 1, 0);
        maker.IcingUpdate(hit, Vec2(0, 1), Vec2(0, 0), 0.08f);
    };
    step();
    while (static_cast<int>(maker.icingBuilder->fibers.size()) < rings) step();
    // Grow the buffers past what the run needs, then start over from the snapshot; every ten rings
    // the strand goes back to it (its buffers keep their size).
    const std::vector<IcingFibers> snapshot = maker.icingBuilder->fibers;
    const int snapshotStep = i;
    while (static_cast<int>(maker.icingBuilder->fibers.size()) < rings + 12) step();
    maker.icingBuilder->fibers = snapshot;
    i = snapshotStep;

    // The tube's positions, normals and texture coordinates written.
    Timing timing(static_cast<std::size_t>(rings + 12) * IcingFibers::ARC_N * (2 * sizeof(Vec3) + sizeof(Vec2)));
    for (auto _ : state) {
        if (static_cast<int>(maker.icingBuilder->fibers.size()) >= rings + 10) {
            maker.icingBuilder->fibers = snapshot;
            i = snapshotStep;
        }
        timing.measure(state, step);
    }
    timing.report(state);
    state.counters["rings"] = static_cast<double>(maker.icingBuilder->fibers.size());
}
BENCHMARK(BM_PipingStep)->Arg(300)->UseManualTime();
