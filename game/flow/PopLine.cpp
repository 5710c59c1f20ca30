/*
 * Puts a line of text on screen, holds it for holdSeconds and then starts its fade-out. show()
 * sets the state in left_ and fading_, update() counts it down, and hide() cuts it short.
 */
#include "game/flow/PopLine.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTween.h"

namespace {

engine::UiTween* tweenOf(engine::GameObject* g) {
    auto* tween = g->getComponent<engine::UiTween>();
    return tween ? tween : g->addComponent<engine::UiTween>();
}

}  // namespace

void PopLine::show(const std::string& text) {
    if (auto* t = gameObject()->getComponentInChildren<engine::Text>(true)) t->text = text;
    gameObject()->setActive(true);
    engine::UiTween* tween = tweenOf(gameObject());
    tween->stopAll();
    tween->fadeIn(0.08f);
    tween->pop(0.3f, 1.25f);
    left_ = holdSeconds;
    fading_ = false;
}

void PopLine::hide() {
    left_ = 0.0f;
    fading_ = false;
    gameObject()->setActive(false);
}

// A line that has begun to fade counts as gone, even while its object is still active.
bool PopLine::showing() const { return gameObject()->activeSelf() && !fading_; }

const std::string& PopLine::text() const {
    // Static, so the returned reference stays valid when there is no Text.
    static const std::string none;
    const auto* t = gameObject()->getComponentInChildren<engine::Text>(true);
    return t ? t->text : none;
}

void PopLine::update() {
    // Without this the fade would start again on every frame.
    if (fading_) return;
    left_ -= engine::Time::unscaledDeltaTime();
    if (left_ > 0.0f) return;
    fading_ = true;
    tweenOf(gameObject())->fadeOut(0.35f, true);
}
