// The idle hand hint and the two small UI controls.
#include "FlowFixture.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/IdleChecker.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/SmallControls.h"

namespace flowtest {
namespace {

class IdleTest : public FlowTest {
protected:
    // Input is shared by the whole process, so it is reset on both sides of a test; a finger left
    // down would otherwise carry over into the next one.
    void SetUp() override {
        FlowTest::SetUp();
        engine::Input::reset();
    }
    void TearDown() override {
        engine::Input::reset();
        FlowTest::TearDown();
    }
    // The hand and the text are assigned before the first tick and start hidden, so whatever shows
    // later was shown by the checker.
    IdleChecker* makeIdle() {
        auto* idle = world->createObject("IdleChecker")->addComponent<IdleChecker>();
        idle->gameidle = world->createObject("Hand");
        idle->text = world->createObject("HintText");
        idle->gameidle->setActive(false);
        idle->text->setActive(false);
        return idle;
    }
    // A level of one phase, so that a phase manager runs.
    void makeLevel() {
        // Built in one batch, so the manager already has its phase in the sequence when the batch
        // ends. That phase's progress stays at 0, so the level does not finish by itself.
        world->beginConstruction();
        engine::GameObject* root = world->createObject("Cake");
        auto* manager = root->addComponent<PhaseManager>();
        manager->gamePhaseSequence.emplace_back(world->createObject("Phase", root->transform())->addComponent<ScriptedPhase>());
        world->endConstruction();
    }
    static bool shown(const IdleChecker* idle) { return idle->gameidle->activeSelf() && idle->text->activeSelf(); }
    // Seconds from now until the hint next shows (frame resolution), or -1 within `limit`.
    float untilHint(const IdleChecker* idle, float limit) {
        // Runs a frame before each look, so call it while the hint is hidden; one already showing
        // would be reported after a single frame. The -1 for no hint lets callers test for a
        // negative result.
        const float start = engine::Time::time();
        while (engine::Time::time() - start < limit) {
            tick();
            if (shown(idle)) return engine::Time::time() - start;
        }
        return -1.0f;
    }
};

TEST_F(IdleTest, ANewPlayerSeesTheHintOneSecondAfterStartForOneSecond) {
    makeLoader({area(3)});
    IdleChecker* idle = makeIdle();
    EXPECT_NEAR(untilHint(idle, 3.0f), 1.0f, 2 * kFrame);
    // Brackets the hint's second: still there after 0.95, gone by 1.05.
    runFor(0.95f);
    EXPECT_TRUE(shown(idle));
    runFor(0.1f);
    EXPECT_FALSE(shown(idle));

    // Someone who has completed a level gets no hint at start.
    store().setInt("UNLOCKED_PROGRSS_0", 1);
    // A new world stands in for a restart. The store is not part of the world, so the completed
    // level is remembered, while objects from the old world must not be used any more.
    world = std::make_unique<engine::World>();
    makeLoader({area(3)});
    idle = makeIdle();
    EXPECT_LT(untilHint(idle, 3.0f), 0.0f);
}

TEST_F(IdleTest, SixtyIdleSecondsInALevelShowTheHintAgainAndAgain) {
    // A completed level rules out the hint at start, so the first one seen is the sixty-second
    // one.
    store().setInt("UNLOCKED_PROGRSS_0", 1);
    makeLoader({area(3)});
    IdleChecker* idle = makeIdle();
    makeLevel();
    EXPECT_NEAR(untilHint(idle, 61.0f), 60.0f, 2 * kFrame);
    runFor(0.5f);
    // A touch hides it at once and restarts the idle time.
    engine::Input::feedPointerButton(engine::Vec2(10.0f), true);
    tick();
    EXPECT_FALSE(shown(idle));
    EXPECT_EQ(idle->tm, 0.0f);
    // The finger is still held for these five seconds. The full 60 measured after the release
    // shows that holding does not count as idle; otherwise about 55 would be left.
    runFor(5.0f);
    engine::Input::feedPointerButton(engine::Vec2(10.0f), false);
    EXPECT_NEAR(untilHint(idle, 61.0f), 60.0f, 2 * kFrame);
    runFor(1.1f);
    EXPECT_FALSE(shown(idle));
    // The next period runs from the moment the hint appeared, not from when it went away, so the
    // 1.1 seconds already run are taken off: 58.9 remain.
    EXPECT_NEAR(untilHint(idle, 61.0f), 60.0f - 1.1f, 2 * kFrame);
}

TEST_F(IdleTest, NoHintOutsideALevelAfterItsPhasesOrDuringAnAd) {
    store().setInt("UNLOCKED_PROGRSS_0", 1);
    makeLoader({area(3)});
    IdleChecker* idle = makeIdle();
    // There is no phase manager yet, so the sixty seconds pass without a hint, and the count
    // starts over instead of staying full.
    runFor(60.5f);
    EXPECT_FALSE(shown(idle));
    EXPECT_LT(idle->tm, 1.0f);  // the idle time started again

    makeLevel();
    // Switched off by hand; resetEverything below must both allow the hint again and clear the
    // idle time.
    idle->allowPeriodicHand = false;
    EXPECT_LT(untilHint(idle, 61.0f), 0.0f);
    idle->resetEverything();
    EXPECT_TRUE(idle->allowPeriodicHand);
    EXPECT_EQ(idle->tm, 0.0f);
    // The level has a single phase, so one move ends it, and the idle time that follows must bring
    // no hint.
    PhaseManager::instance->MoveToNextPhase();  // past the last phase
    ASSERT_TRUE(PhaseManager::allPhaseOver);
    EXPECT_LT(untilHint(idle, 61.0f), 0.0f);
}

TEST_F(IdleTest, ASecondCheckerRemovesItself) {
    makeLoader({area(3)});
    IdleChecker* first = makeIdle();
    makeIdle();
    // The check comes after a tick, which gives the second checker a frame to remove itself; the
    // first must still be the shared instance.
    tick();
    EXPECT_EQ(IdleChecker::instance(), first);
    EXPECT_EQ(world->findObjectsOfType<IdleChecker>(true).size(), 1u);
}

TEST_F(FlowTest, MenuPanelAndLinkButtons) {
    world->beginConstruction();
    engine::GameObject* root = world->createObject("Menu");
    auto* menu = root->addComponent<EasyButtonMenuController>();
    menu->mainButton = world->createObject("Open", root->transform())->addComponent<engine::Button>();
    menu->cancelButton = world->createObject("Close", root->transform())->addComponent<engine::Button>();
    menu->content = world->createObject("Panel", root->transform());
    auto* links = root->addComponent<ButtonLinkConnector>();
    auto* linkButton = world->createObject("Privacy", root->transform())->addComponent<engine::Button>();
    links->linkups.push_back({linkButton, "https://example.org/privacy"});
    world->endConstruction();
    tick();

    // Hidden by hand first, so the press on the main button has something to change.
    menu->content->setActive(false);
    menu->mainButton->press();
    EXPECT_TRUE(menu->content->activeSelf());
    menu->cancelButton->press();
    EXPECT_FALSE(menu->content->activeSelf());

    // The count of one after a single press depends on this: had the second binding added a
    // listener, the address would be logged twice.
    links->linkups[0].Init();  // binding again replaces the listener
    engine::Log::Capture log;
    linkButton->press();
    EXPECT_EQ(log.countContaining("https://example.org/privacy"), 1);
}

}  // namespace
}  // namespace flowtest
