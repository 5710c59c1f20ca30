#pragma once

namespace engine {

// Game (scaled), unscaled and real time of the running world, advanced once per frame by the app loop.
// A virtual clock makes real time advance by the frame time too, so headless runs repeat exactly.
class Time {
public:
    static float time();               // game time since start, scaled
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float deltaTime();          // scaled frame time; the fixed step inside FixedUpdate
    static float unscaledDeltaTime();
    static float fixedDeltaTime() { return 0.02f; }
    static float fixedTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static int frameCount();
    static bool inFixedStep();

    // Driven by the app loop and tests.
    static void reset();
    static void useVirtualClock(bool on);
    static bool virtualClock();
    static void beginFrame(float unscaledDt);  // dt is clamped to a third of a second, like a hitch guard
    static void beginFixedStep();
    static void endFixedStep();
    static float maximumDeltaTime() { return 1.0f / 3.0f; }

    // While one lives, deltaTime reads the given share of the frame: work split into sub-steps sees
    // each step's own time. Outside a fixed step only; sub-steps do not nest.
    class SubStep {
    public:
        explicit SubStep(float dt);
        ~SubStep();
        SubStep(const SubStep&) = delete;
        SubStep& operator=(const SubStep&) = delete;
    };
};

}  // namespace engine
