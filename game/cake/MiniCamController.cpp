/*
 * Finds the preview camera at creation and leaves it switched off.
 */
#include "game/cake/MiniCamController.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

void MiniCamController::awake() {
    rend = gameObject()->getComponent<engine::Camera>();
    SetState(false);
}
