#pragma once
#include "engine/math/Math.h"

namespace engine {

struct PointerEvent {
    Vec2 position{0.0f};  // screen pixels from the bottom-left corner
};

// Implemented by components that take pointer events. The event system sends them to the nearest
// handler on or above the topmost raycast target under the pointer.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent& e) {}
    virtual void onPointerUp(const PointerEvent& e) {}
    virtual void onPointerEnter(const PointerEvent& e) {}
    virtual void onPointerExit(const PointerEvent& e) {}
    // Down and up on the same handler.
    virtual void onPointerClick(const PointerEvent& e) {}
};

}  // namespace engine
