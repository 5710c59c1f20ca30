#pragma once
#include "engine/core/SceneEvent.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// An on/off switch: a click flips isOn and reports the new value. The checkmark graphic fades in while
// on; an optional knob slides between two anchored positions (a settings switch).
class Toggle : public Selectable {
public:
    const char* typeName() const override { return "Toggle"; }
    void reflect(Reflector& r) override;

    Ref<Graphic> graphic;  // the checkmark
    Ref<RectTransform> knob;
    Vec2 knobOffPosition{0.0f}, knobOnPosition{0.0f};
    float switchDuration = 0.1f;

    UiEvent<bool> onValueChanged;
    SceneEvent onValueChangedData;

    bool isOn() const { return isOn_; }
    // Reports to the listeners when the value changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    void onPointerClick(const PointerEvent& e) override;

protected:
    void onEnable() override;
    void update() override;

private:
    void showState(float maxStep);

    bool isOn_ = true;
    float shown_ = 1.0f;  // 0 off, 1 on, in between while switching
};

}  // namespace engine
