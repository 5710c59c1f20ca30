/*
 * Plays the states of a controller on a game object: each update advances the current state, sends
 * the events it passes, takes transitions that are ready and then writes the pose to the object
 * and its descendants. bind() must run before `bound_` or a state is used, because it follows
 * changes of `controller` and resets playback. Event handlers may stop, redirect or destroy the
 * animator in mid-frame, so the alive token and `generation_` are checked after each message.
 * During a blend, `previous_` holds the outgoing state beside `current_`.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ColorTarget.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Bounds on the work of one frame, so that a huge frame step or a state that hands over to itself
// every time cannot spin.
constexpr int kMaxTransitionsPerFrame = 8;
constexpr int kMaxEventPassesPerFrame = 16;

// Maps running time into the clip: at 5 s, a looping clip of 2 s is sampled at 1 s, a non-looping
// one at 2 s. A clip without length gives 0, which also avoids fmod by zero.
double sampleTime(const AnimationClip& clip, double time) {
    const double length = clip.duration();
    if (length <= 0.0) return 0.0;
    return clip.loop ? std::fmod(time, length) : std::min(time, length);
}

// The first ColorTarget found takes the colour, and the mesh renderer is then left alone.
void setColor(GameObject& g, const std::string& property, const Color& c) {
    for (const auto& component : g.components())
        if (auto* target = dynamic_cast<ColorTarget*>(component.get())) {
            target->setAnimatedColor(property, c);
            return;
        }
    if (auto* renderer = g.getComponent<MeshRenderer>()) renderer->material().setColor(property, c);
}

}  // namespace

void Animator::reflect(Reflector& r) {
    r.asset("controller", controller);
    r.value("useUnscaledTime", useUnscaledTime);
}

void Animator::setTrigger(std::string_view name) { triggers_.emplace(name); }

void Animator::resetTrigger(std::string_view name) {
    if (auto it = triggers_.find(name); it != triggers_.end()) triggers_.erase(it);
}

bool Animator::isTriggerSet(std::string_view name) const { return triggers_.find(name) != triggers_.end(); }

void Animator::setBool(std::string_view name, bool value) { bools_.insert_or_assign(std::string(name), value); }

// Looks for a value set on this animator, then for the controller's default, then falls back to
// false. The middle step matters before bind() has copied the defaults.
bool Animator::getBool(std::string_view name) const {
    if (auto it = bools_.find(name); it != bools_.end()) return it->second;
    if (controller)
        for (const AnimatorParameter& p : controller->parameters)
            if (p.type == AnimatorParameter::Type::Bool && p.name == name) return p.defaultBool;
    return false;
}

bool Animator::hasState(std::string_view stateName) const {
    return controller && controller->stateIndex(stateName) >= 0;
}

void Animator::play(std::string_view stateName, float normalizedTime) {
    // bind() comes first because it restarts a newly assigned controller; done later, that restart
    // would throw away the state chosen here.
    if (!bind() || bound_->stateIndex(stateName) < 0) {
        Log::warning("Animator on '" + name() + "' has no state '" + std::string(stateName) + "'");
        return;
    }
    current_ = Playback{bound_->stateIndex(stateName), 0.0, false};
    // Half of a 2 s clip starts at 1 s; negative input starts at 0.
    current_.time = std::max(0.0f, normalizedTime) * static_cast<double>(stateOf(current_).clip.duration());
    blending_ = false;
    // Tells a running sendEvents() that playback was redirected.
    ++generation_;
}

// A controller assigned but not yet played reads as its default state at its start.
const std::string& Animator::currentStateName() const {
    static const std::string none;
    if (!controller) return none;
    if (controller.get() != bound_) {
        const int first = controller->defaultStateIndex();
        return first < 0 ? none : controller->states[static_cast<size_t>(first)].name;
    }
    return current_.state < 0 ? none : stateOf(current_).name;
}

// Not wrapped for loops: two and a half passes read as 2.5. A clip without length reads as 1, so
// an exit time of up to 1 is met at once.
float Animator::normalizedTime() const {
    if (!controller || controller.get() != bound_ || current_.state < 0) return 0.0f;
    const double length = stateOf(current_).clip.duration();
    return length > 0.0 ? static_cast<float>(current_.time / length) : 1.0f;
}

void Animator::onEnable() {
    bind();
    // bind() does nothing when the controller is unchanged, so this call is what makes re-enabling
    // start from the default state.
    restart();
    if (current_.state >= 0) applyPose();
}

void Animator::update() { advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

// On a change of controller, drops the cached targets, fills in the bool defaults and restarts.
// Bools that already have a value keep it, so setBool() works before the first bind. Returns false
// when there is no state to play.
bool Animator::bind() {
    if (controller.get() != bound_) {
        bound_ = controller.get();
        targets_.clear();
        if (bound_)
            for (const AnimatorParameter& p : bound_->parameters)
                if (p.type == AnimatorParameter::Type::Bool && !bools_.count(p.name)) bools_[p.name] = p.defaultBool;
        restart();
    }
    return bound_ && current_.state >= 0;
}

void Animator::restart() {
    current_ = Playback{bound_ ? bound_->defaultStateIndex() : -1, 0.0, false};
    blending_ = false;
    ++generation_;
}

const AnimatorState& Animator::stateOf(const Playback& p) const { return bound_->states[static_cast<size_t>(p.state)]; }

void Animator::advance(float seconds) {
    if (!isActiveAndEnabled() || !bind()) return;
    // Event handlers may replace the controller; keep this one alive while its clips are walked.
    const std::shared_ptr<AnimatorController> keep = controller;
    double dt = std::max(0.0f, seconds);
    // Each turn plays the current state for `dt` and takes at most one transition; whatever time
    // is left becomes the next turn's `dt`.
    for (int taken = 0;; ++taken) {
        if (blending_) {
            // The outgoing state keeps moving during the blend but sends no events, as run() is
            // called for the current state alone.
            previous_.time += dt * std::max(0.0f, stateOf(previous_).speed);
            blendElapsed_ += static_cast<float>(dt);
            if (blendElapsed_ >= blendDuration_) blending_ = false;
        }
        if (!run(current_, dt)) return;  // an event stopped or redirected this animator
        // No transition starts while a blend is running; a trigger set meanwhile stays set and is
        // looked at once the blend is over.
        if (blending_ || taken >= kMaxTransitionsPerFrame) break;
        const AnimatorTransition* t = pickTransition();
        if (!t) break;
        // Time past the exit point carries into the next state, so big steps lose nothing.
        double carried = 0.0;
        const AnimatorState& from = stateOf(current_);
        const double length = from.clip.duration();
        if (t->hasExitTime && length > 0.0 && from.speed > 0.0f)
            carried = std::clamp((current_.time - t->exitTime * length) / from.speed, 0.0, dt);
        take(*t);
        dt = carried;
    }
    applyPose();
}

// Time and `entered` are stored before the events go out; written afterwards, they would overwrite
// the playback that a handler calling play() had just set.
bool Animator::run(Playback& p, double seconds) {
    const AnimatorState& s = stateOf(p);
    const double from = p.time;
    const double to = from + seconds * std::max(0.0f, s.speed);
    const bool first = !p.entered;
    p.entered = true;
    p.time = to;
    return sendEvents(s.clip, from, to, first);
}

// Sends the events after `from` up to and including `to`, so consecutive frames neither repeat nor
// miss one on the border. The first run of a state includes `from` too, or an event at time 0
// would be lost. False means the caller must stop.
bool Animator::sendEvents(const AnimationClip& clip, double from, double to, bool fromIncluded) {
    if (clip.events.empty() || to < from) return true;
    auto inRange = [&](double t) { return (t > from || (fromIncluded && t >= from)) && t <= to; };
    auto send = [&](const std::string& method) {
        const std::shared_ptr<bool> alive = aliveToken();
        const unsigned generation = generation_;
        const AnimatorController* bound = bound_;
        const bool answered = gameObject()->sendMessage(method);
        // The handler may have destroyed this animator, so no member may be touched before this
        // test.
        if (!*alive) return false;
        // The insert succeeds once per method name, which limits the warning to one.
        if (!answered && unansweredEvents_.insert(method).second)
            Log::warning("Animation event '" + method + "' on '" + name() + "' has no receiver");
        return isActiveAndEnabled() && generation == generation_ && bound == controller.get();
    };
    const double length = clip.duration();
    if (!clip.loop || length <= 0.0) {
        for (const AnimationEvent& e : clip.events)
            if (inRange(e.time) && !send(e.method)) return false;
        return true;
    }
    const double lastPass = std::floor(to / length);
    // With length 1 and a step from 0.8 to 2.3, passes 0 to 2 are walked: an event at 0.1 is sent
    // twice, for 1.1 and 2.1. A step over more than 16 passes keeps the last 16 and drops the
    // earlier events.
    const double firstPass = std::max(std::floor(from / length), lastPass - (kMaxEventPassesPerFrame - 1));
    for (double pass = firstPass; pass <= lastPass; ++pass)
        for (const AnimationEvent& e : clip.events)
            if (inRange(pass * length + e.time) && !send(e.method)) return false;
    return true;
}

// All conditions must hold, and an empty list does. Triggers are just read here; take() uses them
// up, so a transition that is not chosen leaves them set.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        switch (c.mode) {
            case AnimatorCondition::Mode::Trigger:
                if (!isTriggerSet(c.parameter)) return false;
                break;
            case AnimatorCondition::Mode::If:
                if (!getBool(c.parameter)) return false;
                break;
            case AnimatorCondition::Mode::IfNot:
                if (getBool(c.parameter)) return false;
                break;
        }
    }
    return true;
}

const AnimatorTransition* Animator::pickTransition() const {
    const AnimatorState& current = stateOf(current_);
    auto ready = [&](const AnimatorTransition& t) {
        if (!t.hasExitTime && t.conditions.empty()) return false;  // would fire forever
        // Since the time is not wrapped, an exit time of 0.5 on a looping clip stays met after the
        // first half pass.
        if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
        // Refusing unknown target states here gives take() a valid index.
        return conditionsHold(t) && bound_->stateIndex(t.to) >= 0;
    };
    // Any-state transitions go before those of the current state; within each group the first
    // ready one in list order wins.
    for (const AnimatorTransition& t : bound_->transitions)
        if (t.from == AnimatorTransition::AnyState && (t.canTransitionToSelf || t.to != current.name) && ready(t))
            return &t;
    for (const AnimatorTransition& t : bound_->transitions)
        if (t.from == current.name && ready(t)) return &t;
    return nullptr;
}

void Animator::take(const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorCondition::Mode::Trigger) resetTrigger(c.parameter);
    if (t.duration > 0.0f) {
        // Must be copied before `current_` is replaced below. With no duration the switch is
        // immediate.
        previous_ = current_;
        blending_ = true;
        blendElapsed_ = 0.0f;
        blendDuration_ = t.duration;
    }
    current_ = Playback{bound_->stateIndex(t.to), 0.0, false};
}

// A missing child is not cached, so one added later is found. A cached reference that has become
// empty is looked up again.
Transform* Animator::target(const std::string& path) {
    auto it = targets_.find(path);
    if (it != targets_.end() && it->second) return it->second.get();
    Transform* t = path.empty() ? transform() : transform()->find(path);
    if (t) targets_.insert_or_assign(path, Ref<Transform>(t));
    return t;
}

void Animator::applyPose() {
    const std::shared_ptr<bool> alive = aliveToken();
    const AnimatorState& current = stateOf(current_);
    const AnimatorState* previous = blending_ ? &stateOf(previous_) : nullptr;
    // 0.1 s into a blend of 0.4 s gives 0.25; without a blend the new state has full weight.
    const float weight = previous && blendDuration_ > 0.0f ? clamp01(blendElapsed_ / blendDuration_) : 1.0f;
    const float now = static_cast<float>(sampleTime(current.clip, current_.time));
    const float before = previous ? static_cast<float>(sampleTime(previous->clip, previous_.time)) : 0.0f;

    // Walks the current clip's tracks alone, so a property driven just by the outgoing state keeps
    // its last written value.
    for (const AnimationTrack& track : current.clip.tracks) {
        Transform* t = target(track.path);
        if (!t) continue;
        Vec4 value = track.sample(now);
        // A property the outgoing state also drives fades over; others take the new value at once.
        const AnimationTrack* fading = nullptr;
        if (previous)
            for (const AnimationTrack& p : previous->clip.tracks)
                if (p.path == track.path && p.property == track.property && p.colorProperty == track.colorProperty)
                    fading = &p;
        // Without a matching track both ends are equal, so the mixes below yield the new value.
        const Vec4 old = fading ? fading->sample(before) : value;
        switch (track.property) {
            case AnimatedProperty::Position: {
                const Vec3 p = glm::mix(Vec3(old), Vec3(value), weight);
                // Skips the setter when nothing moved, here and for rotation and scale.
                if (t->localPosition() != p) t->setLocalPosition(p);
                break;
            }
            case AnimatedProperty::Rotation: {
                // Within a track angles are interpolated as numbers, but the blend between states
                // goes through quaternions, so full turns do not count in it.
                const Quat q = nlerp(eulerDegrees(Vec3(old)), eulerDegrees(Vec3(value)), weight);
                if (t->localRotation() != q) t->setLocalRotation(q);
                break;
            }
            case AnimatedProperty::Scale: {
                const Vec3 s = glm::mix(Vec3(old), Vec3(value), weight);
                if (t->localScale() != s) t->setLocalScale(s);
                break;
            }
            case AnimatedProperty::Color:
                setColor(*t->gameObject(), track.colorProperty, glm::mix(old, value, weight));
                break;
            case AnimatedProperty::Active:
                // Ignores the blend weight: the incoming state's value applies at once.
                t->gameObject()->setActive(value.x >= 0.5f);
                if (!*alive) return;  // activation callbacks may tear things down
                break;
        }
    }
}

}  // namespace engine
