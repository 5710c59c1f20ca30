#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Transform;

// Plays an AnimatorController on this object and its descendants, once per frame in update with game
// time (or unscaled time). Enabling it starts over in the default state; parameters are kept. A disabled
// animator leaves the pose as it is.
class Animator : public Component {
public:
    const char* typeName() const override { return "Animator"; }
    void reflect(Reflector& r) override;

    std::shared_ptr<AnimatorController> controller;
    bool useUnscaledTime = false;

    // A trigger stays set until a transition takes it or it is reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;

    // Jumps to the state at once (no crossfade); unknown names are logged and ignored.
    void play(std::string_view stateName, float normalizedTime = 0.0f);
    bool hasState(std::string_view stateName) const;

    const std::string& currentStateName() const;  // empty without a controller
    // Of the current state; counts passes of a looping clip (2.5 is halfway through the third).
    float normalizedTime() const;
    bool isInTransition() const { return blending_; }

    // Moves playback on by `seconds` and applies the pose; update calls it with the frame time.
    void advance(float seconds);

protected:
    void onEnable() override;
    void update() override;

private:
    struct Playback {
        int state = -1;
        double time = 0.0;     // seconds into the state's clip, growing past its end
        bool entered = false;  // events at the start time have been sent
    };

    bool bind();
    void restart();
    const AnimatorState& stateOf(const Playback& p) const;
    bool run(Playback& p, double seconds);
    bool sendEvents(const AnimationClip& clip, double from, double to, bool fromIncluded);
    const AnimatorTransition* pickTransition() const;
    bool conditionsHold(const AnimatorTransition& t) const;
    void take(const AnimatorTransition& t);
    void applyPose();
    Transform* target(const std::string& path);

    const AnimatorController* bound_ = nullptr;
    Playback current_;
    Playback previous_;  // the state faded out during a crossfade
    bool blending_ = false;
    float blendElapsed_ = 0.0f;
    float blendDuration_ = 0.0f;
    unsigned generation_ = 0;  // bumped when playback is replaced from outside (play, new controller)
    std::map<std::string, bool, std::less<>> bools_;
    std::set<std::string, std::less<>> triggers_;
    std::map<std::string, Ref<Transform>, std::less<>> targets_;
    std::set<std::string, std::less<>> unansweredEvents_;
};

}  // namespace engine
