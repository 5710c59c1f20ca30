#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

// On the preview camera of the target design: phases switch the preview on and off.
class MiniCamController : public engine::Component {
public:
    const char* typeName() const override { return "MiniCamController"; }

    // What draws the preview: the camera on this object (a small viewport over the game view).
    static inline engine::Ref<engine::Component> rend;

    static void SetState(bool enabled) {
        if (rend) rend->setEnabled(enabled);
    }

protected:
    // At creation, so that a phase starting in the same frame can already show it.
    void awake() override;
};
