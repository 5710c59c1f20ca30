/*
 * Implements the waiting side of routines and the ownership of their frames. Each co_await stores
 * a condition in the suspended routine's promise, to be asked later whether the routine may go on.
 * Awaiting another routine starts it on the same component and makes the parent wait until the
 * child's state is finished or gone.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// Ownership of the frame moves to the awaiter; otherwise the temporary Routine's destructor would
// destroy the child before it ran.
Routine::Awaiter Routine::operator co_await() && { return Awaiter{release(), nullptr}; }

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type. The exception ends this routine and does not reach the
        // code that resumed it.
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::error("Routine failed with an unknown exception");
    }
}

void WaitFor::await_suspend(coro::coroutine_handle<Routine::promise_type> h) { h.promise().wait = ready; }

bool Routine::Awaiter::await_suspend(coro::coroutine_handle<Routine::promise_type> parent) {
    Component* owner = parent.promise().state ? parent.promise().state->owner : nullptr;
    if (!owner) {
        // With no component to run on, the child is destroyed without running; returning false
        // lets the parent carry on at once.
        child.destroy();
        child = {};
        return false;
    }
    RoutineHandle started = owner->startRoutine(Routine(child));
    child = {};
    std::shared_ptr<RoutineState> state = started.state();
    if (!state || state->finished()) return false;
    // Held weakly, so the parent's condition does not keep the child's state alive; a state that
    // is gone counts as finished.
    std::weak_ptr<RoutineState> weak = state;
    parent.promise().wait = [weak] {
        auto s = weak.lock();
        return !s || s->finished();
    };
    return true;
}

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->finished();
}

void RoutineState::destroyFrame() {
    // A frame must not be destroyed from inside its own resume(), so this does nothing while the
    // routine is running.
    if (handle && !running) {
        handle.destroy();
        handle = {};
    }
}

WaitFor nextFrame() {
    const int frame = Time::frameCount();
    // Asked in frame 10, this is ready from frame 11 on.
    return WaitFor{[frame] { return Time::frameCount() > frame; }};
}

WaitFor seconds(float gameSeconds) {
    // Measured in scaled time, so the wait stands still while the time scale is 0; realSeconds
    // does not.
    const float end = Time::time() + gameSeconds;
    const int frame = Time::frameCount();
    // Never resumes within the frame it was asked in, even for zero seconds.
    return WaitFor{[end, frame] { return Time::frameCount() > frame && Time::time() >= end; }};
}

WaitFor realSeconds(float realSecondsToWait) {
    const float end = Time::realtimeSinceStartup() + realSecondsToWait;
    const int frame = Time::frameCount();
    return WaitFor{[end, frame] { return Time::frameCount() > frame && Time::realtimeSinceStartup() >= end; }};
}

WaitFor until(std::function<bool()> predicate) { return WaitFor{std::move(predicate)}; }

WaitFor whileTrue(std::function<bool()> predicate) {
    return WaitFor{[p = std::move(predicate)] { return !p(); }};
}

}  // namespace engine
