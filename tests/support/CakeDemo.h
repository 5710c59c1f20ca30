#pragma once
#include "engine/core/World.h"
#include "engine/math/Math.h"

class PhaseManager;
class PhaseController_Icing;
class PhaseController_Flattening;
class RotationSpeedManager;
class IcePicker;
class MorfMesh;
class ToolBehaviourController;
namespace engine {
class Camera;
}

// A turning cake built in code with the real tools and UI: an icing phase of two cream colours with a
// target design, then a smoothing phase. A scripted finger holds still over the turning cake, so that a
// strand is piped around its side, picks the second colour and pipes a ring on the top, moves on to the
// smoothing phase and holds the spatula on the side, which presses the strands and smooths the cream.
//   CakeDemo demo(world);
//   app.addFrameStartHook([&] { demo.beforeFrame(); });   // the finger, before each tick
//   app.run(world);                                          // about 12 seconds of play
class CakeDemo {
public:
    explicit CakeDemo(engine::World& world);

    // Feeds the scripted finger into Input for the coming frame.
    void beforeFrame();
    // Seconds of play the script takes.
    static constexpr float LENGTH = 12.0f;

    PhaseManager* manager = nullptr;
    PhaseController_Icing* icing = nullptr;
    PhaseController_Flattening* flattening = nullptr;
    MorfMesh* cream = nullptr;
    RotationSpeedManager* turntable = nullptr;
    IcePicker* picker = nullptr;
    ToolBehaviourController* tool = nullptr;
    engine::Camera* camera = nullptr;

private:
    void buildStage(engine::World& world);
    void buildCake(engine::World& world);
    void buildUi(engine::World& world);
    // Where the finger must be for the tool to work at a point given in the turntable's frame.
    engine::Vec2 fingerFor(const engine::Vec3& onTurntable) const;

    int frame_ = 0;
    bool held_ = false;
    engine::Vec2 finger_{0.0f};
};
