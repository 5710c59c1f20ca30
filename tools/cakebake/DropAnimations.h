#pragma once
#include <memory>

#include "engine/anim/AnimatorController.h"
#include "game/decoration/DropRig.h"

namespace cakebake {

// The drop rig's animations for the rig DropRig::build lays out ("drop rig" > "holder" > "swing"):
// the states and triggers DropController expects, with a swing that starts at one end of its
// stroke, so that a tap the moment the indicator shows is no sure hit.
//   dropAnimation:  "positioning" (the layer comes down and out to the stroke's end, then calls
//                   OnDropPositioningComplete), "waiting", "drop" (OnDropSuccess), "dropRight" and
//                   "dropLeft" (OnDropFail), "reset" (back up, then positioning again)
//   swingAnimation: a loop from +amplitude to -amplitude and back along the swing node's local x
std::shared_ptr<engine::AnimatorController> dropAnimation(const DropRigOptions& options);
std::shared_ptr<engine::AnimatorController> swingAnimation(const DropRigOptions& options);

}  // namespace cakebake
