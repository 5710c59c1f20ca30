/*
 * A press creates a Gesture, and each frame feeds it the pointer position until it has moved far
 * enough or run out of time. The decided gesture stays in currentGesture until release, and its
 * type, no longer PROCESSING, keeps one press from firing twice. awake has to run before the first
 * press, because it computes the threshold handed to each gesture.
 */
#include "game/decoration/InputManager.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"

using engine::Input;
using engine::Vec2;

Gesture::Gesture(Vec2 startPosition, float maxPixels)
    : startPos(startPosition), startTime(engine::Time::time()), maxPixels(maxPixels) {}

bool Gesture::ProcessInputAndReturn_IsReady(Vec2 currentPosition) {
    if (type != GestureType::PROCESSING) return false;
    const Vec2 d = currentPosition - startPos;
    // Distance is tested before time, so a stroke first seen past the threshold after maxTime
    // still counts as a swipe.
    if (glm::length(d) >= maxPixels) {
        // An exact diagonal counts as vertical.
        if (std::abs(d.x) > std::abs(d.y))
            type = d.x > 0 ? GestureType::SWIPE_RIGHT : GestureType::SWIPE_LEFT;
        else
            type = d.y > 0 ? GestureType::SWIPE_UP : GestureType::SWIPE_DOWN;
        return true;
    }
    if (engine::Time::time() - startTime > maxTime) {
        type = GestureType::UNRECOGNIZED;
        return true;
    }
    return false;
}

void InputManager::reflect(engine::Reflector& r) { r.value("defPixCount", defPixCount); }

// With defPixCount at 15, a screen 1800 pixels wide gives 15 / 900 * 1800 = 30 pixels.
void InputManager::awake() {
    instance = this;
    // Read once: a later change of resolution keeps the threshold.
    confirmationPixCount = defPixCount / defWidth * static_cast<float>(engine::Screen::width());
}

void InputManager::update() {
    if (Input::pointerDown()) {
        currentGesture.emplace(Input::pointerPosition(), confirmationPixCount);
    } else if (Input::pointerUp()) {
        // Release drops the gesture without a last test: movement first seen in this frame makes
        // no swipe.
        currentGesture.reset();
        return;
    }
    if (!currentGesture || currentGesture->type != GestureType::PROCESSING) return;
    if (!currentGesture->ProcessInputAndReturn_IsReady(Input::pointerPosition())) return;

    switch (currentGesture->type) {
        case GestureType::SWIPE_UP: onSwipe.invoke(Dir::UP); break;
        case GestureType::SWIPE_DOWN: onSwipe.invoke(Dir::DOWN); break;
        case GestureType::SWIPE_LEFT: onSwipe.invoke(Dir::LEFT); break;
        case GestureType::SWIPE_RIGHT: onSwipe.invoke(Dir::RIGHT); break;
        default: engine::Log::warning("UnrecognizedInput"); break;
    }
}
