// The in-level progress display: bar, instruction line, star markers, continue button, and the pause
// before the success window.
#include "FlowFixture.h"

#include "engine/anim/Animator.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Vibration.h"
#include "engine/sdk/SocialAnalytics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cake/FeedbackSounds.h"
#include "game/cake/HapticSoundSource.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/GameProgressManager.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/PlayRecord.h"
#include "game/flow/PopLine.h"
#include "game/flow/SuccessBoxController.h"

namespace flowtest {
namespace {

// The analytics SDK of these tests: ready at once, keeping every event it is given.
class SeenEvents final : public engine::sdk::SocialAnalytics {
public:
    // Holds copies of the name and parameters, so an event stays readable after the call that
    // logged it has returned.
    struct Event {
        std::string name;
        engine::sdk::EventParameters parameters;
    };
    // Keeps only a reference to the caller's list, so the list has to outlive this object. In
    // return, the events stay readable after the object is gone.
    explicit SeenEvents(std::vector<Event>& out) : out_(out) {}
    bool isInitialized() const override { return true; }
    // Calls back before returning, so code that waits for the SDK goes on within the same call and
    // no test has to run frames for it.
    void initialize(std::function<void()> onInitialized) override {
        if (onInitialized) onInitialized();
    }
    void activateApp() override {}
    // The optional number is dropped, so a test can check an event's name and parameters but not
    // that value. Events are kept in the order they were logged.
    void logAppEvent(const std::string& name, std::optional<double>, const engine::sdk::EventParameters& p) override {
        out_.push_back({name, p});
    }

private:
    std::vector<Event>& out_;
};

class GameProgressTest : public GameTest {
protected:
    // The base fixture goes first, and the recorder is in place before a test builds its game, so
    // events logged during level loading are caught too.
    void SetUp() override {
        GameTest::SetUp();
        engine::sdk::SocialAnalytics::install(std::make_unique<SeenEvents>(events));
    }
    // The recorder is taken out while `events` still exists, because it holds a reference to that
    // member. The world and store go down after it.
    void TearDown() override {
        engine::sdk::SocialAnalytics::install(nullptr);
        GameTest::TearDown();
    }
    // The result points into `events`. Another logged event may make that vector grow and move its
    // elements, so use the pointers before running the game further.
    std::vector<const SeenEvents::Event*> eventsNamed(const std::string& name) const {
        std::vector<const SeenEvents::Event*> named;
        for (const auto& e : events)
            if (e.name == name) named.push_back(&e);
        return named;
    }
    bool continueShown(const Game& g) const { return g.progress->phaseContinueButton->gameObject()->activeSelf(); }

