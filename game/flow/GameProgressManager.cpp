#include "game/flow/GameProgressManager.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Vibration.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleBurst.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticsAssistant.h"
#include "game/cake/FeedbackSounds.h"
#include "game/cake/HapticSoundSource.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/PlayRecord.h"
#include "game/flow/PopLine.h"
#include "game/foundation/Centralizer.h"

namespace {

engine::Ref<GameProgressManager> current;

void trigger(const engine::Ref<engine::Animator>& a, const char* name) {
    if (auto* animator = a.get()) animator->setTrigger(name);
}

void lower(const engine::Ref<engine::Animator>& a) {
    if (auto* animator = a.get()) {
        animator->resetTrigger("go");
        animator->setTrigger("reset");
    }
}

}  // namespace

GameProgressManager* GameProgressManager::instance() { return current.get(); }

void GameProgressManager::awake() {
    current = this;
    prefabLoadingSub_ = LevelPrefabManager::newPrefabLoading().subscribe([this](Theme t) { OnNewPrefabLoad(t); });
    if (auto* b = phaseContinueButton.get()) continueListener_ = b->onClick.addListener([this] { OnPhaseContinueButton(); });
    phaseEdgeSub_ = PhaseManager::onPhaseEdges.subscribe([this] { OnPhaseEdge(); });
}

void GameProgressManager::onDestroy() {
    LevelPrefabManager::newPrefabLoading().unsubscribe(prefabLoadingSub_);
    PhaseManager::onPhaseEdges.unsubscribe(phaseEdgeSub_);
    if (auto* b = phaseContinueButton.get()) b->onClick.removeListener(continueListener_);
    if (current.get() == this) current = nullptr;
}

std::string GameProgressManager::ProgressText() {
    if (PhaseManager::allPhaseOver) return "Nice Work!";
    switch (PhaseManager::phase()) {
        case GamePhase::AddCream: return "Add Icing!";
        case GamePhase::Flatten: return "Smooth It Out";
        case GamePhase::DropPatty: return "Tap to Drop!";
    }
    return "";
}

void GameProgressManager::update() {
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    if (!phase) return;
    const float p = phase->CalculateProgress();
    if (auto* bar = progressSlider.get()) bar->fillAmount = p;
    if (auto* text = progressRelatedText.get()) text->text = ProgressText();
    // A full cream phase leaves the last word to the player, who may still mend a spill: the continue
    // button takes them on, or in a last phase (which has none) lifting the finger.
    const bool waitsForPlayer = phase->phase == GamePhase::AddCream &&
                                (!PhaseManager::IsAtLastPhase() || engine::Input::pointerHeld());
    const bool full = p >= 1.0f;
    if (full && !PhaseManager::allPhaseOver && !waitsForPlayer) {
        DemandPhaseAdvance();
        return;
    }
    // Full progress offers the button whatever the prompt location: a full cream phase has no other way on.
    if ((p > phase->nextPhasePromptLocation || full) && !PhaseManager::IsAtLastPhase() && !phaseAdvancementPrompted)
        PromptPhaseAdvancement("");
    const int stars = PhaseManager::GetProgressStarCount();
    SetStarCount(stars);
    if (stars > bestStarCount_) {
        bestStarCount_ = stars;
        FeedbackSounds::play(FeedbackSounds::Cue::StarReached);
        if (auto* line = praiseLine.get()) line->show(PraiseFor(stars));
    }
}

const char* GameProgressManager::PraiseFor(int stars) { return stars >= 3 ? "Perfect!" : "Great!"; }

void GameProgressManager::SetStarCount(int v) {
    const int o = _starCount;
    if (v >= 3) {
        if (o <= 2) trigger(star3, "go");
        if (o < 2) trigger(star2, "go");
        if (o <= 0) trigger(star1, "go");
    } else if (v == 2) {
        if (o < 2) trigger(star2, "go");
        if (o <= 0) trigger(star1, "go");
    } else if (v == 1) {
        if (o <= 0) trigger(star1, "go");
    }
    // A fall lowers the markers above the new count, so they never show more than the match earns;
    // 0 lowers all three, as at a new level.
    if (v >= 0) {
        const engine::Ref<engine::Animator>* markers[] = {&star1, &star2, &star3};
        const int top = v == 0 ? 3 : std::min(o, 3);
        for (int i = v; i < top; ++i) lower(*markers[i]);
    }
    _starCount = v;
}

