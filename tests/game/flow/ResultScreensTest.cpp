// The result windows: the success window's count-up, texts and star pop-in, the minimised view, the
// failure window, and the time format.
#include "FlowFixture.h"

#include <fmt/format.h>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/SuccessBoxController.h"
#include "game/flow/TimeString.h"

namespace flowtest {
namespace {

// The time and match texts are checked first as plain functions, without a game. The window tests
// then build a whole game, play a slot to a given match and press the windows' own buttons,
// letting frames run where an animation has to move on. The success window has two pages, group1
// with the count-up and group2 with the stars, and leads on to the next level. A test that plays
// several cases in one game leaves the level at the end of each, so that the next starts from the
// selection screen.
TEST(TimeStringTest, MinutesAndTwoDigitSecondsRoundedHalfToEven) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Rounding comes before the split into minutes, so 59.5 becomes 60 and shows as 1:00. Halves
    // go to the even second: 2.5 gives 2 but 3.5 gives 4. Negative times show as zero, and minutes
    // run past 59 without turning into hours.
    const Case cases[] = {
        {75.4f, "1:15"}, {-3.0f, "0:00"}, {59.5f, "1:00"}, {2.5f, "0:02"}, {3.5f, "0:04"},
        {3600.0f, "60:00"}, {0.49f, "0:00"}, {6000.0f, "100:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeString::FromSeconds_0toMAX(c.seconds), c.text) << c.seconds;
}

TEST(SuccessTextTest, MatchIsTruncatedInSinglePrecision) {
    struct Case {
        float match;
        const char* line;
        const char* final;
    };
    // The float nearest 0.53 lies slightly below it, and times 100 it gives about 52.999996, which
    // truncates to 52. The same sum in double precision would give 53, so the type is part of the
    // expected result.
    const Case cases[] = {
        {0.876f, "Match: 87%", "<size=45>Match</size>\n<color=#961672>87%</color>"},
        {1.0f, "Match: 100%", "<size=45>Match</size>\n<color=#961672>100%</color>"},
        {0.53f, "Match: 52%", "<size=45>Match</size>\n<color=#961672>52%</color>"},
        {0.0f, "Match: 0%", "<size=45>Match</size>\n<color=#961672>0%</color>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuccessBoxController::matchText(c.match), c.line);
        EXPECT_EQ(SuccessBoxController::finalMatchText(c.match), c.final);
    }
}

class ResultScreensTest : public GameTest {};

TEST_F(ResultScreensTest, CountUpEndsAtTheMatchBesideTheTimes) {
    Game g = buildGame({area(3)});
    struct Case {
        float match;
        const char* line;
    };
    for (const Case& c : {Case{0.876f, "Match: 87%"}, Case{1.0f, "Match: 100%"}, Case{0.53f, "Match: 52%"}}) {
        SCOPED_TRACE(c.match);
        playSlot(g, 0, 1, c.match);
        SuccessBoxController* box = g.success;
        // The count starts from zero when the window opens, while the final text already holds the
        // end value.
        EXPECT_EQ(box->progressText->text, "Match: 0%");
        EXPECT_EQ(box->progressImage->fillAmount, 0.0f);
        EXPECT_EQ(box->finalMathText->text, SuccessBoxController::finalMatchText(c.match));
        // The phase manager belongs to the running level, so its total has to be read before
        // OnLevels ends that level.
        const int seconds = PhaseManager::instance->GetAllPhaseTotalTime();
        EXPECT_EQ(box->yourTimeText->text, fmt::format("<size=42>Time</size>\n<color=#961672>{0} sec</color>", seconds));
        EXPECT_EQ(box->wolrdTimeText->text, "<size=42>World Avg</size>\n<color=#961672>31 sec</color>");
        EXPECT_TRUE(box->group1[0]->activeSelf());
        EXPECT_FALSE(box->group2[0]->activeSelf());

        // The bar must be clearly between its ends here, for a match of 0.53 between 0.1 and 0.43.
        // A bar that jumped straight to the end would fail.
        runFor(1.5f);  // part way through the count
        EXPECT_GT(box->progressImage->fillAmount, 0.1f);
        EXPECT_LT(box->progressImage->fillAmount, c.match - 0.1f);
        runFor(1.1f);
        EXPECT_EQ(box->progressText->text, c.line);
        // Exact equality holds only if the animation finishes by setting the match itself, not by
        // adding up steps.
        EXPECT_EQ(box->progressImage->fillAmount, c.match);
        g.level()->OnLevels();
    }
}

TEST_F(ResultScreensTest, SecondPagePopsTheEarnedStarsInTurn) {
    Game g = buildGame({area(3)});
    struct Case {
        float match;
        int stars;
    };
    for (const Case& c : {Case{0.95f, 3}, Case{0.5f, 1}}) {
        SCOPED_TRACE(c.stars);
        playSlot(g, 0, 0, c.match);
        // Triggers stay set until something clears them. Without this, the second case would see
        // the first one's "go" and report its stars as popped at once.
        for (auto* s : g.windowStars) {
            s->resetTrigger("reset");
            s->resetTrigger("go");
        }
        g.success->nextWindowButton->press();
        EXPECT_FALSE(g.success->group1[0]->activeSelf());
        EXPECT_TRUE(g.success->group2[0]->activeSelf());
        const float start = engine::Time::time();
        std::vector<float> popped(3, -1.0f);
        // The last star is due at 2 * 0.5 + 0.1 = 1.1 seconds, so two seconds also leave time to
        // catch a star that should not appear.
        while (engine::Time::time() - start < 2.0f) {
            tick();
            for (int i = 0; i < 3; ++i)
                if (popped[i] < 0 && g.windowStars[i]->isTriggerSet("go")) popped[i] = engine::Time::time() - start;
        }
        for (int i = 0; i < 3; ++i) {
            // Only the earned stars are reset. The others get neither trigger.
            EXPECT_EQ(g.windowStars[i]->isTriggerSet("reset"), i < c.stars) << i;
            // Stars are due at 0.1, 0.6 and 1.1 seconds. A trigger is noticed only after the tick
            // that set it, hence a tolerance of one and a half frames.
            if (i < c.stars)
                EXPECT_NEAR(popped[i], i * 0.5f + 0.1f, 1.5f * kFrame) << i;
            else
                EXPECT_LT(popped[i], 0.0f) << i;
        }
        g.success->nextLevelButton->press();
        EXPECT_FALSE(g.success->gameObject()->activeSelf());
        EXPECT_FALSE(g.success->group2[0]->activeSelf());  // hidden with the window
        ASSERT_NE(g.level(), nullptr);
        EXPECT_EQ(g.level()->levelI(), 1);
        g.level()->OnLevels();
    }
}

TEST_F(ResultScreensTest, MinimisedViewLeadsToTheNextLevel) {
    Game g = buildGame({area(3)});
    playSlot(g, 0, 0);
    // The first part is switched on by hand, so that the check after minimising shows it really
    // being hidden.
    g.canvas->miniModInitialPart->setActive(true);
    g.canvas->miniModMinimizeButton->press();
    EXPECT_FALSE(g.success->gameObject()->activeSelf());
    EXPECT_FALSE(g.canvas->miniModInitialPart->activeSelf());
    EXPECT_TRUE(g.canvas->miniModLaterPart->activeSelf());
    g.canvas->miniModNextButton->press();
    ASSERT_NE(g.level(), nullptr);
    EXPECT_EQ(g.level()->levelI(), 1);
    EXPECT_EQ(g.canvas->levelNameText->text, "Level 2");
    EXPECT_FALSE(g.canvas->miniModLaterPart->activeSelf());  // hidden at every level start
}

TEST_F(ResultScreensTest, FailureShowsItsWindowWithoutBookkeeping) {
    Game g = buildGame({area(3)});
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    // The first argument marks the level as failed. No completed count and no ring entry follow,
    // so the level stays open and can still be drawn for endless play.
    g.level()->OnComplete(false, "Well Done", [] {});
    EXPECT_TRUE(g.canvas->failureObj->activeSelf());
    EXPECT_FALSE(g.success->gameObject()->activeSelf());
    EXPECT_EQ(g.loader->areaDefinitions[0].completedCount(), 0);
    EXPECT_FALSE(g.loader->checkcontainment(0, 0));
    g.canvas->restartButtonExt->press();
    EXPECT_FALSE(g.canvas->failureObj->activeSelf());
    // Restarting from the failure window raises the same static flag as any other restart, and it
    // outlives the level that was replaced.
    EXPECT_TRUE(LevelPrefabManager::isItRestart);
}

TEST_F(ResultScreensTest, ExtraLevelsButtonOnlyInTestMode) {
    for (bool testMode : {false, true}) {
        // Each mode gets its own world, so the loader of the first game cannot displace the second
        // one's.
        world = std::make_unique<engine::World>();
        Game g = buildGame({area(2)}, {.testMode = testMode});
        ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
        EXPECT_EQ(g.canvas->levelsButtonExt->gameObject()->activeSelf(), testMode);
    }
}

}  // namespace
}  // namespace flowtest
