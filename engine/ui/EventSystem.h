#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {

// Reads the primary pointer each frame and sends down, up, enter, exit and click to the topmost raycast
// target under it (later siblings and higher canvases on top). The event goes to the nearest
// PointerHandler on that object or above it; a target without one still blocks what lies below.
// One per scene; the latest enabled one is current().
class EventSystem : public Component {
public:
    ~EventSystem() override;
    const char* typeName() const override { return "EventSystem"; }

    static EventSystem* current();

    // True when the pointer belongs to the UI, so that game input should leave it alone: while a press is
    // held (and on the frame it ends), whether it began on a UI target; otherwise whether the pointer is
    // over one now.
    static bool pointerOverUi();

    // Clicks the active object of that name (or the nearest handler above it) as a finger would: down,
    // up, click. False, with a warning when nothing answers, for a missing object or a control that is
    // not interactable. Used by scripted input.
    static bool tapByName(std::string_view name);

    // The component that takes pointer events for a hit object, or null.
    static Component* handlerFor(GameObject* hit);

    Component* hovered() const { return hovered_.get(); }
    Component* pressed() const { return pressed_.get(); }

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void notePress();
    bool needsHitTest(const Vec2& position) const;

    Ref<Component> hovered_, pressed_;
    bool pressBeganOnUi_ = false;
    int pressFrame_ = -1;
    bool tested_ = false;
    Vec2 testedAt_{0.0f};
};

}  // namespace engine
