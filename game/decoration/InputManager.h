#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

enum class GestureType { UNRECOGNIZED = -1, PROCESSING = 0, SWIPE_UP = 1, SWIPE_DOWN = 2, SWIPE_LEFT = 3, SWIPE_RIGHT = 4 };

enum class Dir { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

// One pointer press being classified as a swipe, or as nothing once it has taken too long.
class Gesture {
public:
    static constexpr float maxTime = 0.4f;

    Gesture(engine::Vec2 startPosition, float maxPixels);

    // True once, in the call that decides the gesture; false while processing and after.
    bool ProcessInputAndReturn_IsReady(engine::Vec2 currentPosition);

    GestureType type = GestureType::PROCESSING;
    engine::Vec2 startPos;
    float startTime;
    float maxPixels;
};

// Turns quick strokes of the primary pointer into swipes in four directions. The distance scales
// with the screen width so a swipe is the same share of the screen on every device.
class InputManager : public engine::Component {
public:
    static constexpr float defWidth = 900.0f;
    static inline engine::Ref<InputManager> instance;

    const char* typeName() const override { return "InputManager"; }
    void reflect(engine::Reflector& r) override;

    float defPixCount = 15.0f;
    engine::Event<Dir> onSwipe;
    float confirmationPixCount = 0.0f;
    std::optional<Gesture> currentGesture;

protected:
    void awake() override;
    void update() override;
};
