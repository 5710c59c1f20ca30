#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Asset.h"

namespace engine {

struct AnimatorCondition {
    enum class Mode {
        Trigger,  // the trigger is set (taking the transition consumes it)
        If,       // the bool is true
        IfNot     // the bool is false
    };
    Mode mode = Mode::Trigger;
    std::string parameter;
};

struct AnimatorTransition {
    static constexpr std::string_view AnyState = "*";

    std::string from;  // a state name, or AnyState
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;  // also wait until the source state's normalised time reaches exitTime
    float exitTime = 1.0f;
    float duration = 0.0f;  // crossfade in seconds
    bool canTransitionToSelf = true;  // AnyState transitions only: may restart the current state

    AnimatorTransition& whenTrigger(std::string name);
    AnimatorTransition& whenBool(std::string name, bool value);
    AnimatorTransition& atExit(float normalizedTime = 1.0f);
    AnimatorTransition& crossfade(float seconds);
};

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1.0f;
};

struct AnimatorParameter {
    enum class Type { Bool, Trigger };
    std::string name;
    Type type = Type::Trigger;
    bool defaultBool = false;
};

// States with their clips and the transitions between them; shared by every Animator that plays it.
// Loaded from ".controller.json" files or built in code.
class AnimatorController final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::AnimatorController;
    AssetType assetType() const override { return kAssetType; }

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state

    int stateIndex(std::string_view name) const;  // -1 when missing
    int defaultStateIndex() const;                // -1 without states

    AnimatorState& addState(std::string name, AnimationClip clip, float speed = 1.0f);
    AnimatorTransition& addTransition(std::string from, std::string to);

    // Null, after an error line naming `source`, when the text is not a usable controller.
    static std::shared_ptr<AnimatorController> fromJson(std::string_view text, std::string_view source);
};

}  // namespace engine
