#pragma once
#include "engine/core/Component.h"

namespace engine {

// Fades and switches a whole subtree of UI at once: alpha multiplies every graphic below, interactable
// false makes the buttons and toggles below refuse input, blocksRaycasts false lets the pointer through.
class CanvasGroup : public Component {
public:
    using KindClass = CanvasGroup;
    static constexpr Kind kKind = KindCanvasGroup;
    CanvasGroup() { markKind(kKind); }
    const char* typeName() const override { return "CanvasGroup"; }
    void reflect(Reflector& r) override;

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// The combined state of every CanvasGroup from the object up to the root.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState groupStateOf(const GameObject& object);

}  // namespace engine
