/*
 * Sends pointer clicks and direct press() calls down one path, so both obey the same interactable
 * check.
 */
#include "engine/ui/Button.h"

#include "engine/core/Reflect.h"

namespace engine {

void Button::reflect(Reflector& r) {
    reflectSelectable(r);
    r.value("onClick", onClickData);
}

void Button::onPointerClick(const PointerEvent&) { press(); }

bool Button::press() {
    if (!isInteractable()) return false;
    anyPressed().invoke();
    onClickData.invoke();
    if (alive()) onClick.invoke();  // a data call may have destroyed the button
    return true;
}

Event<>& Button::anyPressed() {
    // One event shared by all buttons, built on first call.
    static Event<> event;
    return event;
}

}  // namespace engine