void GameProgressManager::showTopBar(bool visible) {
    engine::GameObject* bar = uiDisableOnWinItem.get();
    if (!bar || bar->activeSelf() == visible) return;
    bar->setActive(visible);
    if (!visible) return;
    // Switched on again, the markers start from their resting pose: raise the lit ones once more.
    const int lit = _starCount;
    _starCount = 0;
    SetStarCount(lit);
}

void GameProgressManager::showContinue(bool visible) {
    if (auto* b = phaseContinueButton.get()) b->gameObject()->setActive(visible);
}

void GameProgressManager::PromptPhaseAdvancement(const std::string&) {
    if (phaseAdvancementPrompted) return;
    phaseAdvancementPrompted = true;
    showContinue(true);
}

void GameProgressManager::OnPhaseContinueButton() {
    // Early means before the phase was done; going on from a full phase is the normal way.
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    const bool early = phase && phase->CalculateProgress() < 1.0f;
    if (LevelPrefabManager* level = LevelPrefabManager::currentLevel(); level && early)
        Quenmark::Analytics::AnalyticsAssistant::SwitchedEarlyToSpatula(level->cumulitiveLevelNo);
    DemandPhaseAdvance();
}

void GameProgressManager::DemandPhaseAdvance() {
    phaseAdvancementPrompted = false;
    showContinue(false);
    IcingMaker::EndCurrentIcing("Phase Over");
    if (PhaseManager* manager = PhaseManager::instance.get()) manager->MoveToNextPhase();
}

void GameProgressManager::OnPhaseEdge() { trigger(progressRelatedTextAnim, "shake"); }

void GameProgressManager::OnNewPrefabLoad(Theme) {
    SetStarCount(0);
    bestStarCount_ = 0;
    if (auto* line = praiseLine.get()) line->hide();
    phaseAdvancementPrompted = false;
    showContinue(false);
    if (auto* bar = progressSlider.get()) bar->fillAmount = 0;
    if (auto* g = uiDisableOnWinItem.get()) g->setActive(true);
    // The turntable starts turning, unless the level opens with a drop, which holds it still.
    if (auto* turntable = RotationSpeedManager::instance.get(); turntable && PhaseManager::phase() != GamePhase::DropPatty)
        turntable->BreakRotation(0.75f, true);
}

void GameProgressManager::OnAllComplete() {
    // With every phase over the match is the whole cake's: the markers, the event, the stored stars and
    // the success window all take this one count.
    const int earned = PhaseManager::GetProgressStarCount();
    SetStarCount(earned);
    LevelPrefabManager* level = LevelPrefabManager::currentLevel();
    if (level) {
        const LevelDefinition& d = level->levelDefinition();
        Quenmark::Analytics::AnalyticsAssistant::LevelCompleted(level->cumulitiveLevelNo, earned,
                                                                d.GetGamePlayType(), d.GetLayerCount());
        level->suspendedExternally = true;
    }
    engine::Ref<LevelPrefabManager> levelRef(level);
    const engine::Ref<GameProgressManager> self(this);
    Tessarin::Centralizer::Add_DelayedMonoAct(this, [levelRef, self, earned] {
        LevelPrefabManager* l = levelRef.get();
        if (!l) return;
        l->suspendedExternally = false;
        // The earned stars become the level's, so best stars, the star total and the area unlocks follow play.
        while (l->stars < earned) l->AddStar();
        const PhaseManager* phases = PhaseManager::instance.get();
        PlayRecord::add({l->cumulitiveLevelNo, l->areaI(), l->levelI(), true, earned, PhaseManager::GetStarProgress(),
                         phases ? phases->GetAllPhaseTotalTime() : 0});
        // The success window takes the screen: the bar behind it would only repeat its stars, half shaded.
        // Tucking the window away brings the bar back, with its ways out of the level.
        if (GameProgressManager* p = self.get()) p->showTopBar(false);
        l->OnComplete(true, "Well Done", [self] {
            if (GameProgressManager* p = self.get()) p->showTopBar(true);
        });
    }, 2.75f, true);
    FeedbackSounds::play(FeedbackSounds::Cue::LevelWon);
    if (auto* c = confettiSystem1.get()) c->play();
    if (auto* c = confettiSystem2.get()) c->play();
    if (hapticSoundSource::hapticEnabled()) {
        engine::Vibration::vibrate(60);
        engine::Log::info("VIBRATTTTIIIINNNGGGGG");
    }
}
