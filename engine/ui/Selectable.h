#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

// The pressable part shared by buttons and toggles: tints its target graphic for the normal, pressed
// and disabled states and punches its scale while held (a quick squash, then a springy release).
// Runs on unscaled time, so it answers while the game is paused.
class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // unset: the graphic on the same object
    Color normalColor{1.0f};
    Color pressedColor{0.8f, 0.8f, 0.8f, 1.0f};
    Color disabledColor{0.75f, 0.75f, 0.75f, 0.5f};
    float pressedScale = 0.9f;     // 1 turns the punch off
    float tintDuration = 0.06f;    // seconds to blend between tints

    // Own flag, active and enabled, and every CanvasGroup above allows it.
    bool isInteractable() const;
    bool isPressed() const { return down_ && inside_; }
    float punchScale() const { return scale_; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerEnter(const PointerEvent& e) override;
    void onPointerExit(const PointerEvent& e) override;

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void reflectSelectable(Reflector& r);
    Graphic* target() const;

private:
    Color wantedTint() const;
    void applyScale();

    bool down_ = false, inside_ = false;
    Color tint_{1.0f};
    float scale_ = 1.0f, scaleVelocity_ = 0.0f;
};

}  // namespace engine
