/*
 * Each frame, works out from the cake's state which move the player still has to learn, and
 * animates a hand and caption for it. Two stored flags remember the moves already made; wanted
 * sets them and picks the move, update calls show when that choice changes and then poses the
 * hand. All poses are relative to the place the hand had at start.
 */
#include "game/flow/FirstTimeGuide.h"

#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cake/DropController.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/foundation/TessarinHardData.h"

namespace {

// Created on first use and then kept for the whole run, so every guide shares one value in memory.
Tessarin::HardData<bool>& dragDone() {
    static std::unique_ptr<Tessarin::HardData<bool>> done;
    if (!done) done = std::make_unique<Tessarin::HardData<bool>>("GUIDE_DRAG_DONE", false);
    return *done;
}

Tessarin::HardData<bool>& tapDone() {
    static std::unique_ptr<Tessarin::HardData<bool>> done;
    if (!done) done = std::make_unique<Tessarin::HardData<bool>>("GUIDE_TAP_DONE", false);
    return *done;
}

engine::RectTransform* rectOf(engine::Image* image) {
    return image ? image->gameObject()->getComponent<engine::RectTransform>() : nullptr;
}

}  // namespace

void FirstTimeGuide::ForgetMoves() {
    dragDone().Forget(false);
    tapDone().Forget(false);
}

void FirstTimeGuide::start() {
    // Taken before update first moves the hand; read later, it would be a point somewhere along
    // the drag.
    if (engine::RectTransform* r = rectOf(hand.get())) home_ = r->anchoredPosition;
    show(Move::None);
}

// Marks the moves made since the last frame and says which one still wants showing.
FirstTimeGuide::Move FirstTimeGuide::wanted() {
    const LevelPrefabManager* level = LevelPrefabManager::currentLevel();
    if (!level || PhaseManager::allPhaseOver || !PhaseManager::CurrentPhaseController()) return Move::None;
    const DropController* drop = DropController::runningDropPhase.get();
    const bool dropWindowOpen = drop && drop->dropWindow;
    // The tap is recognised by its effect: the window was open last frame and is closed now while
    // the drop phase still runs. A phase that has gone away does not count.
    if (dropWindowWasOpen_ && !dropWindowOpen && drop && !tapDone()) tapDone().setValue(true);
    dropWindowWasOpen_ = dropWindowOpen;
    // Noted on every level, though the hint appears only on level 1. Marking comes before the
    // choice below, so a hint vanishes in the frame its move is made.
    if (IcingMaker::IsIcingNow() && !dragDone()) dragDone().setValue(true);

    switch (PhaseManager::phase()) {
        case GamePhase::AddCream: return level->cumulitiveLevelNo == 1 && !dragDone() ? Move::Drag : Move::None;
        case GamePhase::DropPatty: return dropWindowOpen && !tapDone() ? Move::Tap : Move::None;
        case GamePhase::Flatten: break;
    }
    return Move::None;
}

void FirstTimeGuide::update() {
    const Move move = wanted();
    if (move != showing_) {
        show(move);
        clock_ = 0.0f;
    }
    if (move == Move::None) return;
    clock_ += engine::Time::unscaledDeltaTime();
    // The position within the cycle, from 0 up to but not including 1: with a period of 1.6, a
    // clock of 2.0 gives 0.25.
    const float t = std::fmod(clock_, period) / period;
    engine::RectTransform* r = rectOf(hand.get());
    if (!r) return;
    if (move == Move::Drag) {
        // In from the left, across, a short rest, then round again; faded at both ends.
        const float along = engine::smoothStep(0.0f, 1.0f, engine::clamp01((t - 0.1f) / 0.7f));
        // With a half width of 110 the hand waits at -110 until t = 0.1, passes its home at 0.45
        // and rests at +110 from 0.8.
        r->anchoredPosition = home_ + engine::Vec2((along * 2.0f - 1.0f) * dragHalfWidth, 0.0f);
        // Full from t = 0.1 to 0.85 and near 0 at both ends, which hides the jump back to the
        // left.
        hand->color.a = engine::clamp01(std::min(t / 0.1f, (1.0f - t) / 0.15f));
        r->effectScale = 1.0f;
    } else {
        // Two presses per period: the hand dips as it touches.
        const float press = std::pow(std::abs(std::sin(t * 2.0f * 3.14159265f)), 8.0f);
        r->anchoredPosition = home_;
        hand->color.a = 1.0f;
        // The eighth power keeps each press short: the scale reaches 0.85 at t = 0.25 and 0.75,
        // but is still about 0.99 at 0.125.
        r->effectScale = 1.0f - 0.15f * press;
    }
}

void FirstTimeGuide::show(Move move) {
    showing_ = move;
    if (hand) hand->gameObject()->setActive(move != Move::None);
    if (caption) {
        caption->gameObject()->setActive(move != Move::None);
        caption->text = move == Move::Drag ? "Drag across the cake" : move == Move::Tap ? "Tap when it's above the cake" : "";
    }
}
