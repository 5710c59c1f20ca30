/*
 * Runs a component's enabled state and its routines. Routines are held as shared states:
 * startRoutine runs one to its first suspension, and resumeRoutines continues those whose wait is
 * over, then drops the finished ones. Stopping marks a state and leaves its entry in the list for
 * that later sweep, so the list isn't shortened while a pass walks it.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() {
    for (auto& r : routines_) {
        r->stopped = true;
        r->running = false;
        r->destroyFrame();
    }
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
World* Component::world() const { return gameObject_ ? gameObject_->world() : nullptr; }

const std::string& Component::name() const {
    // Gives the returned reference something to point at when there is no object.
    static const std::string none;
    return gameObject_ ? gameObject_->name() : none;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && !destroying_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before awake, without an object or during destruction just the flag changes, and no hook
    // runs.
    if (!gameObject_ || destroying_ || !awoken_) return;
    World* w = gameObject_->world();
    if (enabled) {
        if (gameObject_->activeInHierarchy()) w->activate(this);
    } else if (enabledCalled_) {
        // Cleared before the hook, so that an onDisable which switches the component on and off
        // again doesn't meet a stale flag.
        enabledCalled_ = false;
        onDisable();
    }
}

RoutineHandle Component::startRoutine(Routine routine) {
    // From here the frame belongs to this function, so the refusal below has to destroy it by
    // hand.
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!gameObject_ || destroying_ || !gameObject_->activeInHierarchy()) {
        Log::warning("Routine couldn't be started because the object '" + name() + "' is inactive");
        h.destroy();
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    state->handle = h;
    state->owner = this;
    h.promise().state = state;
    routines_.push_back(state);
    gameObject_->world()->addRoutineOwner(this);

    // Marks the time the routine's own code is on the stack. dropFinishedRoutines keeps such an
    // entry even if the routine stops itself.
    state->running = true;
    h.resume();
    state->running = false;
    if (h.done()) state->done = true;
    if (state->finished()) state->destroyFrame();
    return RoutineHandle(state);
}

void Component::stopRoutine(const RoutineHandle& handle) {
    auto state = handle.state();
    // A handle from another component is ignored, as is an empty one.
    if (!state || state->owner != this) return;
    state->stopped = true;
    state->destroyFrame();
}

void Component::stopAllRoutines() {
    for (auto& r : routines_) {
        r->stopped = true;
        r->destroyFrame();
    }
}

int Component::runningRoutineCount() const {
    return static_cast<int>(std::count_if(routines_.begin(), routines_.end(),
                                          [](const auto& r) { return !r->finished(); }));
}

void Component::resumeRoutines() {
    // Routines started during this pass run once at their start and wait for the next pass.
    const size_t count = routines_.size();
    // By index, because a resumed routine may start others and make the vector reallocate. With
    // three routines at the outset, a fourth started by the first lies beyond count and isn't
    // resumed in this pass.
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        // The shared copy keeps the state alive through the resume whatever happens to the list.
        std::shared_ptr<RoutineState> state = routines_[i];
        if (state->finished() || !state->handle) continue;
        auto& promise = state->handle.promise();
        // A routine with no wait condition goes on at once; one whose condition is still false is
        // asked again next pass.
        if (promise.wait && !promise.wait()) continue;
        // Cleared before resuming, so a condition already met isn't asked again after the next
        // suspension.
        promise.wait = nullptr;
        state->running = true;
        state->handle.resume();
        state->running = false;
        if (state->handle.done()) state->done = true;
        if (state->finished()) state->destroyFrame();
        if (destroying_) break;
    }
    dropFinishedRoutines();
}

void Component::dropFinishedRoutines() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const auto& r) { return r->finished() && !r->running; }),
                    routines_.end());
}

}  // namespace engine
