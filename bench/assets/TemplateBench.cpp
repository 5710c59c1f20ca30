// Instantiating a level-sized template: what a level start costs in object building.
#include <benchmark/benchmark.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"

namespace {

using namespace engine;

// Stands in for a game component: a few values, a list of records and references into the tree.
class BenchPhase : public Component {
public:
    struct Step {
        float target = 0;
        Vec3 normal{0, 1, 0};
        void reflect(Reflector& r) {
            r.value("target", target);
            r.value("normal", normal);
        }
    };
    const char* typeName() const override { return "BenchPhase"; }
    void reflect(Reflector& r) override {
        r.value("speed", speed);
        r.value("color", color);
        r.list("steps", steps);
        r.reference("collider", collider);
        r.reference("next", next);
        r.value("onStart", onStart);
    }
    float speed = 1;
    Color color{1.0f};
    std::vector<Step> steps;
    Ref<Transform> collider;
    Ref<BenchPhase> next;
    SceneEvent onStart;
};

// A level of `count` objects: phases of ten objects each, every object with a renderer, every
// phase root with a BenchPhase pointing at its children and at the next phase.
std::string levelText(int count) {
    // Each benchmark here calls levelText before it parses anything, so this set-up and the
    // component registration are in place for all three.
    Time::useVirtualClock(true);
    Log::setEnabled(false);
    registerRenderComponents();
    ComponentRegistry::add<BenchPhase>("BenchPhase");
    World world;
    GameObject* level = world.createObject("Level");
    BenchPhase* previous = nullptr;
    // The count includes the level object, hence the start at 1. For 100 objects, nine full phases
    // bring it to 91, and the tenth gets its root and eight parts.
    for (int made = 1; made < count;) {
        GameObject* phase = world.createObject("Phase", level->transform());
        auto* p = phase->addComponent<BenchPhase>();
        p->steps.resize(4);
        ++made;
        for (int k = 0; k < 9 && made < count; ++k, ++made) {
            GameObject* part = world.createObject("Part", phase->transform());
            part->transform()->setLocalPosition({0.1f * k, 0.0f, 0.0f});
            part->addComponent<MeshRenderer>()->castShadows = false;
            // Overwritten for each part, so the reference ends on the phase's last one, while
            // onStart gathers a call for every part.
            p->collider = part->transform();
            p->onStart.calls.push_back({Ref<GameObject>(part), "Go"});
        }
        // A phase can be linked only once its successor exists; the last one keeps an empty next.
        if (previous) previous->next = p;
        previous = p;
    }
    // The result is plain text, so it outlives the local world that it was made from.
    return Template::fromObject(level)->toJson();
}

// Times only the instantiation: the template is parsed once beforehand, and creating and
// destroying the world happen while the clock is paused.
void BM_InstantiateLevelTemplate(benchmark::State& state) {
    const auto t = Template::parse(levelText(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh world for each iteration keeps earlier levels from piling up and slowing later
        // ones.
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(t->instantiate(*world));
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    // Items are objects, so the reported rate is objects per second: 10 iterations at 400 count as
    // 4000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InstantiateLevelTemplate)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_ParseLevelTemplate(benchmark::State& state) {
    const std::string text = levelText(static_cast<int>(state.range(0)));
    // The parsed template is a temporary that dies within the statement, so the time includes its
    // release.
    for (auto _ : state) benchmark::DoNotOptimize(Template::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseLevelTemplate)->Arg(400)->Unit(benchmark::kMicrosecond);

// Copies a tree that already lives in a world, with no template text parsed inside the loop.
void BM_CopyLiveTree(benchmark::State& state) {
    const auto t = Template::parse(levelText(static_cast<int>(state.range(0))));
    World world;
    GameObject* live = t->instantiate(world);
    for (auto _ : state) {
        GameObject* copy = Template::instantiateCopy(live, nullptr);
        state.PauseTiming();
        // The copy is destroyed and the world ticked by zero seconds off the clock, so the next
        // copy again starts beside a single live level.
        world.destroyImmediate(copy);
        world.tick(0.0f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyLiveTree)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
