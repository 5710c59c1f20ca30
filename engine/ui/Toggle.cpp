/*
 * An on/off switch whose value changes at once while its look catches up. isOn_ is the truth, and
 * update moves shown_ towards it each frame to drive the checkmark's alpha and the knob's
 * position.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace engine {

void Toggle::reflect(Reflector& r) {
    reflectSelectable(r);
    bool on = isOn_;
    r.value("isOn", on);
    // Goes through a local copy and the silent setter, so that reading stored data does not fire
    // the listeners.
    setIsOnWithoutNotify(on);
    r.reference("graphic", graphic);
    r.reference("knob", knob);
    r.value("knobOffPosition", knobOffPosition);
    r.value("knobOnPosition", knobOnPosition);
    r.value("onValueChanged", onValueChangedData);
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChangedData.invoke();
    // The scene event may have destroyed this toggle.
    if (alive()) onValueChanged.invoke(on);
}

void Toggle::setIsOnWithoutNotify(bool on) { isOn_ = on; }

void Toggle::onPointerClick(const PointerEvent&) {
    if (isInteractable()) setIsOn(!isOn_);
}

void Toggle::onEnable() {
    Selectable::onEnable();
    // A step of 1 spans the whole range, so there is no animation on enabling.
    showState(1.0f);
}

void Toggle::update() {
    Selectable::update();
    showState(switchDuration > 0.0f ? Time::unscaledDeltaTime() / switchDuration : 1.0f);
}

void Toggle::showState(float maxStep) {
    shown_ = moveTowards(shown_, isOn_ ? 1.0f : 0.0f, maxStep);
    if (Graphic* g = graphic.get()) g->tint.a = shown_;
    if (RectTransform* k = knob.get()) k->anchoredPosition = knobOffPosition + (knobOnPosition - knobOffPosition) * shown_;
}

}  // namespace engine
