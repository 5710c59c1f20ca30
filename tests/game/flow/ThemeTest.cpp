// Theme-coloured images: the palette of the running level's theme and the fade between themes.
#include "FlowFixture.h"

#include "engine/ui/Image.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/ColorKeeper.h"
#include "game/flow/ColorLoaderImage.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"

namespace flowtest {
namespace {

using engine::Color;

// Checks how an image that follows a palette colour reacts to the theme of the running level and
// to theme announcements. Each test makes an image, lets it wake with a tick, then moves time on
// or announces a theme and compares the colour. The fixture's palettes differ only at index 1, the
// one the images follow.
const Color kGreen(0, 1, 0, 1), kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1);

// The default tolerance allows for a fade landing a frame early or late. Tests pass zero where the
// colour must be exact, as after a finished fade.
void expectColor(const Color& actual, const Color& expected, float tolerance = 0.03f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

class ThemeTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        auto* keeper = world->createObject("ColorKeeper")->addComponent<ColorKeeper>();
        const Color grey(0.5f);
        // Index 0 is the same grey everywhere, so an image reading the wrong entry fails at once.
        // YELLOW is left out on purpose for the case of a theme with no palette.
        keeper->themes = {{Theme::RED, {grey, kRed}}, {Theme::GREEN, {grey, kGreen}}, {Theme::BLUE, {grey, kBlue}}};
    }
    // An image following palette colour 1; it wakes up at the next frame.
    engine::Image* badge(float fadeTime, bool active = true) {
        engine::GameObject* g = world->createObject("Badge");
        g->setActive(active);
        auto* image = g->addComponent<engine::Image>();
        auto* follower = g->addComponent<ColorLoaderImage>();
        follower->colorID = 1;
        follower->firstFadeTime = fadeTime;
        return image;
    }
    // The theme is set after the load, replacing the one the level came with, so the tests do not
    // depend on level content.
    Game levelWithTheme(Theme theme) {
        Game g = buildGame({area(1)});
        EXPECT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
        PhaseManager::instance->SetTheme(theme);
        return g;
    }
    // Raises the event a level start raises, without loading a level.
    static void announce(Theme theme) { LevelPrefabManager::newPrefabLoading().invoke(theme); }
};

TEST_F(ThemeTest, FirstShownDuringALevelItFadesInToTheLevelsTheme) {
    levelWithTheme(Theme::GREEN);
    engine::Image* image = badge(1.0f);
    tick();
    // The fade starts from the target colour at zero alpha, not from another colour, so only alpha
    // changes: 0.5 after half of the one-second fade.
    expectColor(image->color, Color(0, 1, 0, 0));
    runFor(0.5f);
    expectColor(image->color, Color(0, 1, 0, 0.5f));
    runFor(0.6f);
    expectColor(image->color, kGreen, 0.0f);
}

TEST_F(ThemeTest, ANewThemeMidFadeFadesOnFromTheMixedColour) {
    levelWithTheme(Theme::GREEN);
    engine::Image* image = badge(1.0f);
    tick();
    runFor(0.5f);
    const Color mixed = image->color;
    announce(Theme::RED);
    // The announcement itself must not make the colour jump; the new fade begins at the mixed
    // value.
    expectColor(image->color, mixed, 0.0f);
    runFor(0.5f);
    // The second fade takes its own full second. From about (0, 1, 0, 0.5), halfway to red is
    // about (0.5, 0.5, 0, 0.75).
    expectColor(image->color, glm::mix(mixed, kRed, 0.5f));
    runFor(0.6f);
    expectColor(image->color, kRed, 0.0f);
}

TEST_F(ThemeTest, AnInactiveImageTakesTheNewColourWhenShownAgain) {
    levelWithTheme(Theme::GREEN);
    engine::Image* image = badge(1.0f);
    // Longer than the one-second fade, so the image is fully green before it is hidden.
    runFor(1.2f);
    image->gameObject()->setActive(false);
    announce(Theme::BLUE);
    runFor(0.5f);
    expectColor(image->color, kGreen, 0.0f);
    image->gameObject()->setActive(true);
    // There is no tick in between: showing the image applies the missed theme at once, without a
    // fade, despite its fade time.
    expectColor(image->color, kBlue, 0.0f);
}

TEST_F(ThemeTest, WithoutALevelItShowsBlueAndWithoutFadeTimeAtOnce) {
    engine::Image* image = badge(0.0f);
    tick();
    expectColor(image->color, kBlue, 0.0f);

    // A theme with no palette leaves the colour as it is.
    EXPECT_EQ(ColorKeeper::GetTheme(Theme::YELLOW), nullptr);
    // Shows that the keeper is there and answers, so the null above means a missing palette.
    ASSERT_NE(ColorKeeper::GetTheme(Theme::RED), nullptr);
    announce(Theme::YELLOW);
    tick();
    expectColor(image->color, kBlue, 0.0f);

    // A destroyed image no longer listens.
    world->destroyImmediate(image->gameObject());
    // Nothing is left to compare; the test passes if the announcement runs without reaching the
    // destroyed follower.
    announce(Theme::RED);
    tick();
}

TEST_F(ThemeTest, EveryLevelStartAnnouncesItsTheme) {
    Game g = buildGame({area(2)});
    engine::Image* image = badge(0.0f);
    tick();
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    // Level content decides the theme here. If it is YELLOW, which has no palette, the image keeps
    // the blue it took before any level ran.
    const Color expected = g.level()->theme == Theme::YELLOW ? kBlue : ColorKeeper::GetTheme(g.level()->theme)->colors[1];
    expectColor(image->color, expected, 0.0f);
}

}  // namespace
}  // namespace flowtest
