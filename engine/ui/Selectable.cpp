/*
 * Turns pointer events into two flags, down and inside, from which each update derives the tint
 * and the scale goal. The tint moves linearly and the scale follows a damped spring; both are
 * written to other components, the graphic's tint and the RectTransform's effectScale.
 * Interactability is polled every update, so a changed group shows without notification.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// A stiff, slightly under-damped spring: the squash lands in ~50 ms and the release overshoots a little.
constexpr float kStiffness = 1500.0f;
constexpr float kDamping = 2.0f * 0.45f * 38.7f;  // damping ratio 0.45 at this stiffness
constexpr float kStep = 1.0f / 240.0f;

}  // namespace

bool Selectable::isInteractable() const {
    return interactable && isActiveAndEnabled() && groupStateOf(*gameObject()).interactable;
}

Graphic* Selectable::target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return gameObject()->getComponent<Graphic>();
}

void Selectable::reflectSelectable(Reflector& r) {
    r.value("interactable", interactable);
    r.reference("targetGraphic", targetGraphic);
    r.value("normalColor", normalColor);
    r.value("pressedColor", pressedColor);
    r.value("disabledColor", disabledColor);
    r.value("pressedScale", pressedScale);
}

void Selectable::onPointerDown(const PointerEvent&) {
    if (!isInteractable()) return;
    // Sets inside_ too, so a press counts even when no enter came first.
    down_ = inside_ = true;
}

void Selectable::onPointerUp(const PointerEvent&) { down_ = false; }
void Selectable::onPointerEnter(const PointerEvent&) { inside_ = true; }
// down_ stays set, so sliding back in while held shows the press again.
void Selectable::onPointerExit(const PointerEvent&) { inside_ = false; }

Color Selectable::wantedTint() const {
    if (!isInteractable()) return disabledColor;
    return isPressed() ? pressedColor : normalColor;
}

void Selectable::onEnable() {
    // Snaps to the wanted tint, without a blend.
    tint_ = wantedTint();
    if (Graphic* g = target()) g->tint = tint_;
}

void Selectable::onDisable() {
    // No update follows to release the spring, so a held press is reset here.
    down_ = inside_ = false;
    scale_ = 1.0f;
    scaleVelocity_ = 0.0f;
    applyScale();
}

void Selectable::update() {
    const float dt = Time::unscaledDeltaTime();
    const Color wanted = wantedTint();
    // The largest change per channel: at 0.06 s, going from 1.0 to 0.8 takes 12 ms.
    const float step = tintDuration > 0.0f ? dt / tintDuration : 1.0f;
    for (int i = 0; i < 4; ++i) tint_[i] = moveTowards(tint_[i], wanted[i], step);
    if (Graphic* g = target()) g->tint = tint_;

    const float goal = isPressed() ? pressedScale : 1.0f;
    if (scale_ == goal && scaleVelocity_ == 0.0f) return;  // at rest, as almost always
    // Substeps of at most 1/240 s keep the stiff spring stable on long frames; the last one takes
    // the remainder.
    for (float left = dt; left > 0.0f; left -= kStep) {
        const float h = std::min(left, kStep);
        scaleVelocity_ += (kStiffness * (goal - scale_) - kDamping * scaleVelocity_) * h;
        scale_ += scaleVelocity_ * h;
    }
    // Landing exactly on the goal is what lets the equality test above stop the work.
    if (std::abs(goal - scale_) < 1e-4f && std::abs(scaleVelocity_) < 1e-3f) {
        scale_ = goal;
        scaleVelocity_ = 0.0f;
    }
    applyScale();
}

void Selectable::applyScale() {
    if (RectTransform* rt = gameObject()->getComponent<RectTransform>()) rt->effectScale = scale_;
}

}  // namespace engine
