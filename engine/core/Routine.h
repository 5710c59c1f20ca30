#pragma once
#include "engine/core/Coroutine.h"
#include <functional>
#include <memory>

namespace engine {

class Component;
struct RoutineState;

// A routine: a C++20 coroutine owned by a component and resumed by the world once per frame.
//   co_await nextFrame();   co_await seconds(t);   co_await realSeconds(t);
//   co_await until(pred);   co_await otherRoutine();   co_await WaitFor{ready}
class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    struct Awaiter;
    Awaiter operator co_await() &&;

private:
    Handle handle_;
};

// What a suspended routine waits for: resumed once ready() answers true.
struct WaitFor {
    std::function<bool()> ready;
    bool await_ready() const { return false; }  // always yields; checked again in the routine pass
    void await_suspend(coro::coroutine_handle<Routine::promise_type> h);
    void await_resume() const {}
};

struct Routine::promise_type {
    std::function<bool()> wait;
    std::shared_ptr<RoutineState> state;  // set when the routine is started on a component

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
};

// A handle to a started routine, for stopping it alone or asking whether it still runs.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    bool running() const;
    explicit operator bool() const { return running(); }
    std::shared_ptr<RoutineState> state() const { return state_.lock(); }

private:
    std::weak_ptr<RoutineState> state_;
};

struct Routine::Awaiter {
    Routine::Handle child;
    std::shared_ptr<RoutineState> childState;
    bool await_ready() const { return !child; }
    bool await_suspend(coro::coroutine_handle<Routine::promise_type> parent);
    void await_resume() const {}
};

WaitFor nextFrame();
WaitFor seconds(float gameSeconds);
WaitFor realSeconds(float realSecondsToWait);
WaitFor until(std::function<bool()> predicate);
WaitFor whileTrue(std::function<bool()> predicate);

// Bookkeeping of one started routine; owned by its component's routine list.
struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    bool running = false;  // inside resume() right now
    bool stopped = false;
    bool done = false;

    bool finished() const { return done || stopped; }
    void destroyFrame();
    ~RoutineState() { destroyFrame(); }
};

}  // namespace engine
