/*
 * Moves a UI point after the pointer and passes the resulting positions to the tool controller.
 * The pointer's screen pixels become canvas units measured from the centre, the point walks toward
 * that target, and its own position and the raised tool point go back out as pixels. start() has
 * to set the scale and centre offset first, since the conversions use both. A fresh press jumps, a
 * held one is speed-limited, and otherwise the edge marker is hidden.
 */
#include "game/cake/LaggingEdgePointerController.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ModalWindow.h"
#include "engine/ui/RectTransform.h"
#include "game/cake/DropController.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/ToolBehaviourController.h"
#include "game/cake/TriggerAreaDetector.h"

using engine::Vec2;

void LaggingEdgePointerController::reflect(engine::Reflector& r) {
    r.reference("knifeEdgeTrans", knifeEdgeTrans);
    r.reference("knifeModelControllerRef", knifeModelControllerRef);
    r.value("maxSpeedLimit", maxSpeedLimit);
    r.reference("canvScaler", canvScaler);
    r.reference("intialMousePosRef", intialMousePosRef);
}

float LaggingEdgePointerController::referenceHeight() const {
    // Without a scaler one canvas unit is one pixel, which agrees with the scale of 1 that start()
    // then picks.
    return canvScaler ? canvScaler->referenceResolution.y : static_cast<float>(engine::Screen::height());
}

void LaggingEdgePointerController::start() {
    rectTrans = gameObject()->getComponent<engine::RectTransform>();
    const Vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    // At scale factor 2 a 1080 by 1920 screen gives 0.5 units per pixel and a centre of (270,
    // 480), so pixel (540, 960) maps to (0, 0).
    reverseScaleFactor = canvScaler ? 1.0f / canvScaler->scaleFactor() : 1.0f;
    canvasCentreDifference = screen * reverseScaleFactor / 2.0f;
    if (knifeEdgeTrans) knifeEdgeTrans->anchoredPosition = Vec2(0.0f, referenceHeight() * 0.125f);
    if (knifeModelControllerRef && intialMousePosRef)
        knifeModelControllerRef->savedMousePos =
            (intialMousePosRef->anchoredPosition + canvasCentreDifference) / reverseScaleFactor;
}

void LaggingEdgePointerController::update() {
    // A key acts on the level only when nothing stands in front of it (a result, the rating, an ad).
    if (engine::Input::keyDown(engine::Key::R) && !engine::ModalWindow::anyOpen(*world())) LevelHooks::get().OnReset();
    if (engine::Input::pointerDown() && TriggerAreaDetector::pressedOn) {
        if (DropController::runningDropPhase) DropController::runningDropPhase->OnTap();
        updateTarget();
        // Unlimited speed makes the step no shorter than the way left, so the point lands on the
        // finger at once instead of sweeping over from its last place.
        walk(std::numeric_limits<float>::infinity());
    } else if (engine::Input::pointerHeld() && TriggerAreaDetector::pressedOn) {
        updateTarget();
        walk(maxSpeedLimit);
    } else {
        showEdge(false);
        if (knifeModelControllerRef) knifeModelControllerRef->NoKnifeUpdate();
    }
}

void LaggingEdgePointerController::updateTarget() {
    targetPos = engine::Input::pointerPosition() * reverseScaleFactor - canvasCentreDifference;
}

void LaggingEdgePointerController::walk(float speed) {
    if (!rectTrans) return;
    showEdge(true);
    const Vec2 delta = targetPos - rectTrans->anchoredPosition;
    const float step = engine::Time::deltaTime() * speed;
    const float length = glm::length(delta);
    // The last stretch is added whole, which prevents overshoot and keeps a zero length out of the
    // division.
    rectTrans->anchoredPosition += step < length ? delta / length * step : delta;
    targetMousePos =
        (rectTrans->anchoredPosition + Vec2(0.0f, referenceHeight() * 0.125f) + canvasCentreDifference) / reverseScaleFactor;
    if (knifeModelControllerRef)
        knifeModelControllerRef->KnifeMoveUpdate(targetMousePos, (rectTrans->anchoredPosition + canvasCentreDifference) / reverseScaleFactor);
}

void LaggingEdgePointerController::showEdge(bool shown) {
    if (knifeEdgeTrans) knifeEdgeTrans->gameObject()->setActive(shown);
}
