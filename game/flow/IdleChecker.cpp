/*
 * Counts the time since the last touch and flashes a hand hint when it grows too long. update()
 * drives the count and starts hint(), which shows the objects for swipefeedbacktime seconds. The
 * first-time guide takes precedence throughout. One instance survives scene loads, and others can
 * suspend or reset it through instance().
 */
#include "game/flow/IdleChecker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/sdk/CrossPromotion.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/FirstTimeGuide.h"
#include "game/flow/LevelLoader.h"
#include "game/foundation/Centralizer.h"

namespace {
engine::Ref<IdleChecker> first;
}

IdleChecker* IdleChecker::instance() { return first.get(); }

void IdleChecker::start() {
    if (first.get() && first.get() != this) {
        world()->destroy(this);
        return;
    }
    first = this;
    world()->dontDestroyOnLoad(gameObject());
    // Area and level index both 0 mean the first level, where the hint comes after one second
    // instead of a full idle wait.
    if (LevelLoader::Last_ai() == 0 && LevelLoader::Last_li() == 0)
        Tessarin::Centralizer::Add_DelayedMonoAct(this, [this] { showhandnow(); }, 1.0f, false);
}

void IdleChecker::onDestroy() {
    if (first.get() == this) first = nullptr;
}

void IdleChecker::update() {
    // Checked every frame, so a hint already on screen also goes when the guide appears.
    if (guideShowing()) showHint(false);
    if (engine::Input::pointerHeld()) {
        if (engine::sdk::CrossPromotion::shared().isShowing()) engine::sdk::CrossPromotion::shared().hideMRec();
        tm = 0;
        showHint(false);
    } else {
        tm += engine::Time::deltaTime();
    }
    if (tm > idletime) {
        // The count restarts even if the hint is not allowed, so the next chance comes a full
        // idletime later.
        tm = 0;
        if (PhaseManager::instance && !PhaseManager::allPhaseOver && allowPeriodicHand) startRoutine(hint());
    }
}

void IdleChecker::showHint(bool visible) {
    if (auto* g = gameidle.get()) g->setActive(visible);
    if (auto* t = text.get()) t->setActive(visible);
}

// The first-time guide teaches the same move with its own hand and words: one hand at a time.
bool IdleChecker::guideShowing() const {
    const FirstTimeGuide* guide = world()->findObjectOfType<FirstTimeGuide>();
    return guide && guide->showing() != FirstTimeGuide::Move::None;
}

engine::Routine IdleChecker::hint() {
    if (guideShowing()) co_return;
    showHint(true);
    // A touch during this wait hides the hint early; the hide that follows then changes nothing.
    co_await engine::seconds(swipefeedbacktime);
    showHint(false);
}

void IdleChecker::resetEverything() {
    tm = 0;
    showHint(false);
    allowPeriodicHand = true;
}

void IdleChecker::showhandnow() { startRoutine(hint()); }
