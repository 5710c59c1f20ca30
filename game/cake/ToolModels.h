#pragma once
#include <memory>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/Mesh.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

class ToolBehaviourController;

// The tools' models, built in code. Each tool works at its local origin and faces out of the surface
// along its +Z: the piping bag's nozzle tip and the spatula blade's centre sit at the origin.
class ToolModels {
public:
    static std::shared_ptr<engine::Mesh> pipingBag();   // the cloth cone, drawn in the cream colour
    static std::shared_ptr<engine::Mesh> starNozzle();  // the metal star tip
    static std::shared_ptr<engine::Mesh> spatulaBlade();  // flat blade with its offset neck
    static std::shared_ptr<engine::Mesh> spatulaHandle();
    // A soft disc facing +Z, vertex-coloured: where the cream will land.
    static std::shared_ptr<engine::Mesh> landingSpot();

    // Bool "hover": the model bobs a little off the surface while set. Animates the child "model".
    static std::shared_ptr<engine::AnimatorController> hoverAnimation();

    // "tool target" (the ToolBehaviourController, its transform the target pose), "nozzle marker", and "tool" (the
    // visible tool: "model" > "piping bag" and "spatula"), the visible tool under `turntable` so that it
    // eases in the turning view's frame.
    static ToolBehaviourController* build(engine::World& world, engine::Camera* camera, engine::Transform* turntable);
};
