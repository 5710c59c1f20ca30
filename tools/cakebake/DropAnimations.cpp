/*
 * Builds two animator controllers from one set of rig options: a state machine that brings a layer
 * in and drops it, on target or to one side, and a single looping swing. Clips address nodes by
 * path, so "holder" and "holder/swing" must match the rig they play on. A miss waits for the
 * "reset" trigger, runs the reset clip and goes back to positioning; the "drop" state has no
 * transition out. Positioning ends at +swingAmplitude, where the swing loop begins, so the two
 * join without a jump.
 */
#include "tools/cakebake/DropAnimations.h"

#include <cmath>
#include <numbers>

namespace cakebake {
namespace {

using engine::AnimatedProperty;
using engine::AnimationClip;

engine::Vec4 at(float x, float y, float z = 0.0f) { return engine::Vec4(x, y, z, 0.0f); }

// The last holder key, the last swing key and the event share this time, so the event fires as
// both nodes arrive.
constexpr float kPositioning = 0.7f;

}  // namespace

std::shared_ptr<engine::AnimatorController> dropAnimation(const DropRigOptions& o) {
    auto c = std::make_shared<engine::AnimatorController>();
    const float hang = o.hangHeight;
    const float start = hang + 2.0f;
    const float side = o.swingAmplitude * 2.5f;

    AnimationClip positioning{"positioning", 0.0f, false, {}, {}};
    positioning.key("holder", AnimatedProperty::Position, 0.0f, at(0, start))
        .key("holder", AnimatedProperty::Position, 0.5f, at(0, hang - 0.08f))
        .key("holder", AnimatedProperty::Position, kPositioning, at(0, hang))
        .key("holder/swing", AnimatedProperty::Position, 0.2f, at(0, 0))
        .key("holder/swing", AnimatedProperty::Position, kPositioning, at(o.swingAmplitude, 0))
        .event(kPositioning, "OnDropPositioningComplete");
    AnimationClip waiting{"waiting", 1.0f, true, {}, {}};
    waiting.key("holder", AnimatedProperty::Position, 0.0f, at(0, hang));
    // The fall speeds up and settles with a small squash.
    AnimationClip drop{"drop", 0.0f, false, {}, {}};
    // From a hang height of 2 the holder is at 1.2 after 0.2 and at 0 after 0.35. The event waits
    // until the squash has ended at 0.5.
    drop.key("holder", AnimatedProperty::Position, 0.0f, at(0, hang))
        .key("holder", AnimatedProperty::Position, 0.2f, at(0, hang * 0.6f))
        .key("holder", AnimatedProperty::Position, 0.35f, at(0, 0))
        .key("holder", AnimatedProperty::Scale, 0.35f, at(1, 1, 1))
        .key("holder", AnimatedProperty::Scale, 0.42f, at(1.04f, 0.92f, 1.04f))
        .key("holder", AnimatedProperty::Scale, 0.5f, at(1, 1, 1))
        .event(0.6f, "OnDropSuccess");
    // Both misses use one path, mirrored by `direction`. With an amplitude of 0.4, `side` is 1, so
    // dropRight passes x = 0.4 and ends at x = 1, y = -1.5.
    auto miss = [&](const char* name, float direction) {
        AnimationClip clip{name, 0.0f, false, {}, {}};
        clip.key("holder", AnimatedProperty::Position, 0.0f, at(0, hang))
            .key("holder", AnimatedProperty::Position, 0.35f, at(direction * side * 0.4f, hang * 0.4f))
            .key("holder", AnimatedProperty::Position, 0.8f, at(direction * side, -1.5f))
            .key("holder", AnimatedProperty::Rotation, 0.0f, at(0, 0, 0))
            .key("holder", AnimatedProperty::Rotation, 0.8f, at(0, 0, -direction * 70.0f))
            .event(0.8f, "OnDropFail");
        return clip;
    };
    // Positioning keys no rotation, so the tilt a miss leaves has to be undone here. The repeated
    // position key holds the pose until 0.1.
    AnimationClip reset{"reset", 0.0f, false, {}, {}};
    reset.key("holder", AnimatedProperty::Position, 0.0f, at(0, start))
        .key("holder", AnimatedProperty::Rotation, 0.0f, at(0, 0, 0))
        .key("holder/swing", AnimatedProperty::Position, 0.0f, at(0, 0))
        .key("holder", AnimatedProperty::Position, 0.1f, at(0, start));

    c->addState("positioning", positioning);
    c->addState("waiting", waiting);
    c->addState("drop", drop);
    c->addState("dropRight", miss("dropRight", 1.0f));
    c->addState("dropLeft", miss("dropLeft", -1.0f));
    c->addState("reset", reset);
    c->defaultState = "positioning";
    for (const char* trigger : {"drop", "dropRight", "dropLeft", "reset"})
        c->parameters.push_back({trigger, engine::AnimatorParameter::Type::Trigger, false});
    c->addTransition("positioning", "waiting").atExit();
    // A drop can be triggered during positioning too. Trigger and target state share one name, so
    // both lists must stay in step.
    for (const char* from : {"positioning", "waiting"})
        for (const char* to : {"drop", "dropRight", "dropLeft"}) c->addTransition(from, to).whenTrigger(to);
    c->addTransition("dropRight", "reset").whenTrigger("reset");
    c->addTransition("dropLeft", "reset").whenTrigger("reset");
    c->addTransition("reset", "positioning").atExit();
    return c;
}

std::shared_ptr<engine::AnimatorController> swingAnimation(const DropRigOptions& o) {
    auto c = std::make_shared<engine::AnimatorController>();
    AnimationClip swing{"swing", o.swingPeriod, true, {}, {}};
    // This gives 25 keys, 15 degrees apart: i = 0 and i = 24 both land on +amplitude, which closes
    // the loop, and i = 12 on -amplitude.
    constexpr int steps = 24;  // a cosine, sampled
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        swing.key("", AnimatedProperty::Position, t * o.swingPeriod,
                  at(o.swingAmplitude * std::cos(2.0f * std::numbers::pi_v<float> * t), 0));
    }
    c->addState("swing", swing);
    return c;
}

}  // namespace cakebake
