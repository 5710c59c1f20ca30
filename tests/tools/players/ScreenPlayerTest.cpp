// The screen player finds its way through the game's screens from the element list alone.
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "tools/players/ScreenPlayer.h"

namespace {

using engine::Input;
using engine::UiElement;
using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

Look screen(std::vector<UiElement> ui, float time) {
    Look look;
    look.time = time;
    look.frame.width = 540;
    look.frame.height = 960;
    look.frame.pixels.resize(540 * 960);
    look.ui = std::move(ui);
    return look;
}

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
    player.see(screen({element("PlayButton", {100, 128, 340, 88}, true), element("Label", {138, 149, 265, 40}, false, "Play Level 1", 0)}, 0.0f));
    const auto press = firstPress(player, 0.0f, 1.0f);
    ASSERT_TRUE(press);
    EXPECT_NEAR(press->x, 270.0f, 4.0f);
    EXPECT_NEAR(press->y, 172.0f, 4.0f);

    player.see(screen({element("LevelName", {179, 899, 184, 32}, false, "Level 1"),
                       element("Instruction", {78, 781, 190, 33}, false, "Tap to Drop!")}, 2.0f));
    player.see(screen({element("SuccessNext", {140, 220, 260, 84}, true)}, 30.0f));
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(player.error().empty());
    ASSERT_EQ(player.phaseTimes().size(), 1u);
    EXPECT_EQ(player.phaseTimes()[0].kind, "drop");
    EXPECT_NEAR(player.phaseTimes()[0].seconds, 28.0f, 1e-3f);
    EXPECT_FALSE(firstPress(player, 30.0f, 1.0f)) << "no tap once done";
}

TEST(ScreenPlayerTest, GoesToTheLevelsAreaAndStopsAtALockedLevel) {
    Input::reset();
    ScreenPlayer player(12, 12, ScreenPlayer::Style::rough());
    const std::vector<UiElement> area1{element("Main", {65, 627, 122, 96}, true), element("Name", {84, 695, 86, 16}, false, "Level 1", 0),
                                       element("NextArea", {444, 739, 56, 56}, true), element("PlayButton", {100, 128, 340, 88}, true)};
    player.see(screen(area1, 0.0f));
    const auto press = firstPress(player, 0.0f, 1.0f);
    ASSERT_TRUE(press);
    EXPECT_NEAR(press->x, 472.0f, 4.0f);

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
    EXPECT_GT(press->y, 600.0f) << "beside the card, clear of the play button";
    EXPECT_FALSE(player.finished());
}

}  // namespace
