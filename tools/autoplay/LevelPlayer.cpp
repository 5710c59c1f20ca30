/*
 * Turns each frame of a level into one action for the finger. The cake view is refreshed first;
 * then a changed phase swaps the player, and otherwise the frame goes to the continue button or
 * the current player. Without a player or a seen cake, the finger stays up.
 */
#include "tools/autoplay/LevelPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/GameProgressManager.h"
#include "tools/autoplay/DropPlayer.h"
#include "tools/autoplay/Finger.h"
#include "tools/autoplay/IcingPlayer.h"
#include "tools/autoplay/SmoothingPlayer.h"
#include "tools/autoplay/SweepPlayer.h"

namespace {

std::unique_ptr<PhasePlayer> playerFor(PhaseController& phase, const PlayerStyle& style) {
    switch (phase.phase) {
        case GamePhase::AddCream:
            if (auto* icing = dynamic_cast<PhaseController_Icing*>(&phase))
                return std::make_unique<IcingPlayer>(*icing, style);
            // A null player makes step lift the finger every frame until the phase changes.
            return nullptr;
        case GamePhase::Flatten:
            if (style.kind == PlayerStyle::Kind::Hand) return std::make_unique<SweepPlayer>(phase);
            return std::make_unique<SmoothingPlayer>(phase, style);
        case GamePhase::DropPatty: break;
    }
    return std::make_unique<DropPlayer>(style);
}

const engine::Button* continueButton() {
    const GameProgressManager* progress = GameProgressManager::instance();
    const engine::Button* button = progress ? progress->phaseContinueButton.get() : nullptr;
    return button && button->gameObject()->activeInHierarchy() ? button : nullptr;
}

}  // namespace

void LevelPlayer::step(const engine::World& world, Finger& finger) {
    const bool seen = view_.update(world);
    PhaseController* phase = PhaseManager::allPhaseOver ? nullptr : PhaseManager::CurrentPhaseController();
    if (phase != phase_.get()) {
        phase_ = phase;
        player_ = phase ? playerFor(*phase, style_) : nullptr;
        // A press held for the old phase would otherwise carry into the new one.
        finger.lift();
        return;
    }
    if (!player_ || !seen) {
        finger.lift();
        return;
    }
    if (player_->wantsContinue()) {
        if (const engine::Button* button = continueButton()) {
            // A finger still held is only lifted here, so the tap itself waits for a later frame.
            finger.tapButton(button);
            return;
        }
    }
    // Also reached when the player wants to continue but no button shows; IcingPlayer pipes its
    // filler then.
    player_->step(finger, view_);
}
