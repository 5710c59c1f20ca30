// The screen player finds its way through the game's screens from the element list alone.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Input.h"
#include "tools/players/ScreenPlayer.h"

namespace {

using engine::Input;
using engine::UiElement;
using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

// A picture of 540 by 960 with blank pixels. Tests that steer by the element list leave it so; the
// smoothing tests paint a cake into it before the player sees it.
Look screen(std::vector<UiElement> ui, float time) {
    Look look;
    look.time = time;
    look.frame.width = 540;
    look.frame.height = 960;
    look.frame.pixels.resize(540 * 960);
    look.ui = std::move(ui);
    return look;
}

// The parent is an index into the same list, with -1 for none, so the order in which elements are
// listed matters.
UiElement element(std::string name, engine::Rect rect, bool tappable, std::string text = "", int parent = -1) {
    UiElement e;
    e.name = std::move(name);
    e.rect = rect;
    e.tappable = tappable;
    e.text = std::move(text);
    e.parent = parent;
    return e;
}

// Frames from `from` for `seconds`; where the pointer first went down, or none.
std::optional<Vec2> firstPress(ScreenPlayer& player, float from, float seconds) {
    // Stepping goes on after the first press, so the player also carries out the rest of what it
    // has planned.
    std::optional<Vec2> press;
    for (float t = from; t < from + seconds; t += kFrame) {
        Input::beginFrame();
        player.step(t);
        if (Input::pointerDown() && !press) press = Input::pointerPosition();
    }
    return press;
}

TEST(ScreenPlayerTest, PlaysTheLevelThePlayButtonNamesAndStopsAfterTheLastOne) {
    Input::reset();
    ScreenPlayer player(1, 1, ScreenPlayer::Style::careful());
    // The label belongs to the button through parent 0, and its text is what tells the player
    // which level the button starts.
    player.see(screen({element("PlayButton", {100, 128, 340, 88}, true), element("Label", {138, 149, 265, 40}, false, "Play Level 1", 0)}, 0.0f));
    const auto press = firstPress(player, 0.0f, 1.0f);
    ASSERT_TRUE(press);
    // The button's middle: 100 + 340 / 2 = 270 and 128 + 88 / 2 = 172, with 4 pixels allowed for
    // the aim.
    EXPECT_NEAR(press->x, 270.0f, 4.0f);
    EXPECT_NEAR(press->y, 172.0f, 4.0f);

    // The instruction tells the player which phase is on, and the look's time starts that phase's
    // clock.
    player.see(screen({element("LevelName", {179, 899, 184, 32}, false, "Level 1"),
                       element("Instruction", {78, 781, 190, 33}, false, "Tap to Drop!")}, 2.0f));
    // Level 1 is both first and last here, so its success screen ends the run.
    player.see(screen({element("SuccessNext", {140, 220, 260, 84}, true)}, 30.0f));
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(player.error().empty());
    ASSERT_EQ(player.phaseTimes().size(), 1u);
    EXPECT_EQ(player.phaseTimes()[0].kind, "drop");
    // From the look at 2.0 to the success screen at 30.0.
    EXPECT_NEAR(player.phaseTimes()[0].seconds, 28.0f, 1e-3f);
    EXPECT_FALSE(firstPress(player, 30.0f, 1.0f)) << "no tap once done";
}

TEST(ScreenPlayerTest, GoesToTheLevelsAreaAndStopsAtALockedLevel) {
    Input::reset();
    ScreenPlayer player(12, 12, ScreenPlayer::Style::rough());
    // Only level 1 is on this page, so a player bound for level 12 has to move on, although the
    // play button can be tapped too.
    const std::vector<UiElement> area1{element("Main", {65, 627, 122, 96}, true), element("Name", {84, 695, 86, 16}, false, "Level 1", 0),
                                       element("NextArea", {444, 739, 56, 56}, true), element("PlayButton", {100, 128, 340, 88}, true)};
    player.see(screen(area1, 0.0f));
    const auto press = firstPress(player, 0.0f, 1.0f);
    ASSERT_TRUE(press);
    // The middle of NextArea, 444 + 56 / 2 = 472. The play button's middle is at 270, so x alone
    // tells the two apart.
    EXPECT_NEAR(press->x, 472.0f, 4.0f);

    // The tile named "Level 12" takes no taps, and that is how the lock shows; the play button
    // being tappable must not mislead the player.
    const std::vector<UiElement> area2{element("Main", {65, 627, 122, 96}, false), element("Name", {84, 695, 86, 16}, false, "Level 12", 0),
                                       element("PlayButton", {100, 128, 340, 88}, true)};
    player.see(screen(area2, 1.0f));
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.error(), "level 12 is locked");
}

