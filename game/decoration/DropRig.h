#pragma once
#include <memory>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/Mesh.h"
#include "engine/core/World.h"

class DropController;

// Shape of a drop rig made in code.
struct DropRigOptions {
    float hangHeight = 1.2f;   // how far above its landing spot the layer swings
    float swingAmplitude = 0.6f;
    float swingPeriod = 2.4f;  // seconds for a full swing, there and back
    float tolerance = 0.15f;
    float indicatorRadius = 0.35f;
};

// A drop rig built in code, for levels made in code and for the content generator:
//   "drop rig" (DropController, the drop animator) > "holder" > "swing" (the swing animator) > the layer
// and an "indicator" disc over the landing spot. The layer passed in must stand at its landing spot.
class DropRig {
public:
    static DropController* build(engine::World& world, engine::Transform* parent, engine::GameObject* layer,
                                 engine::Transform* axis, const DropRigOptions& options = {});

    // States "positioning" (the default; ends calling OnDropPositioningComplete), "waiting", "drop"
    // (ends calling OnDropSuccess), "dropRight" and "dropLeft" (end calling OnDropFail), "reset" (back to
    // the start, then positioning again); triggers "drop", "dropRight", "dropLeft", "reset". Animates the
    // child "holder" and its child "swing".
    static std::shared_ptr<engine::AnimatorController> dropAnimation(const DropRigOptions& options);
    // A looping side-to-side movement of the animated node along its local x.
    static std::shared_ptr<engine::AnimatorController> swingAnimation(const DropRigOptions& options);
    // A flat disc facing up, for the indicator.
    static std::shared_ptr<engine::Mesh> disc(float radius, int segments);
};
