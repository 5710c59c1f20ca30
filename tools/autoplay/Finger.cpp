#include "tools/autoplay/Finger.h"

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
    wentUp_ = false;
    if (!tapping_) return;
    engine::Input::feedPointerButton(at_, false);
    tapping_ = false;
    held_ = false;
    wentUp_ = true;
}

void Finger::hold(const Vec2& at) {
    if (tapping_) return;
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
    if (held_ && glm::length(at - at_) > dragLimit)
        lift();
    else
        hold(at);
}

void Finger::lift() {
    if (tapping_ || !held_) return;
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
    held_ = true;
    tapping_ = true;
    return true;
}

bool Finger::tapButton(const engine::Button* button) {
    if (tapping_ || !button || !button->alive() || !button->isInteractable()) return false;
    const auto* rect = button->gameObject()->getComponent<engine::RectTransform>();
    if (!rect) return false;
    Vec2 middle(0.0f);
    for (const Vec2& corner : rect->screenCorners()) middle += corner * 0.25f;
    engine::GameObject* hit = engine::raycastUi(*world_, middle, engine::currentScreenSize());
    if (engine::EventSystem::handlerFor(hit) != button) return false;
    return tap(middle);
}

bool Finger::tapButton(const engine::GameObject* buttonObject) {
    if (!buttonObject || !buttonObject->activeInHierarchy()) return false;
    return tapButton(buttonObject->getComponent<engine::Button>());
}

bool Finger::onPlayArea(const Vec2& at) const {
    const Vec2 screen = engine::currentScreenSize();
    if (at.x < 1.0f || at.y < 1.0f || at.x > screen.x - 1.0f || at.y > screen.y - 1.0f) return false;
    engine::GameObject* hit = engine::raycastUi(*world_, at, screen);
    return dynamic_cast<TriggerAreaDetector*>(engine::EventSystem::handlerFor(hit)) != nullptr;
}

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
