/*
 * Turns pointer events into one flag shared by all instances.
 */
#include "game/cake/TriggerAreaDetector.h"

#include "engine/core/Input.h"

void TriggerAreaDetector::onPointerDown(const engine::PointerEvent&) { pressedOn = true; }
void TriggerAreaDetector::onPointerUp(const engine::PointerEvent&) { pressedOn = false; }
void TriggerAreaDetector::onPointerExit(const engine::PointerEvent&) { pressedOn = false; }

void TriggerAreaDetector::onPointerEnter(const engine::PointerEvent&) {
    // A finger that slides in already held counts as a press; mere hovering does not.
    if (engine::Input::pointerHeld()) pressedOn = true;
}
