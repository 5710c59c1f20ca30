#pragma once
#include "engine/core/Event.h"
#include "engine/core/SceneEvent.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A button: a click (down and up on it) runs the listeners wired in data (onClickData), then the ones
// added in code (onClick). onClick.removeAllListeners() clears only the code listeners.
class Button : public Selectable {
public:
    const char* typeName() const override { return "Button"; }
    void reflect(Reflector& r) override;

    UiEvent<> onClick;
    SceneEvent onClickData;

    void onPointerClick(const PointerEvent& e) override;
    // A click as the player makes it; false (nothing runs) when the button is not interactable.
    bool press();

    // Raised after any button's press, before its listeners run: one place for a tap's sound.
    static Event<>& anyPressed();
};

}  // namespace engine