TEST(ScreenPlayerTest, TouchesBesideThePromotionCardBeforeItPlays) {
    Input::reset();
    ScreenPlayer player(4, 4, ScreenPlayer::Style::casual());
    // The card's shade covers the play button, which then takes no taps.
    player.see(screen({element("PlayButton", {100, 128, 340, 88}, false), element("Label", {138, 149, 265, 40}, false, "Play Level 4", 0),
                       element("CrossPromoShade", {0, 0, 540, 960}, false), element("CrossPromoTile", {30, 100, 300, 420}, false)},
                      0.0f));
    const auto press = firstPress(player, 0.0f, 1.0f);
    ASSERT_TRUE(press);
    // The card ends at y = 100 + 420 = 520 and the play button at 128 + 88 = 216, so a press above
    // 600 touches neither.
    EXPECT_GT(press->y, 600.0f) << "beside the card, clear of the play button";
    EXPECT_FALSE(player.finished());
}

// A drum of half-width a, top half-height b and side height `side`, its top's middle at (cx, cy).
void paintDrum(Frame& f, float cx, float cy, float a, float b, float side, engine::Rgba8 top, engine::Rgba8 band) {
    // Here y grows upwards, so the side hangs below the near rim. Pixels outside the drum are left
    // alone, and a drum painted later covers an earlier one.
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const float u = (x - cx) / a;
            if (std::abs(u) > 1.0f) continue;
            // Half the height of the top's ellipse in this column. With a = 200 and b = 60, a
            // column 120 from the middle has u = 0.6 and a rim of 60 * 0.8 = 48.
            const float rim = b * std::sqrt(1.0f - u * u);
            engine::Rgba8& p = f.pixels[size_t(y) * f.width + x];
            if (std::hypot(u, (y - cy) / b) <= 1.0f) p = top;
            else if (y < cy - rim && y >= cy - rim - side) p = band;
        }
}

TEST(ScreenPlayerTest, SmoothsATallTopTierFromItsFootThoughTheDesignViewHidesItsBack) {
    Input::reset();
    ScreenPlayer player(14, 14, ScreenPlayer::Style::careful());
    Look look = screen({element("LevelName", {179, 899, 184, 32}, false, "Level 14"),
                        element("Instruction", {78, 781, 190, 33}, false, "Smooth It Out"),
                        element("SpeedDown", {16, 104, 64, 64}, true)},
                       0.0f);
    Frame& f = look.frame;
    const engine::Rgba8 cream{205, 120, 190, 255}, shade{150, 80, 140, 255};
    // Painted from back to front: the wide tier, the tier standing on it, then the design view
    // over the upper tier's right side, and last the small cake inside the view.
    paintDrum(f, 270, 520, 200, 60, 100, cream, shade);
    // The top tier's back reaches up under the design view, which shows a cake of two tiers.
    paintDrum(f, 270, 700, 150, 45, 100, cream, shade);
    for (int y = 672; y < 854; ++y)
        for (int x = 346; x < 524; ++x) f.pixels[size_t(y) * f.width + x] = {255, 242, 247, 255};
    paintDrum(f, 435, 740, 44, 20, 30, cream, shade);
    paintDrum(f, 435, 785, 28, 12, 30, cream, shade);

    player.see(look);
    const auto press = firstPress(player, 0.0f, 1.0f);
    ASSERT_TRUE(press);
    // The tool works an eighth of the screen above the finger: at the top tier's foot, 96 % down its side.
    EXPECT_NEAR(press->x, 270.0f, 15.0f);
    // The near rim is at 700 - 45 = 655, 96 of the side's 100 lower is 559, and an eighth of 960
    // below that gives 439. Starting from the lower tier would give 244 instead.
    EXPECT_NEAR(press->y, 700.0f - 45.0f - 96.0f - 120.0f, 10.0f);
}

TEST(ScreenPlayerTest, SmoothsFromTheFootWhereItMissesAStripOfTheTop) {
    Input::reset();
    ScreenPlayer player(2, 2, ScreenPlayer::Style::careful());
    Look look = screen({element("LevelName", {179, 899, 184, 32}, false, "Level 2"),
                        element("Instruction", {78, 781, 190, 33}, false, "Smooth It Out"),
                        element("SpeedDown", {16, 104, 64, 64}, true)},
                       0.0f);
    Frame& f = look.frame;
    // A single tier, its top's middle at y = 520 and its near rim at 460; the strip painted next
    // lies between the two.
    paintDrum(f, 270, 520, 200, 60, 100, {205, 120, 190, 255}, {150, 80, 140, 255});
    // Across the top's near half, a strip that reads as backdrop, as bare sponge or a gap between strands can.
    for (int y = 476; y < 492; ++y)
        for (int x = 100; x < 440; ++x) f.pixels[size_t(y) * f.width + x] = {};

    player.see(look);
    const auto press = firstPress(player, 0.0f, 1.0f);
    ASSERT_TRUE(press);
    EXPECT_NEAR(press->x, 270.0f, 15.0f);
    // This works out at 244. Taking the strip's upper edge, 492, for the near rim would give 276,
    // well outside the tolerance of 10.
    EXPECT_NEAR(press->y, 520.0f - 60.0f - 96.0f - 120.0f, 10.0f);
}

}  // namespace
