/*
 * Turns the bot's intentions into pointer events, fed to the engine's input as moves, presses and
 * releases. Three flags carry the state from call to call: a finger that is down, a tap waiting
 * for its release, and a finger that went up in this frame, which blocks a new press until
 * beginFrame runs again. Presses are checked by raycasting the UI, so a button or the play area
 * counts only where it would really receive the touch.
 */
#include "tools/autoplay/Finger.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTree.h"
#include "game/cake/TriggerAreaDetector.h"

using engine::Vec2;

namespace {

constexpr float dragLimit = 24.0f;  // pixels

}  // namespace

void Finger::beginFrame() {
    // Cleared before the tap's release below sets it again, so the frame that ends a tap takes no
    // new press.
    wentUp_ = false;
    if (jitter_ > 0.0f) {
        if (wanderFrames_-- <= 0) {
            std::uniform_real_distribution<float> within(-jitter_, jitter_);
            wanderTarget_ = Vec2(within(wanderRandom_), within(wanderRandom_));
            // A target lasts 13 frames, this one and 12 more. Each closes a fifth of the remaining
            // gap, leaving about 5% of it (0.8^13).
            wanderFrames_ = 12;
        }
        wander_ += (wanderTarget_ - wander_) * 0.2f;
    }
    if (!tapping_) return;
    engine::Input::feedPointerButton(at_, false);
    tapping_ = false;
    held_ = false;
    wentUp_ = true;
}

void Finger::hold(const Vec2& meant) {
    if (tapping_) return;
    // The wander never puts a finger down on a control next to the point it means.
    const Vec2 wandered = meant + wander_;
    // Only the press is guarded: a finger already down follows the wander even off the play area.
    const Vec2 at = held_ || onPlayArea(wandered) ? wandered : meant;
    if (onPlayArea(at)) lastOnPlayArea_ = at;
    if (held_) {
        at_ = at;
        engine::Input::feedPointerMove(at);
    } else if (!wentUp_) {
        at_ = at;
        engine::Input::feedPointerButton(at, true);
        held_ = true;
    }
}

void Finger::holdAt(const Vec2& at) {
    // Measured to where hold would put the finger, wander included. With no wander, a 30 pixel
    // move lifts now, and the same call in the next frame presses at the new place.
    if (held_ && glm::length(at + wander_ - at_) > dragLimit)
        lift();
    else
        hold(at);
}

void Finger::lift() {
    // A tap's release belongs to beginFrame, so lifting leaves it alone.
    if (tapping_ || !held_) return;
    // A button may have come up under a finger that went down on the cake (the continue button does):
    // the finger slides back onto the cake before it lifts, so that the release presses nothing.
    if (!onPlayArea(at_) && onPlayArea(lastOnPlayArea_)) {
        at_ = lastOnPlayArea_;
        engine::Input::feedPointerMove(at_);
    }
    engine::Input::feedPointerButton(at_, false);
    held_ = false;
    wentUp_ = true;
}

bool Finger::tap(const Vec2& at) {
    if (tapping_ || wentUp_) return false;
    if (held_) {
        lift();
        return false;
    }
    at_ = at;
    engine::Input::feedPointerButton(at, true);
    // A tap counts as held too, until beginFrame releases it.
    held_ = true;
    tapping_ = true;
    return true;
}

bool Finger::tapButton(const engine::Button* button) {
    if (tapping_ || !button || !button->alive() || !button->isInteractable()) return false;
    const auto* rect = button->gameObject()->getComponent<engine::RectTransform>();
    if (!rect) return false;
    // The middle first, then other points of it: something may cover part of the button.
    const std::array<Vec2, 4> corners = rect->screenCorners();
    for (const Vec2& f : {Vec2(0.5f), Vec2(0.5f, 0.75f), Vec2(0.25f, 0.75f), Vec2(0.75f, 0.75f), Vec2(0.25f, 0.5f),
                          Vec2(0.75f, 0.5f), Vec2(0.5f, 0.25f), Vec2(0.25f, 0.25f), Vec2(0.75f, 0.25f)}) {
        // Bilinear over the corners: bottom-left, top-left, top-right, bottom-right.
        const Vec2 bottom = engine::lerp(corners[0], corners[3], f.x), top = engine::lerp(corners[1], corners[2], f.x);
        // On an upright 200 by 100 button, f = (0.25, 0.75) lands 50 right of and 75 above its
        // bottom-left corner.
        const Vec2 at = engine::lerp(bottom, top, f.y);
        engine::GameObject* hit = engine::raycastUi(*world_, at, engine::currentScreenSize());
        // False also when a held finger had to be lifted first or went up in this frame; the
        // caller tries again later.
        if (engine::EventSystem::handlerFor(hit) == button) return tap(at);
    }
    return false;
}

bool Finger::tapButton(const engine::GameObject* buttonObject) {
    if (!buttonObject || !buttonObject->activeInHierarchy()) return false;
    return tapButton(buttonObject->getComponent<engine::Button>());
}

bool Finger::onPlayArea(const Vec2& at) const {
    const Vec2 screen = engine::currentScreenSize();
    // This also rejects the starting value of lastOnPlayArea_, so lift never slides to a point
    // that was never touched.
    if (at.x < 1.0f || at.y < 1.0f || at.x > screen.x - 1.0f || at.y > screen.y - 1.0f) return false;
    engine::GameObject* hit = engine::raycastUi(*world_, at, screen);
    return dynamic_cast<TriggerAreaDetector*>(engine::EventSystem::handlerFor(hit)) != nullptr;
}

// Tries 15 points, the middle column first at each height; `out` stays untouched when none reaches
// the play area.
bool Finger::findPlayAreaPoint(Vec2& out) const {
    const Vec2 screen = engine::currentScreenSize();
    for (float dy : {0.45f, 0.55f, 0.35f, 0.65f, 0.3f})
        for (float dx : {0.5f, 0.35f, 0.65f}) {
            const Vec2 p(screen.x * dx, screen.y * dy);
            if (onPlayArea(p)) {
                out = p;
                return true;
            }
        }
    return false;
}
