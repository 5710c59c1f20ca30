/*
 * Reads animator controllers from JSON text and checks them at three depths: the parsed structure,
 * the behaviour when played, and loading through the resource folder. One drop rig text serves all
 * three, and a list of faulty texts shows what the reader refuses. In the played test the rig goes
 * from positioning to swinging, then on triggers to falling and back. Time and Resources hold
 * global state, so the tests that use them set them up first.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/store/TempFolder.h"

using namespace engine;

namespace {

// A drop rig: positioning ends with an event, "drop" falls onto the target, "reset" goes back.
constexpr const char* kDropRig = R"({
  "parameters": [ { "name": "drop", "type": "trigger" }, { "name": "reset" },
                  { "name": "hover", "type": "bool", "default": true } ],
  "defaultState": "positioning",
  "states": [
    { "name": "swinging", "clip": { "loop": true, "length": 2,
        "tracks": [ { "path": "holder", "property": "rotation",
                      "keys": [ { "time": 0, "value": [0, 0, -20] }, { "time": 1, "value": [0, 0, 20] },
                                { "time": 2, "value": [0, 0, -20] } ] } ] } },
    { "name": "positioning", "speed": 2, "clip": { "length": 1,
        "tracks": [ { "path": "holder", "property": "position",
                      "keys": [ { "time": 0, "value": [0, 3] }, { "time": 1, "value": [0, 1, 0] } ] },
                    { "path": "holder/marker", "property": "color", "colorProperty": "_Tint",
                      "keys": [ { "time": 0, "value": "#FF000080" } ] },
                    { "path": "holder/marker", "property": "active", "keys": [ { "time": 0, "value": false } ] } ],
        "events": [ { "time": 1, "method": "OnDropPositioningComplete" } ] } },
    { "name": "falling", "clip": { "length": 0.5, "events": [ { "time": 0.5, "method": "OnDropSuccess" } ] } }
  ],
  "transitions": [
    { "from": "positioning", "to": "swinging", "exitTime": 1 },
    { "from": "swinging", "to": "falling", "conditions": [ { "trigger": "drop" }, { "if": "hover" } ], "duration": 0.1 },
    { "from": "*", "to": "positioning", "conditions": [ { "trigger": "reset" } ], "canTransitionToSelf": false }
  ]
})";

// Keeps the event names in the order they arrive, repeats included, so a test can compare the
// whole sequence.
class Receiver : public Component {
public:
    std::vector<std::string> calls;
    bool call(std::string_view method) override {
        // The view is copied into a string, since the text behind it need not outlive the call.
        calls.emplace_back(method);
        return true;
    }
};

}  // namespace

TEST(ControllerJsonTest, ReadsStatesClipsAndTransitions) {
    auto c = AnimatorController::fromJson(kDropRig, "dropRig");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->states.size(), 3u);
    // The default state is second in the list, so this shows that it is found by name and not
    // taken as the first entry.
    EXPECT_EQ(c->states[c->defaultStateIndex()].name, "positioning");
    const AnimatorState& positioning = c->states[1];
    EXPECT_EQ(positioning.speed, 2.0f);
    ASSERT_EQ(positioning.clip.tracks.size(), 3u);
    EXPECT_EQ(positioning.clip.tracks[0].keys[0].value, Vec4(0, 3, 0, 0)) << "missing components are zero";
    EXPECT_EQ(positioning.clip.tracks[1].colorProperty, "_Tint");
    // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(positioning.clip.tracks[1].keys[0].value.a, 128.0f / 255.0f, 1e-3f);
    EXPECT_EQ(positioning.clip.tracks[2].property, AnimatedProperty::Active);
    ASSERT_EQ(c->transitions.size(), 3u);
    // Giving "exitTime" in the text is what turns the exit condition on.
    EXPECT_TRUE(c->transitions[0].hasExitTime);
    EXPECT_EQ(c->transitions[1].conditions.size(), 2u);
    EXPECT_EQ(c->transitions[1].conditions[1].mode, AnimatorCondition::Mode::If);
    EXPECT_EQ(c->transitions[1].duration, 0.1f);
    EXPECT_FALSE(c->transitions[2].canTransitionToSelf);
    EXPECT_EQ(c->parameters[1].type, AnimatorParameter::Type::Trigger) << "trigger is the default type";
}

TEST(ControllerJsonTest, BrokenControllersAreRefusedWithTheirNameInTheLog) {
    // These cover text that is not JSON, a wrong top level, no states, duplicate names, unknown
    // states, unknown properties, bad key values, an unknown condition, and an any-state
    // transition with neither a condition nor an exit time.
    const char* broken[] = {
        "not json",
        "[]",
        R"({ "states": [] })",
        R"({ "states": [ { "name": "a" }, { "name": "a" } ] })",
        R"({ "states": [ { "name": "a" } ], "defaultState": "b" })",
        R"({ "states": [ { "name": "a", "clip": { "tracks": [ { "property": "size", "keys": [] } ] } } ] })",
        R"({ "states": [ { "name": "a", "clip": { "tracks": [ { "property": "color", "keys": [ { "time": 0, "value": "red" } ] } ] } } ] })",
        R"({ "states": [ { "name": "a", "clip": { "tracks": [ { "property": "scale", "keys": [ { "time": "x", "value": 1 } ] } ] } } ] })",
        R"({ "states": [ { "name": "a" } ], "transitions": [ { "from": "a", "to": "b", "exitTime": 1 } ] })",
        R"({ "states": [ { "name": "a" } ], "transitions": [ { "from": "*", "to": "a" } ] })",
        R"({ "states": [ { "name": "a" } ], "transitions": [ { "from": "a", "to": "a", "conditions": [ { "when": "x" } ] } ] })",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // The capture is made anew for each text, so the count below belongs to that text alone.
        Log::Capture log;
        EXPECT_EQ(AnimatorController::fromJson(text, "ui/broken"), nullptr);
        // Exactly one error is wanted: the reader gives up with a single message and does not add
        // a trail of further ones.
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains("ui/broken"));
    }
}

TEST(ControllerJsonTest, LoadedControllerDrivesTheDropRig) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    GameObject* rig = world.createObject("rig");
    GameObject* holder = world.createObject("holder", rig->transform());
    GameObject* marker = world.createObject("marker", holder->transform());
    auto* receiver = rig->addComponent<Receiver>();
    auto* animator = rig->addComponent<Animator>();
    animator->controller = AnimatorController::fromJson(kDropRig, "dropRig");

    world.tick(0.25f);  // positioning runs at double speed: half way
    // 0.25 s at speed 2 is 0.5 s of the clip, half way from y = 3 to y = 1.
    EXPECT_NEAR(holder->transform()->localPosition().y, 2.0f, 1e-5f);
    EXPECT_FALSE(marker->activeSelf());
    for (int i = 0; i < 3; ++i) world.tick(0.25f);
    // Positioning ends after 0.5 s of real time. Comparing the whole list shows that its event
    // came once in the 1 s played so far.
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"OnDropPositioningComplete"});
    EXPECT_EQ(animator->currentStateName(), "swinging");

    // The transition also asks for "hover", which is true by default, so the trigger is enough.
    animator->setTrigger("drop");
    // 1 s leaves room for the 0.1 s fade and the 0.5 s clip, whose event sits at its very end.
    for (int i = 0; i < 4; ++i) world.tick(0.25f);
    EXPECT_EQ(animator->currentStateName(), "falling");
    EXPECT_EQ(receiver->calls.back(), "OnDropSuccess");

    animator->setTrigger("reset");
    world.tick(0.1f);
    EXPECT_EQ(animator->currentStateName(), "positioning");
    animator->setTrigger("reset");
    // Two frames of 0.1 s at double speed reach at most 0.4 s of the 1 s clip, so the exit to
    // "swinging" cannot interfere with this check.
    world.tick(0.1f);
    EXPECT_TRUE(animator->isTriggerSet("reset")) << "no restart of the state it is in";
}

TEST(ControllerJsonTest, ResourcesLoadControllersAndTemplatesKnowTheAnimator) {
    // The registry is asked for "Animator" by name on the next line, so registration has to come
    // first.
    registerAnimComponents();
    EXPECT_NE(ComponentRegistry::create("Animator"), nullptr);

    TempFolder folder;
    std::filesystem::create_directories(folder / "ui");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before it is loaded.
    std::ofstream(folder / "ui/dropRig.controller.json") << kDropRig;
    std::ofstream(folder / "ui/bad.controller.json") << "{";
    Resources::setRoot(folder.path());
    // Clearing the cache makes the load below read from the new folder and not return an earlier
    // result.
    Resources::clearCache();

    // The name is given without its ending; the file behind it is ui/dropRig.controller.json under
    // the root.
    auto loaded = Resources::load<AnimatorController>("ui/dropRig");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->states.size(), 3u);
    Log::Capture log;
    EXPECT_EQ(Resources::load<AnimatorController>("ui/bad"), nullptr);
    EXPECT_TRUE(log.contains("bad.controller.json"));
    // Clears the cache again, so later tests do not get controllers that came from this temporary
    // folder.
    Resources::clearCache();
}
