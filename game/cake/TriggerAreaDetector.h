#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

// A full-area UI element over the play area: records whether the finger is down on it (and not on a
// button above it).
class TriggerAreaDetector : public engine::Component, public engine::PointerHandler {
public:
    const char* typeName() const override { return "TriggerAreaDetector"; }

    static inline bool pressedOn = false;

    void onPointerDown(const engine::PointerEvent& e) override;
    void onPointerUp(const engine::PointerEvent& e) override;
    void onPointerEnter(const engine::PointerEvent& e) override;
    void onPointerExit(const engine::PointerEvent& e) override;

protected:
    void awake() override { pressedOn = false; }
    void onDisable() override { pressedOn = false; }
};
