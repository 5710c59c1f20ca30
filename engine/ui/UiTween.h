#pragma once
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

// Small UI motions on unscaled time, so that they run while the game is paused:
// pop (scale 0 -> overshoot -> 1), shake (side to side, dying out) and fades. Pop and shake move the
// Transform about the pose it had when they started; a fade drives the CanvasGroup on the object, or
// else the alpha of its graphic.
class UiTween : public Component {
public:
    const char* typeName() const override { return "UiTween"; }

    void pop(float duration = 0.25f, float overshoot = 1.15f);
    void shake(float strength = 14.0f, float duration = 0.4f);
    void fadeIn(float duration = 0.2f);
    void fadeOut(float duration = 0.2f, bool deactivateAtEnd = false);
    void stopAll();  // jumps every motion to its end

    bool isPlaying() const { return pop_.running || shake_.running || fade_.running; }

    // The pop's scale at a fraction of its duration: eases out to the overshoot by 60 %, settles to 1.
    static float popCurve(float t, float overshoot);

protected:
    void update() override;
    void onDisable() override { finish(false); }

private:
    struct Motion {
        bool running = false;
        float time = 0, duration = 0;
    };
    void finish(bool allowDeactivate);
    void setAlpha(float a);
    float alpha() const;

    Motion pop_, shake_, fade_;
    float overshoot_ = 1.15f, strength_ = 0;
    float fadeFrom_ = 0, fadeTo_ = 1;
    bool deactivateAtEnd_ = false;
    Vec3 baseScale_{1.0f}, basePosition_{0.0f};
};

}  // namespace engine
