/*
 * Turns a held pointer into a drag vector: the press opens a Drag, later frames measure it from
 * the start point, and the release discards it without a last report. Listeners get zero while the
 * pointer is inside a dead zone scaled to the screen width.
 */
#include "game/decoration/DragManager.h"

#include "engine/core/Input.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"

using engine::Input;
using engine::Vec2;

Drag::Drag(Vec2 startPosition, float minPix)
    : startPos(startPosition), lastPos(startPosition), startTime(engine::Time::time()), minPixel(minPix) {}

Vec2 Drag::GetDragAmount(Vec2 currentPosition) {
    lastPos = currentPosition;
    // Measured straight from the start, so a pointer brought back near it reports zero again.
    if (glm::distance(startPos, currentPosition) >= minPixel) return travelVec();
    return Vec2(0.0f);
}

void DragManager::reflect(engine::Reflector& r) { r.value("defPixCount", defPixCount); }

void DragManager::start() {
    instance = this;
    // On a screen 1800 wide the default 15 becomes 15 / 900 * 1800 = 30 pixels.
    minimalPixelCount = defPixCount / defWidth * static_cast<float>(engine::Screen::width());
}

void DragManager::update() {
    if (Input::pointerDown()) {
        currentDrag.emplace(Input::pointerPosition(), minimalPixelCount);
    } else if (Input::pointerUp()) {
        currentDrag.reset();
        return;
    }
    if (!currentDrag || OnDrag.count() == 0) return;
    OnDrag.invoke(currentDrag->GetDragAmount(Input::pointerPosition()));
}