    std::vector<SeenEvents::Event> events;
    // Names of the markers with a pending `trigger`, which are then cleared to watch the next change.
    std::string take(const Game& g, const char* trigger) {
        std::string set;
        // Markers are reported counting from 1 and in array order: pending triggers on markers[1]
        // and markers[2] give "23", and none gives an empty string. Clearing each one found means
        // the next call reports only what was raised since.
        for (int i = 0; i < 3; ++i)
            if (g.markers[i]->isTriggerSet(trigger)) {
                set += std::to_string(i + 1);
                g.markers[i]->resetTrigger(trigger);
            }
        return set;
    }
    std::string takeGo(const Game& g) { return take(g, "go"); }
    // Starts the first level of a single area of three. The match is set after loading because
    // setMatch works on the current phase, and the closing tick lets the display take in the zero
    // match. The "reset" triggers are still pending on return, so a test that watches them drains
    // them first.
    Game startLevel(int phases, float promptLocation = 0.5f) {
        Game g = buildGame({area(3)}, {.phases = phases, .promptLocation = promptLocation});
        EXPECT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
        setMatch(0.0f);
        tick();
        return g;
    }
};

TEST_F(GameProgressTest, StarMarkersFollowTheMatchUpAndDown) {
    const Game g = startLevel(1);
    // Drains what the start of the level left behind, so the first row below sees only its own
    // changes.
    EXPECT_EQ(take(g, "reset"), "123");
    EXPECT_EQ(takeGo(g), "");
    struct Step {
        float match;
        const char* go;     // markers raised, in trigger order
        const char* reset;  // markers lowered
    };
    // The strings are changes, not totals. From one star, 0.95 raises "23"; falling to 0.7 lowers
    // only "3", and 0.95 raises "3" again. No stars is the exception: all three markers are reset,
    // even those already down, as in the first row and the last.
    const Step steps[] = {{0.1f, "", "123"}, {0.5f, "1", ""},  {0.95f, "23", ""}, {0.7f, "", "3"},
                          {0.95f, "3", ""},  {0.45f, "", "23"}, {0.0f, "", "123"}};
    for (const Step& s : steps) {
        setMatch(s.match);
        tick();
        EXPECT_EQ(takeGo(g), s.go) << s.match;
        EXPECT_EQ(take(g, "reset"), s.reset) << s.match;
        EXPECT_EQ(g.progress->StarCount(), PhaseManager::GetProgressStarCount()) << s.match;
    }
    // The best count keeps the three stars reached at 0.95, although the last step brought the
    // live count down to none.
    EXPECT_EQ(g.progress->BestStarCount(), 3);
}

// Each new best of the level is praised and sounded once; falling back and rising again is not news.
TEST_F(GameProgressTest, ANewBestStarIsPraisedAndSoundedOnce) {
    const Game g = startLevel(1);
    auto* sounds = world->createObject("Sounds")->addComponent<FeedbackSounds>();
    ASSERT_NE(sounds, nullptr);
    engine::GameObject* line = world->createObject("Praise", g.hud->transform());
    line->addComponent<engine::Text>();
    auto* praise = line->addComponent<PopLine>();
    // Wired by hand to a line made in this test, which starts inactive so that only praise can
    // make it show.
    g.progress->praiseLine = praise;
    line->setActive(false);

    struct Step {
        float match;
        const char* praised;  // empty: nothing new
    };
    // 0.5, 0.7 and 0.95 reach one, two and three stars for the first time, and each is news. The
    // closing 0.5 and 0.95 stay within the best of three, so they expect neither praise nor sound.
    const Step steps[] = {{0.3f, ""}, {0.5f, "Great!"}, {0.7f, "Great!"}, {0.95f, "Perfect!"}, {0.5f, ""}, {0.95f, ""}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.match);
        // Hidden before every step, so a line that shows after the tick was put up by this step
        // and not left over from the last.
        praise->hide();
        // The play count is shared by the whole process, so the step compares against the value
        // just before it and not against zero.
        const int chimes = FeedbackSounds::playCount(FeedbackSounds::Cue::StarReached);
        setMatch(s.match);
        tick();
        const bool news = *s.praised != '\0';
        EXPECT_EQ(praise->showing(), news);
        if (news) { EXPECT_EQ(praise->text(), s.praised); }
        EXPECT_EQ(FeedbackSounds::playCount(FeedbackSounds::Cue::StarReached), chimes + (news ? 1 : 0));
    }
}

TEST_F(GameProgressTest, BarAndInstructionFollowThePhase) {
    const Game g = startLevel(1);
    EXPECT_TRUE(g.progress->uiDisableOnWinItem->activeSelf());
    g.phase()->progress = 0.25f;
    tick();
    EXPECT_FLOAT_EQ(g.progress->progressSlider->fillAmount, 0.25f);
    EXPECT_EQ(g.progress->progressRelatedText->text, "Add Icing!");
    // The text is read one tick after the phases end, which gives the display a frame to see the
    // finished state.
    finishPhases(g);
    tick();
    EXPECT_EQ(g.progress->progressRelatedText->text, "Nice Work!");
}

TEST_F(GameProgressTest, ContinueButtonIsOfferedOncePerPhaseAndNeverInTheLast) {
    const Game g = startLevel(2);
    engine::GameObject* button = g.progress->phaseContinueButton->gameObject();
    EXPECT_FALSE(button->activeSelf());
    g.phase()->progress = 0.4f;
    tick();
    EXPECT_FALSE(button->activeSelf());
    g.phase()->progress = 0.6f;  // past the prompt location 0.5
    tick();
    EXPECT_TRUE(button->activeSelf());
    EXPECT_TRUE(g.progress->phaseAdvancementPrompted);

    // Cleared first, so the trigger found after the press can only come from the press.
    g.progress->progressRelatedTextAnim->resetTrigger("shake");
    g.progress->phaseContinueButton->press();
    EXPECT_EQ(PhaseManager::currentPhaseIndex, 1);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_TRUE(g.progress->progressRelatedTextAnim->isTriggerSet("shake"));

    // 0.9 is well past the prompt location of 0.5, but this is the second of two phases and there
    // is nothing to go on to, so the button stays away. Being short of 1, it does not end the
    // level either.
    g.phase()->progress = 0.9f;
    tick(3);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_FALSE(PhaseManager::allPhaseOver);
}

// A full cream phase leaves the last word to the player, who may still be mending a spill: they go on
// with the continue button, or, in the last phase, by lifting the finger.
TEST_F(GameProgressTest, AFullCreamPhaseWaitsForThePlayer) {
    const Game g = startLevel(2);
    g.phase()->progress = 1.0f;
    // Several frames, to show that a full phase really waits; a single frame could miss a late
    // advance.
    tick(3);
    EXPECT_EQ(PhaseManager::currentPhaseIndex, 0);
    ASSERT_TRUE(g.progress->phaseContinueButton->gameObject()->activeSelf());
    g.progress->progressRelatedTextAnim->resetTrigger("shake");
    g.progress->phaseContinueButton->press();
    EXPECT_EQ(PhaseManager::currentPhaseIndex, 1);
    EXPECT_FALSE(g.progress->phaseContinueButton->gameObject()->activeSelf());
    EXPECT_TRUE(g.progress->progressRelatedTextAnim->isTriggerSet("shake"));

    // The finger goes down before the last phase is full, so that phase fills in the middle of a
    // stroke.
    engine::Input::feedPointerButton(engine::Vec2(270.0f, 400.0f), true);
    g.phase()->progress = 1.0f;
    tick(3);
    EXPECT_FALSE(PhaseManager::allPhaseOver) << "the finger is still down";
    // Opens a new input frame, so the release is seen as a change of its own and not merged with
    // the earlier press.
    engine::Input::beginFrame();
    engine::Input::feedPointerButton(engine::Vec2(270.0f, 400.0f), false);
    tick();
    EXPECT_TRUE(PhaseManager::allPhaseOver);
}

// With the prompt location at its default of 1 the button comes only when the phase is full, and it is
// the way on from a full cream phase.
TEST_F(GameProgressTest, AFullPhaseOffersContinueAtTheDefaultPromptLocation) {
    // Passes 1 explicitly, because startLevel otherwise uses 0.5, which would bring the button up
    // at 0.99 already.
    const Game g = startLevel(2, 1.0f);
    g.phase()->progress = 0.99f;
    tick(2);
    EXPECT_FALSE(continueShown(g));
    g.phase()->progress = 1.0f;
    tick();
    ASSERT_TRUE(continueShown(g));
    EXPECT_EQ(PhaseManager::currentPhaseIndex, 0);
    g.progress->phaseContinueButton->press();
    EXPECT_EQ(PhaseManager::currentPhaseIndex, 1);
}

// Only a press before the phase was full is an early switch: one of three layers here.
TEST_F(GameProgressTest, OnlyAnEarlyContinueCountsAsASwitchToTheSpatula) {
    const Game g = startLevel(3);
    // The first phase is left at 0.6, past the prompt but not full, and the second at 1. Both
    // presses advance the level, but only the first may log the event.
    const float pressedAt[] = {0.6f, 1.0f};
    for (const float progress : pressedAt) {
        g.phase()->progress = progress;
        tick();
        ASSERT_TRUE(continueShown(g)) << progress;
        g.progress->phaseContinueButton->press();
    }
    // The third phase has no continue button, so it is driven to its end here. The events are
    // counted afterwards, which also shows that finishing logs no further switch.
    finishPhases(g);
    const auto switched = eventsNamed("Tool Switched To");
    ASSERT_EQ(switched.size(), 1u);
    // at() throws if the parameter is absent and std::get throws if it is not stored as an int, so
    // this line checks the key and the type along with the value.
    EXPECT_EQ(std::get<int>(switched[0]->parameters.at("fb_level")), 1);
}

// A strong first layer and a weak last one: the whole cake earns one star, and the markers, the event,
// the stored stars and the success window's star page all say one.
TEST_F(GameProgressTest, TheEarnedStarsAgreeEverywhereAfterAWeakLastLayer) {
    const Game g = startLevel(2);
    // The first layer earns three stars on its own; pressing continue then makes the second layer
    // current, and the next setMatch applies to that one.
    setMatch(0.95f);
    g.phase()->progress = 1.0f;
    tick();
    EXPECT_EQ(g.progress->StarCount(), 3);
    g.progress->phaseContinueButton->press();
    setMatch(0.3f);
    tick();
    EXPECT_EQ(g.progress->StarCount(), 0) << "the new layer's match starts low";
    // No finger is down, so filling the last phase ends the level within one tick. From here the
    // count covers both layers: one star, neither the first layer's three nor the second layer's
    // none.
    g.phase()->progress = 1.0f;
    tick();
    ASSERT_TRUE(PhaseManager::allPhaseOver);
    EXPECT_EQ(PhaseManager::GetProgressStarCount(), 1);
    EXPECT_EQ(g.progress->StarCount(), 1);

    const auto completed = eventsNamed("fb_mobile_level_achieved");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(std::get<std::string>(completed[0]->parameters.at("Stars")), "1 Stars");
    // Just longer than the celebration pause, which ends between 2.7 and 2.8 seconds after the
    // last phase.
    runFor(2.8f);
    ASSERT_TRUE(g.success->gameObject()->activeSelf());
    // The default of -1 tells a missing entry from a stored zero.
    EXPECT_EQ(store().getInt("stars_0_0", -1), 1);
    EXPECT_EQ(g.level()->stars, 1);
    // Cleared before the window steps to its star page, so the count below takes in only the stars
    // that page pops.
    for (auto* s : g.windowStars) s->resetTrigger("go");
    g.success->Step();
    runFor(1.5f);
    int popped = 0;
    for (auto* s : g.windowStars) popped += s->isTriggerSet("go") ? 1 : 0;
    EXPECT_EQ(popped, 1);
}

TEST_F(GameProgressTest, LastPhaseCompletesOnceAfterRealTimeEvenWithTimeStopped) {
    const Game g = startLevel(1);
    // Starts from an empty list, so the later size of one is this level's own record.
    PlayRecord::clear();
    setMatch(0.7f);
    const int vibrations = engine::Vibration::count();
    engine::Log::Capture log;
    finishPhases(g);
    // Whether haptics are on is read from the game, so the test holds either way: one vibration
    // and one log line, or none of either.
    const bool haptics = hapticSoundSource::hapticEnabled();
    EXPECT_EQ(engine::Vibration::count() - vibrations, haptics ? 1 : 0);
    EXPECT_EQ(log.countContaining("VIBRATTTTIIIINNNGGGGG"), haptics ? 1 : 0);
    // With game time stopped, a pause measured in scaled time would never end, so the window can
    // open below only if the wait runs on real time.
    engine::Time::setTimeScale(0.0f);
    LevelPrefabManager* level = g.level();
    EXPECT_TRUE(level->suspendedExternally);

    // The two waits bracket the pause: at 2.7 seconds the window is closed and nothing is
    // recorded, and at 2.8 it is open.
    runFor(2.7f);
    EXPECT_FALSE(g.success->gameObject()->activeSelf());
    EXPECT_TRUE(PlayRecord::all().empty());
    engine::GameObject* topBar = g.progress->uiDisableOnWinItem.get();
    EXPECT_TRUE(topBar->activeSelf()) << "the bar stays through the celebration";
    runFor(0.1f);
    EXPECT_TRUE(g.success->gameObject()->activeSelf());
    EXPECT_FALSE(level->suspendedExternally);
    EXPECT_FALSE(topBar->activeSelf()) << "nothing of the bar shows behind the window";
    // A further wait, so that a second completion would show up as a second record.
    runFor(3.0f);
    ASSERT_EQ(PlayRecord::all().size(), 1u);
    // A match of 0.7 is worth two stars, and the level at index 0 is recorded as number 1.
    EXPECT_EQ(PlayRecord::all()[0].stars, 2);
    EXPECT_EQ(PlayRecord::all()[0].number, 1);
    // Old triggers are cleared, so the "12" below proves that tucking the window away raised the
    // two markers again.
    for (engine::Animator* marker : g.markers) marker->resetTrigger("go");
    g.canvas->OnMini();
    EXPECT_TRUE(topBar->activeSelf()) << "tucked away, the window gives the bar and its buttons back";
    EXPECT_EQ(takeGo(g), "12") << "with its two lit markers raised again";
}

TEST_F(GameProgressTest, ANewLevelLowersTheMarkersOfTheLastOne) {
    Game g = startLevel(1);
    completeLevel(g, 0.95f);
    EXPECT_EQ(g.progress->StarCount(), 3);
    // Only "reset" is cleared here. The "go" triggers from the three stars are left alone, so the
    // last check fails if the new level leaves one pending.
    for (auto* m : g.markers) m->resetTrigger("reset");
    // Forced on, because hiding a button that was already hidden would prove nothing.
    g.progress->phaseContinueButton->gameObject()->setActive(true);
    // No tick follows, so the count, button, bar and markers must all be put back within this
    // call.
    g.level()->OnNext();
    EXPECT_EQ(g.progress->StarCount(), 0);
    EXPECT_FALSE(g.progress->phaseContinueButton->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(g.progress->progressSlider->fillAmount, 0.0f);
    for (auto* m : g.markers) {
        EXPECT_TRUE(m->isTriggerSet("reset"));
        EXPECT_FALSE(m->isTriggerSet("go"));
    }
}

}  // namespace
}  // namespace flowtest
