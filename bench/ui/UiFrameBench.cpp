// CPU cost of the UI per frame on a level-selection screen of 30 tiles (panel, name, three stars, lock):
// building the frame's triangles, finding the target under the pointer, and laying out a changing text.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiTree.h"

namespace {

using namespace engine;

// Makes a child of `parent`, which must not be null, and returns it so that callers can chain the
// component they want onto it.
GameObject* place(World& world, const std::string& name, GameObject* parent, Vec2 position, Vec2 size) {
    GameObject* g = world.createObject(name, parent->transform());
    auto* rt = g->addComponent<RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return g;
}

// 30 tiles in a 3-column grid; returns the canvas object.
GameObject* buildLevelSelection(World& world) {
    GameObject* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    for (int i = 0; i < 30; ++i) {
        // Integer division gives the row and the remainder the column: tile 4 lands at (0, 310)
        // and the last one, tile 29, at (160, -410).
        const Vec2 at(-160.0f + (i % 3) * 160.0f, 400.0f - (i / 3) * 90.0f);
        GameObject* tile = place(world, "Tile" + std::to_string(i), canvas, at, {150, 84});
        auto* panel = tile->addComponent<Image>();
        panel->sprite = UiArt::roundedPanel();
        panel->type = ImageType::Sliced;
        tile->addComponent<Button>();
        auto* name = place(world, "Name", tile, {0, 18}, {140, 36})->addComponent<Text>();
        name->text = "Level " + std::to_string(i + 1);
        name->fontSize = 24;
        name->alignment = TextAnchor::MiddleCenter;
        for (int s = 0; s < 3; ++s)
            place(world, "Star", tile, {-36.0f + s * 36.0f, -20.0f}, {30, 30})->addComponent<Image>()->sprite = UiArt::star();
        place(world, "Lock", tile, {55, 25}, {24, 24})->addComponent<Image>()->sprite = UiArt::lockIcon();
    }
    return canvas;
}

// The same geometry object is refilled on each pass, which lets the counters after the loop
// describe the last frame built.
void BM_UiBuildFrame(benchmark::State& state) {
    Time::reset();
    Screen::set(1080, 1920, 320.0f);
    World world;
    buildLevelSelection(world);
    // The world is stepped once here, ahead of the loop, so this step is not part of the timing.
    world.tick(1.0f / 60.0f);
    UiGeometry geometry;
    for (auto _ : state) {
        geometry.clear();
        UiRenderer::buildFrame(world, Vec2(1080, 1920), geometry);
        benchmark::DoNotOptimize(geometry.vertices().data());
    }
    // Three indices make one triangle.
    state.counters["triangles"] = static_cast<double>(geometry.indices().size() / 3);
    state.counters["batches"] = static_cast<double>(geometry.batches().size());
}
BENCHMARK(BM_UiBuildFrame)->Unit(benchmark::kMicrosecond);

void BM_UiRaycast(benchmark::State& state) {
    Time::reset();
    Screen::set(1080, 1920, 320.0f);
    World world;
    buildLevelSelection(world);
    world.tick(1.0f / 60.0f);
    float x = 0;
    for (auto _ : state) {
        // Sweeps the pointer along one row in steps of 7, so the casts meet different tiles and
        // the gaps between them. x goes 7, 14 and so on up to 1085, one step past the right edge,
        // and then restarts at 0.
        x = x > 1080.0f ? 0.0f : x + 7.0f;
        benchmark::DoNotOptimize(raycastUi(world, Vec2(x, 1200.0f), Vec2(1080, 1920)));
    }
}
BENCHMARK(BM_UiRaycast)->Unit(benchmark::kMicrosecond);

// The success window's count-up changes its text every frame.
void BM_UiTextRelayout(benchmark::State& state) {
    Time::reset();
    Screen::set(1080, 1920, 320.0f);
    World world;
    GameObject* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    auto* text = place(world, "Progress", canvas, {0, 0}, {400, 80})->addComponent<Text>();
    text->fontSize = 40;
    int percent = 0;
    for (auto _ : state) {
        // The number runs from 0 to 99 and wraps, so each pass has a different text from the one
        // before and the previous layout cannot serve again. The length changes too, between 9%
        // and 10%.
        text->text = "<size=45>Match</size>\n<color=#961672>" + std::to_string(percent++ % 100) + "%</color>";
        // Asks the text for its layout directly, with no frame built, so the time covers the
        // string and its layout alone.
        benchmark::DoNotOptimize(text->layout().glyphs.data());
    }
}
BENCHMARK(BM_UiTextRelayout)->Unit(benchmark::kMicrosecond);

}  // namespace
