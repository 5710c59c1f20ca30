#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

// The camera that draws the tool (layer "Tool") after every other view, the design preview in the top
// right corner included, so that the player always sees what they hold. It sits on a child of the main
// camera and keeps the main camera's lens.
class ToolCamera : public engine::Component {
public:
    const char* typeName() const override { return "ToolCamera"; }

    // Adds the tool camera under `main`, which stops drawing the tool itself.
    static ToolCamera* build(engine::Camera& main);

    engine::Ref<engine::Camera> main;

protected:
    void lateUpdate() override;
};
