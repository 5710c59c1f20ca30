/*
 * Builds a controller's states and transitions in code and finds states by name with a scan in
 * list order. The transition setters return the transition they change, so calls can be chained.
 * addState and addTransition return references into vectors, so finish with one before adding the
 * next of its kind, which may move them.
 */
#include "engine/anim/AnimatorController.h"

namespace engine {

AnimatorTransition& AnimatorTransition::whenTrigger(std::string name) {
    conditions.push_back({AnimatorCondition::Mode::Trigger, std::move(name)});
    return *this;
}

AnimatorTransition& AnimatorTransition::whenBool(std::string name, bool value) {
    conditions.push_back({value ? AnimatorCondition::Mode::If : AnimatorCondition::Mode::IfNot, std::move(name)});
    return *this;
}

AnimatorTransition& AnimatorTransition::atExit(float normalizedTime) {
    hasExitTime = true;
    exitTime = normalizedTime;
    return *this;
}

AnimatorTransition& AnimatorTransition::crossfade(float seconds) {
    duration = seconds;
    return *this;
}

int AnimatorController::stateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::defaultStateIndex() const {
    if (states.empty()) return -1;
    const int named = defaultState.empty() ? -1 : stateIndex(defaultState);
    // A defaultState that names no state falls back to index 0, so -1 comes back just for an empty
    // list.
    return named >= 0 ? named : 0;
}

AnimatorState& AnimatorController::addState(std::string name, AnimationClip clip, float speed) {
    states.push_back(AnimatorState{std::move(name), std::move(clip), speed});
    return states.back();
}

AnimatorTransition& AnimatorController::addTransition(std::string from, std::string to) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    transitions.push_back(std::move(t));
    return transitions.back();
}

}  // namespace engine
