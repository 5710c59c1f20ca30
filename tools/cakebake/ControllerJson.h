#pragma once
#include <string>

#include "engine/anim/AnimatorController.h"

namespace cakebake {

// An animator controller as a ".controller.json" file (the format AnimatorController::fromJson reads),
// compact, with every float in its shortest exact form.
std::string controllerJson(const engine::AnimatorController& controller);

}  // namespace cakebake
