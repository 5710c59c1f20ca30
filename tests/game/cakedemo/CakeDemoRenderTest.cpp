/*
 * Plays the whole cake demo offscreen on a virtual clock and checks both its game state and its
 * last picture. A hook at the start of each frame advances the demo, and a second one records how
 * many finished strands there have been. After the run the saved screenshot is loaded back and its
 * colours are counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/assets/Texture.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/ui/UiRenderer.h"
#include "tests/support/CakeDemo.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"

namespace {

// Distinct colours in a coarse sample of the frame: a blank or flat frame has one or two.
int distinctColours(const engine::Texture& shot) {
    // Each channel is cut to a whole number from 0 to 31, so close shades merge: 0.49 and 0.51
    // both give 15. At 270 x 480, every eighth pixel makes 34 x 60 = 2040 samples.
    std::set<std::tuple<int, int, int>> seen;
    for (int y = 0; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8) {
            const engine::Color c = shot.getPixel(x, y);
            seen.insert({static_cast<int>(c.r * 31), static_cast<int>(c.g * 31), static_cast<int>(c.b * 31)});
        }
    return static_cast<int>(seen.size());
}

}  // namespace

TEST(CakeDemoRenderTest, AStrandIsPipedOnTheTurningCakeThenSmoothed) {
    engine::Time::reset();
    engine::Time::useVirtualClock(true);
    const auto dir = std::filesystem::temp_directory_path() / "frosting_cakedemo";
    std::filesystem::create_directories(dir);
    const auto shot = dir / "piped_then_smoothed.png";

    engine::World world;
    world.beginConstruction();
    CakeDemo demo(world);
    world.endConstruction();

    engine::AppOptions options;
    options.mode = engine::AppMode::Offscreen;
    options.samples = 0;
    options.width = 270;  // a quarter of the pixels: the frame only has to show the cake
    options.height = 480;
    options.maxSeconds = CakeDemo::LENGTH;
    options.screenshot = shot.string();
    engine::App app(options);
    engine::UiRenderer ui;
    app.addOverlayPass([&](int w, int h) { ui.render(world, w, h); });
    app.addCloseHook([&] { ui.releaseGpu(); });
    app.addFrameStartHook([&] { demo.beforeFrame(); });
    size_t strandsAfterIcing = 0;
    app.addFrameStartHook([&] {
        // Keeps the highest count seen, so strands that leave the list later still count.
        if (demo.icing) strandsAfterIcing = std::max(strandsAfterIcing, demo.icing->oldIcings()->size());
    });
    // The checks below need a finished run, so a nonzero result stops the test here.
    ASSERT_EQ(app.run(world), 0);

    EXPECT_GE(strandsAfterIcing, 1u) << "the still finger pipes at least one strand round the turning cake";
    EXPECT_GT(PhaseManager::GetStarProgress(), 0.0f) << "cream was laid where the design wants it";
    auto picture = engine::Texture::loadPng(shot);
    ASSERT_TRUE(picture);
    EXPECT_GT(distinctColours(*picture), 40) << "the frame shows the cake, not a blank or flat picture";
}
