/*
 * Keeps the process-wide clocks: beginFrame advances the frame clocks, endFixedStep the fixed one.
 * What deltaTime answers depends on the phase: the fixed step first, then a sub-step, then the
 * frame.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>

namespace engine {
namespace {

struct Clock {
    float time = 0, unscaledTime = 0, realTime = 0, fixedTime = 0;
    float deltaTime = 0, unscaledDelta = 0, timeScale = 1;
    int frameCount = 0;
    bool virtualClock = false;
    bool inFixed = false;
    bool inSubStep = false;
    float subStepDelta = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Clock& clock() {
    static Clock c;
    return c;
}

}  // namespace

float Time::time() { return clock().time; }
float Time::unscaledTime() { return clock().unscaledTime; }
float Time::fixedTime() { return clock().fixedTime; }
float Time::timeScale() { return clock().timeScale; }
void Time::setTimeScale(float scale) { clock().timeScale = std::max(0.0f, scale); }
int Time::frameCount() { return clock().frameCount; }
bool Time::inFixedStep() { return clock().inFixed; }
bool Time::virtualClock() { return clock().virtualClock; }
void Time::useVirtualClock(bool on) { clock().virtualClock = on; }
float Time::unscaledDeltaTime() { return clock().unscaledDelta; }

float Time::deltaTime() {
    const Clock& c = clock();
    if (c.inFixed) return fixedDeltaTime();
    return c.inSubStep ? c.subStepDelta : c.deltaTime;
}

float Time::realtimeSinceStartup() {
    const Clock& c = clock();
    // The virtual clock moves only with beginFrame, so time does not pass within a frame.
    if (c.virtualClock) return c.realTime;
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - c.start).count();
}

void Time::reset() {
    const bool keepVirtual = clock().virtualClock;
    // Also restarts the real-time origin, as a new Clock takes the current moment as its start.
    clock() = Clock{};
    clock().virtualClock = keepVirtual;
}

void Time::beginFrame(float unscaledDt) {
    Clock& c = clock();
    // Limits the jump after a long stall. At time scale 0.5, a step of 0.02 adds 0.02 to
    // unscaledTime and 0.01 to time.
    const float dt = std::clamp(unscaledDt, 0.0f, maximumDeltaTime());
    c.unscaledDelta = dt;
    c.deltaTime = dt * c.timeScale;
    c.unscaledTime += dt;
    c.time += c.deltaTime;
    // Takes the step before clamping, so virtual real time keeps the full length of a stall.
    c.realTime += unscaledDt;
    ++c.frameCount;
}

void Time::beginFixedStep() { clock().inFixed = true; }

void Time::endFixedStep() {
    Clock& c = clock();
    c.inFixed = false;
    // Advanced at the end, so code inside a step sees the time at which that step began.
    c.fixedTime += fixedDeltaTime();
}

Time::SubStep::SubStep(float dt) {
    clock().inSubStep = true;
    clock().subStepDelta = dt;
}

// The flag is not counted, so sub-steps must not be nested: the inner one's end would end the
// outer one too.
Time::SubStep::~SubStep() { clock().inSubStep = false; }

}  // namespace engine
