/*
 * Runs three independent motions that update() advances and that may overlap. Starting one records
 * the pose or alpha it works from, and finish() jumps the running ones to their end values, for
 * stopAll() and when the component is disabled.
 */
#include "engine/ui/UiTween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

float easeOutCubic(float t) { return 1.0f - std::pow(1.0f - t, 3.0f); }
float easeInOut(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

// Both parts meet at the overshoot at t = 0.6. With overshoot 1.15, t = 0.3 gives 1.15 * 0.875 =
// 1.006 and t = 0.8 gives 1.15 - 0.15 * 0.5 = 1.075.
float UiTween::popCurve(float t, float overshoot) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float peak = 0.6f;
    if (t < peak) return overshoot * easeOutCubic(t / peak);
    return overshoot + (1.0f - overshoot) * easeInOut((t - peak) / (1.0f - peak));
}

void UiTween::pop(float duration, float overshoot) {
    // A restart keeps the first base, or a half-grown scale would become the new full size. The
    // minimum duration keeps update() from dividing by zero.
    if (!pop_.running) baseScale_ = transform()->localScale();
    pop_ = {true, 0.0f, std::max(duration, 0.01f)};
    overshoot_ = overshoot;
    transform()->setLocalScale(Vec3(0.0f));
}

void UiTween::shake(float strength, float duration) {
    if (!shake_.running) basePosition_ = transform()->localPosition();
    shake_ = {true, 0.0f, std::max(duration, 0.01f)};
    strength_ = strength;
}

void UiTween::fadeIn(float duration) {
    // Taking over from a running fade starts at the current alpha, so turning a fade-out around
    // doesn't flash.
    fadeFrom_ = fade_.running ? alpha() : 0.0f;
    fadeTo_ = 1.0f;
    deactivateAtEnd_ = false;
    fade_ = {true, 0.0f, std::max(duration, 0.01f)};
    setAlpha(fadeFrom_);
}

void UiTween::fadeOut(float duration, bool deactivateAtEnd) {
    fadeFrom_ = alpha();
    fadeTo_ = 0.0f;
    deactivateAtEnd_ = deactivateAtEnd;
    fade_ = {true, 0.0f, std::max(duration, 0.01f)};
}

void UiTween::stopAll() { finish(true); }

void UiTween::finish(bool allowDeactivate) {
    if (pop_.running) transform()->setLocalScale(baseScale_);
    if (shake_.running) transform()->setLocalPosition(basePosition_);
    pop_.running = shake_.running = false;
    if (fade_.running) {
        // Cleared before setActive, so that a nested finish() from onDisable finds nothing left to
        // do.
        fade_.running = false;
        setAlpha(fadeTo_);
        if (deactivateAtEnd_ && allowDeactivate) gameObject()->setActive(false);
    }
}

void UiTween::update() {
    const float dt = Time::unscaledDeltaTime();
    if (pop_.running) {
        pop_.time += dt;
        const float t = pop_.time / pop_.duration;
        transform()->setLocalScale(baseScale_ * popCurve(t, overshoot_));
        if (t >= 1.0f) pop_.running = false;
    }
    if (shake_.running) {
        shake_.time += dt;
        const float t = std::min(shake_.time / shake_.duration, 1.0f);
        // The sine runs through three full swings while 1 - t shrinks them, reaching zero at t =
        // 1, so the last step lands on the base position.
        const float offset = strength_ * (1.0f - t) * std::sin(t * 6.0f * 6.2832f * 0.5f);
        transform()->setLocalPosition(basePosition_ + Vec3(offset, 0.0f, 0.0f));
        if (t >= 1.0f) shake_.running = false;
    }
    if (fade_.running) {
        fade_.time += dt;
        const float t = std::min(fade_.time / fade_.duration, 1.0f);
        setAlpha(fadeFrom_ + (fadeTo_ - fadeFrom_) * t);
        if (t >= 1.0f) {
            fade_.running = false;
            if (deactivateAtEnd_) gameObject()->setActive(false);
        }
    }
}

void UiTween::setAlpha(float a) {
    // With neither component a fade changes nothing visible, but still runs its time and can
    // deactivate the object.
    if (CanvasGroup* g = gameObject()->getComponent<CanvasGroup>()) g->alpha = a;
    else if (Graphic* graphic = gameObject()->getComponent<Graphic>()) graphic->color.a = a;
}

float UiTween::alpha() const {
    if (const CanvasGroup* g = gameObject()->getComponent<CanvasGroup>()) return g->alpha;
    if (const Graphic* graphic = gameObject()->getComponent<Graphic>()) return graphic->color.a;
    return 1.0f;
}

}  // namespace engine
