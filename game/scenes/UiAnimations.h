#pragma once
#include <memory>

#include "engine/anim/AnimatorController.h"

// Animator controllers of the game's UI, made in code.
namespace uianim {
// "Down" (hidden, scale 0) and "Up": trigger "go" pops the star in with an overshoot, "reset" hides it.
std::shared_ptr<engine::AnimatorController> starMarker();
// "Idle" and "Shake": trigger "shake" wiggles the object side to side once.
std::shared_ptr<engine::AnimatorController> shake();
}  // namespace uianim
