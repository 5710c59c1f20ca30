/*
 * Plays small hand-made clips through an Animator and checks the resulting pose, state, triggers
 * and events. The fixture builds a rig object with an event counter and a child "arm", and most
 * clips move that arm along x, so one number tells which state is writing and how far it has come.
 * A test fills the controller first, then calls animate() to attach it, then moves time on. Time
 * moves either through tick(), which runs the whole world, or through advance() on the animator
 * itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/ColorTarget.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

// Counts the animation events it answers.
class EventCounter : public Component {
public:
    // Indexing a missing name inserts a zero, so the tests use count() where they must show that
    // an event did not arrive.
    std::map<std::string, int> calls;
    // Runs inside the event call, which lets a test disable or destroy the animator in the middle
    // of its own step.
    std::function<void()> onCall;
    bool call(std::string_view method) override {
        ++calls[std::string(method)];
        if (onCall) onCall();
        return true;
    }
};

// A component that is also a ColorTarget, so a colour track can reach it without a renderer. It
// keeps the last property name and colour it was given, for the test to compare.
class Tint : public Component, public ColorTarget {
public:
    void setAnimatedColor(const std::string& property, Color color) override {
        // The parameters have the same names as the fields, so this-> is needed to reach the
        // fields.
        this->property = property;
        this->color = color;
    }
    std::string property;
    Color color{0.0f};
};

// A position track on "arm" from `from` to `to` over `length` seconds.
AnimationClip slide(float length, bool loop, Vec3 from, Vec3 to) {
    AnimationClip clip;
    clip.length = length;
    clip.loop = loop;
    // Two keys make the pose a straight line: half way through slide(1, ..., {0,0,0}, {1,0,0}) the
    // arm is at x = 0.5. Passing the same value twice gives a constant pose that marks its state.
    clip.key("arm", AnimatedProperty::Position, 0, Vec4(from, 0)).key("arm", AnimatedProperty::Position, length, Vec4(to, 0));
    return clip;
}

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        // Time is global to the process, so each test starts by resetting it. The virtual clock
        // makes playback depend on the dt passed to tick() and not on the real clock.
        Time::reset();
        Time::useVirtualClock(true);
        rig = world.createObject("rig");
        arm = world.createObject("arm", rig->transform());
        counter = rig->addComponent<EventCounter>();
        controller = std::make_shared<AnimatorController>();
    }

    // Adds the animator once the controller is built.
    Animator* animate() {
        animator = rig->addComponent<Animator>();
        // The controller is shared, not copied, so the animator plays the same object the test has
        // filled.
        animator->controller = controller;
        return animator;
    }

    void tick(float dt = 0.1f, int frames = 1) {
        for (int i = 0; i < frames; ++i) world.tick(dt);
    }

    float armX() const { return arm->transform()->localPosition().x; }

    World world;
    // These are plain pointers to objects made through the world. The animator pointer must not be
    // used once a test has destroyed that component.
    GameObject* rig = nullptr;
    GameObject* arm = nullptr;
    EventCounter* counter = nullptr;
    std::shared_ptr<AnimatorController> controller;
    Animator* animator = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, PlaysTheDefaultStateOnChildPathsWithGameTime) {
    controller->addState("idle", slide(1, true, {0, 0, 0}, {1, 0, 0}));
    controller->addState("other", slide(1, false, {5, 0, 0}, {5, 0, 0}));
    animate();
    EXPECT_EQ(animator->currentStateName(), "idle");
    tick(0.25f);
    EXPECT_NEAR(armX(), 0.25f, 1e-5f);
    EXPECT_NEAR(animator->normalizedTime(), 0.25f, 1e-5f);
    tick(0.25f, 5);  // 1.5 s in: half way through the second pass
    // normalizedTime keeps counting whole passes, while the pose uses the fraction alone: 1.5
    // passes show the arm at 0.5.
    EXPECT_NEAR(armX(), 0.5f, 1e-5f);
    EXPECT_NEAR(animator->normalizedTime(), 1.5f, 1e-5f);

    Time::setTimeScale(0.5f);
    // 0.2 s at half speed adds 0.1 s, taking the clip from 1.5 to 1.6 s and the arm to 0.6.
    tick(0.2f);
    EXPECT_NEAR(armX(), 0.6f, 1e-5f) << "scaled game time";
    animator->useUnscaledTime = true;
    // With unscaled time the full 0.2 s counts although the scale is still 0.5, so 1.6 becomes
    // 1.8.
    tick(0.2f);
    EXPECT_NEAR(armX(), 0.8f, 1e-5f);
    Time::setTimeScale(1.0f);

    Log::Capture log;
    animator->play("other");
    tick();
    EXPECT_EQ(animator->currentStateName(), "other");
    EXPECT_NEAR(armX(), 5.0f, 1e-5f);
    // An unknown state name is logged and leaves the current state playing.
    animator->play("missing");
    EXPECT_EQ(animator->currentStateName(), "other");
    EXPECT_TRUE(log.contains("missing"));
}

TEST_F(AnimatorTest, TriggersStayPendingUntilATransitionTakesThem) {
    controller->addState("idle", slide(1, true, {0, 0, 0}, {0, 0, 0}));
    controller->addState("go", slide(0.5f, false, {1, 0, 0}, {1, 0, 0}));
    controller->addState("down", slide(0.5f, false, {-1, 0, 0}, {-1, 0, 0}));
    controller->addTransition("idle", "go").whenTrigger("go");
    controller->addTransition("go", "idle").atExit();
    controller->addTransition(std::string(AnimatorTransition::AnyState), "down").whenTrigger("reset");
    animate();
    tick();

    animator->setTrigger("go");
    tick();
    EXPECT_EQ(animator->currentStateName(), "go");
    EXPECT_FALSE(animator->isTriggerSet("go")) << "taken by the transition";
    EXPECT_NEAR(armX(), 1.0f, 1e-5f) << "the new state's pose shows in the same frame";

    animator->setTrigger("go");  // nothing leaves "go" on this trigger: it waits
    // Three frames of 0.1 s stay inside the 0.5 s clip, so the exit to "idle" is not yet due.
    tick(0.1f, 3);
    EXPECT_EQ(animator->currentStateName(), "go");
    EXPECT_TRUE(animator->isTriggerSet("go"));
    tick(0.1f, 3);  // "go" ends, "idle" takes the waiting trigger at once
    EXPECT_EQ(animator->currentStateName(), "go");
    EXPECT_FALSE(animator->isTriggerSet("go"));

    animator->setTrigger("go");
    animator->resetTrigger("go");
    // 0.6 s is longer than the 0.5 s clip, so "go" is sure to end within these frames. With the
    // trigger cleared, nothing takes "idle" away again.
    tick(0.1f, 6);
    EXPECT_EQ(animator->currentStateName(), "idle") << "a reset trigger is forgotten";

    animator->setTrigger("reset");
    tick();
    EXPECT_EQ(animator->currentStateName(), "down");
    animator->setTrigger("reset");
    tick();
    EXPECT_EQ(animator->currentStateName(), "down") << "from any state, also from itself";
    // The state name is "down" before and after, so the cleared trigger is the evidence that the
    // transition was taken a second time.
    EXPECT_FALSE(animator->isTriggerSet("reset"));
}

TEST_F(AnimatorTest, BoolsSwitchStatesBothWays) {
    // The parameter starts as true, so the first frame already leaves "rest" without a setBool
    // call.
    controller->parameters.push_back({"hover", AnimatorParameter::Type::Bool, true});
    controller->addState("rest", slide(1, true, {0, 0, 0}, {0, 0, 0}));
    controller->addState("hover", slide(1, true, {0, 2, 0}, {0, 2, 0}));
    controller->addTransition("rest", "hover").whenBool("hover", true);
    controller->addTransition("hover", "rest").whenBool("hover", false);
    animate();
    EXPECT_TRUE(animator->getBool("hover")) << "the controller's default";
    tick();
    EXPECT_EQ(animator->currentStateName(), "hover");
    animator->setBool("hover", false);
    tick();
    EXPECT_EQ(animator->currentStateName(), "rest");
    // A bool is not used up as a trigger is. It stays false, which blocks the way to "hover" for
    // as many frames as run.
    tick(0.1f, 5);
    EXPECT_EQ(animator->currentStateName(), "rest");
    // Reading a parameter the controller does not have gives false.
    EXPECT_FALSE(animator->getBool("unknown"));
}

TEST_F(AnimatorTest, ClipEndHandsOverAndCarriesTheRestOfTheFrame) {
    controller->addState("drop", slide(0.5f, false, {0, 0, 0}, {1, 0, 0}));
    controller->addState("land", slide(1, false, {1, 0, 0}, {2, 0, 0}));
    controller->addState("settle", slide(1, false, {2, 0, 0}, {2, 0, 0}));
    controller->addTransition("drop", "land").atExit(1.0f);
    controller->addTransition("land", "settle").whenBool("settled", true).atExit(0.5f);
    animate();
    // 0.4 s of a 0.5 s clip is 0.8 of the way from 0 to 1.
    animator->advance(0.4f);
    EXPECT_EQ(animator->currentStateName(), "drop");
    EXPECT_NEAR(armX(), 0.8f, 1e-5f);
    // The first 0.1 s finishes "drop" and the other 0.2 s goes to "land". Without that carry the
    // arm would stand at 1.0 instead of 1 + 0.2 = 1.2.
    animator->advance(0.3f);
    EXPECT_EQ(animator->currentStateName(), "land");
    EXPECT_NEAR(animator->normalizedTime(), 0.2f, 1e-5f) << "0.2 s past the end of drop";
    EXPECT_NEAR(armX(), 1.2f, 1e-5f);

    animator->advance(2.0f);
    EXPECT_EQ(animator->currentStateName(), "land") << "exit time reached, condition not";
    animator->setBool("settled", true);
    // The exit time at half of "land" was passed long ago and still counts, so the transition goes
    // as soon as the bool is true as well.
    animator->advance(0.1f);
    EXPECT_EQ(animator->currentStateName(), "settle");
}

TEST_F(AnimatorTest, EventsFireOncePerPassAtAnyFrameStep) {
    AnimationClip swing = slide(1, true, {0, 0, 0}, {0, 0, 0});
    swing.event(0.0f, "Start").event(0.5f, "Half");
    controller->addState("swing", swing);
    animate();

    // Same playback in small frames and in one big step: 2.9 s is three passes of each event.
    for (int i = 0; i < 29; ++i) animator->advance(0.1f);
    // "Start" falls at 0, 1 and 2 s and "Half" at 0.5, 1.5 and 2.5 s. The next ones, at 3 and 3.5
    // s, lie beyond 2.9 s.
    EXPECT_EQ(counter->calls["Start"], 3);
    EXPECT_EQ(counter->calls["Half"], 3);

    counter->calls.clear();
    // Playing the current state again restarts it, so the event at time zero is due once more.
    animator->play("swing");
    animator->advance(2.9f);
    EXPECT_EQ(counter->calls["Start"], 3);
    EXPECT_EQ(counter->calls["Half"], 3);
}

TEST_F(AnimatorTest, OneShotEventsFireOnceAndNotAgainWhileTheClipRests) {
    AnimationClip fall = slide(0.5f, false, {0, 0, 0}, {0, -1, 0});
    fall.event(0.2f, "Midway").event(0.5f, "OnDropSuccess");
    controller->addState("fall", fall);
    animate();
    // 0.3 s is past the event at 0.2 s and short of the one at 0.5 s.
    tick(0.1f, 3);
    EXPECT_EQ(counter->calls["Midway"], 1);
    EXPECT_EQ(counter->calls.count("OnDropSuccess"), 0u);
    // The last event sits exactly at the clip's end, and a step that overshoots it must still fire
    // it. The second long step then shows that a finished clip does not repeat it.
    animator->advance(5.0f);
    animator->advance(5.0f);
    EXPECT_EQ(counter->calls["Midway"], 1);
    EXPECT_EQ(counter->calls["OnDropSuccess"], 1);
}

TEST_F(AnimatorTest, AnEventThatDisablesOrDestroysTheAnimatorEndsTheStep) {
    AnimationClip clip = slide(1, false, {0, 0, 0}, {1, 0, 0});
    clip.event(0.1f, "First").event(0.2f, "Second");
    controller->addState("run", clip);
    animate();
    counter->onCall = [this] { animator->setEnabled(false); };
    // One step of 1 s covers both events, so "Second" would be called too if the animator did not
    // look at its own state after each callback.
    animator->advance(1.0f);
    EXPECT_EQ(counter->calls["First"], 1);
    EXPECT_EQ(counter->calls.count("Second"), 0u);

    counter->calls.clear();
    counter->onCall = [this] { world.destroyImmediate(animator); };
    // Enabling starts the default state over, which puts the event at 0.1 s ahead again.
    animator->setEnabled(true);
    // Here the step comes through the world, so the component is destroyed while the world is
    // ticking.
    tick(1.0f);
    EXPECT_EQ(counter->calls["First"], 1);
    EXPECT_EQ(counter->calls.count("Second"), 0u);
    EXPECT_EQ(rig->getComponent<Animator>(), nullptr);
}

TEST_F(AnimatorTest, DisabledAnimatorDoesNothingAndRestartsWhenEnabled) {
    AnimationClip clip = slide(1, false, {0, 0, 0}, {1, 0, 0});
    clip.event(0.5f, "Tick");
    controller->addState("a", clip);
    controller->addState("b", slide(1, false, {3, 0, 0}, {3, 0, 0}));
    controller->addTransition("a", "b").whenTrigger("next");
    animate();
    tick(0.3f);
    animator->setEnabled(false);
    // No clip here writes x = 7, so any pose written while disabled would show.
    arm->transform()->setLocalPosition({7, 0, 0});
    animator->setTrigger("next");
    // 1.5 s is enough to pass the event at 0.5 s and take the pending trigger if the animator were
    // running.
    tick(0.3f, 5);
    EXPECT_EQ(armX(), 7.0f) << "no pose written";
    EXPECT_EQ(counter->calls.count("Tick"), 0u);
    EXPECT_EQ(animator->currentStateName(), "a");
    EXPECT_NEAR(animator->normalizedTime(), 0.3f, 1e-5f) << "time stands still";
    animator->advance(1.0f);
    EXPECT_NEAR(animator->normalizedTime(), 0.3f, 1e-5f) << "advance is refused too";

    animator->play("b");
    animator->setEnabled(true);
    EXPECT_EQ(animator->currentStateName(), "a") << "enabling starts over in the default state";
    // The start pose is already in place before the next tick.
    EXPECT_EQ(armX(), 0.0f);
    EXPECT_TRUE(animator->isTriggerSet("next")) << "parameters survive";
    tick(0.1f);
    EXPECT_EQ(animator->currentStateName(), "b");
}

TEST_F(AnimatorTest, CrossfadeBlendsPropertiesBothStatesDrive) {
    AnimationClip a = slide(1, true, {0, 0, 0}, {0, 0, 0});
    a.key("arm", AnimatedProperty::Rotation, 0, {0, 0, 0, 0});
    AnimationClip b = slide(1, true, {1, 0, 0}, {1, 0, 0});
    // Rotation keys are angles in degrees: 90 about y, so a half blend is expected to turn 45.
    b.key("arm", AnimatedProperty::Rotation, 0, {0, 90, 0, 0});
    // An empty path means the object that carries the animator, here the rig.
    b.key("", AnimatedProperty::Scale, 0, {2, 2, 2, 0});
    controller->addState("a", a);
    controller->addState("b", b);
    controller->addTransition("a", "b").whenTrigger("go").crossfade(0.4f);
    animate();
    tick();
    animator->setTrigger("go");
    tick(0.1f);  // the transition starts this frame
    tick(0.2f);
    EXPECT_TRUE(animator->isInTransition());
    // 0.2 s of the 0.4 s fade gives a weight of 0.5, half way from x = 0 to x = 1. The frame that
    // started the transition adds nothing to the fade.
    EXPECT_NEAR(armX(), 0.5f, 1e-5f);
    EXPECT_NEAR(angle(arm->transform()->localRotation(), Quat(1, 0, 0, 0)), 45.0f, 0.5f);
    EXPECT_EQ(rig->transform()->localScale(), Vec3(2.0f)) << "only the new state drives it: no fade";
    tick(0.2f);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_NEAR(armX(), 1.0f, 1e-5f);
    EXPECT_EQ(animator->currentStateName(), "b");
}

TEST_F(AnimatorTest, ColourAndActiveTracksReachTheirTargets) {
    GameObject* label = world.createObject("label", rig->transform());
    auto* tint = label->addComponent<Tint>();
    GameObject* body = world.createObject("body", rig->transform());
    auto* renderer = body->addComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>();
    renderer->setSharedMaterial(shared);

    AnimationClip clip;
    clip.length = 1;
    clip.key("label", AnimatedProperty::Color, 0, {1, 0, 0, 1}).key("label", AnimatedProperty::Color, 1, {1, 0, 0, 0});
    // "body" has no ColorTarget, so its colour goes to the renderer's material under "_Color".
    clip.key("body", AnimatedProperty::Color, 0, {0, 1, 0, 1});
    clip.key("arm", AnimatedProperty::Active, 0, {1, 0, 0, 0}).key("arm", AnimatedProperty::Active, 0.5f, {0, 0, 0, 0});
    // Keys with the same path and property share a track, and tracks stand in the order of their
    // first key, so index 0 is the label's colour.
    clip.tracks[0].colorProperty = "_Tint";
    controller->addState("show", clip);
    animate();
    tick(0.25f);
    EXPECT_EQ(tint->property, "_Tint");
    EXPECT_NEAR(tint->color.a, 0.75f, 1e-5f);
    // The renderer must switch to a material of its own before the colour is written, or other
    // users of the shared one would change too.
    EXPECT_TRUE(renderer->hasOwnMaterial());
    EXPECT_EQ(renderer->material().getColor("_Color"), Color(0, 1, 0, 1));
    EXPECT_EQ(shared->getColor("_Color"), Color(1.0f)) << "the shared material is left alone";
    EXPECT_TRUE(arm->activeSelf());
    // This brings the clip to 0.75 s, past the key at 0.5 s that turns the arm off.
    tick(0.5f);
    EXPECT_FALSE(arm->activeSelf());
}
