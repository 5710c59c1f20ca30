/*
 * Each function builds its controller on the first call, inside the initialiser of a static local,
 * and returns the same shared pointer from then on. All users therefore share one set of states
 * and transitions, and a change made through one pointer reaches them all.
 */
#include "game/scenes/UiAnimations.h"

namespace uianim {

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::Vec4;

std::shared_ptr<engine::AnimatorController> starMarker() {
    static const std::shared_ptr<engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        AnimationClip down;
        down.name = "Down";
        down.key("", AnimatedProperty::Scale, 0.0f, Vec4(0.0f, 0.0f, 1.0f, 0.0f));
        AnimationClip up;
        up.name = "Up";
        // The star grows from 0.2 to 1.35 in 0.16 s, dips to 0.92 and settles at 1 after 0.4 s,
        // while its tilt of -25 degrees straightens by 0.3 s.
        up.key("", AnimatedProperty::Scale, 0.0f, Vec4(0.2f, 0.2f, 1.0f, 0.0f))
            .key("", AnimatedProperty::Scale, 0.16f, Vec4(1.35f, 1.35f, 1.0f, 0.0f))
            .key("", AnimatedProperty::Scale, 0.3f, Vec4(0.92f, 0.92f, 1.0f, 0.0f))
            .key("", AnimatedProperty::Scale, 0.4f, Vec4(1.0f, 1.0f, 1.0f, 0.0f))
            .key("", AnimatedProperty::Rotation, 0.0f, Vec4(0.0f, 0.0f, -25.0f, 0.0f))
            .key("", AnimatedProperty::Rotation, 0.3f, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
        c->addState("Down", down);
        c->addState("Up", up);
        // The way up starts from "Down" alone, so a further "go" does not replay the pop on a star
        // that is already up; it takes a "reset" first, which works from any state.
        c->addTransition("Down", "Up").whenTrigger("go");
        c->addTransition(std::string(engine::AnimatorTransition::AnyState), "Down").whenTrigger("reset");
        return c;
    }();
    return controller;
}

std::shared_ptr<engine::AnimatorController> shake() {
    static const std::shared_ptr<engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        AnimationClip idle;
        idle.name = "Idle";
        idle.key("", AnimatedProperty::Rotation, 0.0f, Vec4(0.0f));
        AnimationClip wiggle;
        wiggle.name = "Shake";
        const float angles[] = {0.0f, 6.0f, -5.0f, 4.0f, -2.5f, 0.0f};
        // Six keys 0.06 s apart make a shake of 0.3 s. The swings shrink and end at 0, so the
        // object does not jump when "Idle" takes over with its own zero angle.
        for (int i = 0; i < 6; ++i)
            wiggle.key("", AnimatedProperty::Rotation, i * 0.06f, Vec4(0.0f, 0.0f, angles[i], 0.0f));
        c->addState("Idle", idle);
        c->addState("Shake", wiggle);
        c->addTransition(std::string(engine::AnimatorTransition::AnyState), "Shake").whenTrigger("shake");
        // Leaves once the clip has played to its end, with no trigger needed.
        c->addTransition("Shake", "Idle").atExit(1.0f);
        return c;
    }();
    return controller;
}

}  // namespace uianim
