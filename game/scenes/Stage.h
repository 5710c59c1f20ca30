#pragma once
#include <vector>

#include "engine/core/GameObject.h"

class RotationSpeedManager;
class ToolBehaviourController;
namespace engine {
class Camera;
}

// The part of the game scene that every level plays on: light, the turntable rig with the main and
// preview cameras, the cake board, and the piping bag and spatula.
struct Stage {
    engine::Camera* camera = nullptr;
    RotationSpeedManager* turntable = nullptr;
    ToolBehaviourController* tool = nullptr;
    // Objects that exist only while a level runs.
    std::vector<engine::GameObject*> levelObjects;

    static Stage build(engine::World& world);
    // The play area and the tool pointer over the whole in-level UI (`hudRoot`, centred on the screen);
    // the speed buttons and the colour picker in its `controlsRow`.
    void attachControls(engine::GameObject* hudRoot, engine::GameObject* controlsRow) const;
};
