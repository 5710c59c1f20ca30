#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine
class ToolBehaviourController;

// Turns the finger into the tool point: a point that follows the finger with a speed limit and works
// an eighth of the canvas height above it, so that the finger does not cover the tool.
class LaggingEdgePointerController : public engine::Component {
public:
    const char* typeName() const override { return "LaggingEdgePointerController"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<engine::RectTransform> knifeEdgeTrans;  // marker of the working edge, a child of this point
    engine::Ref<ToolBehaviourController> knifeModelControllerRef;
    float maxSpeedLimit = 2400.0f;  // canvas units per second
    engine::RectTransform* rectTrans = nullptr;
    engine::Vec2 canvasCentreDifference{0.0f};
    engine::Ref<engine::Canvas> canvScaler;
    float reverseScaleFactor = 1.0f;  // canvas units per screen pixel
    engine::Ref<engine::RectTransform> intialMousePosRef;
    engine::Vec2 targetPos{0.0f};       // the finger, canvas units from the centre
    engine::Vec2 targetMousePos{0.0f};  // the last tool point, screen pixels

protected:
    void start() override;
    void update() override;

private:
    float referenceHeight() const;
    void updateTarget();
    void walk(float speed);
    void showEdge(bool shown);
};
