/*
 * Runs a two-page result window. Show opens page one, fills in the times and starts the count-up
 * routine; Step swaps to page two and schedules the star animations; Next closes the window and
 * calls the callback given to Show. The match, time and star figures come from PhaseManager, the
 * world average from the current level.
 */
#include "game/flow/SuccessBoxController.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/foundation/Centralizer.h"

namespace {

void showAll(const std::vector<engine::Ref<engine::GameObject>>& group, bool visible) {
    for (const auto& g : group)
        if (g) g->setActive(visible);
}

// Whole percent, truncated, computed in single precision as the window always did (0.53 shows 52).
int percent(float f) { return static_cast<int>(f * 100.0f); }

}  // namespace

std::string SuccessBoxController::matchText(float fraction) { return fmt::format("Match: {0}%", percent(fraction)); }

std::string SuccessBoxController::finalMatchText(float fraction) {
    return fmt::format("<size=45>Match</size>\n<color=#961672>{0}%</color>", percent(fraction));
}

void SuccessBoxController::awake() {
    if (auto* b = nextWindowButton.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener([this] { Step(); });
    }
    if (auto* b = nextLevelButton.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener([this] { Next(); });
    }
}

// Hides both pages whenever the window is disabled, so neither is left switched on for the next
// opening.
void SuccessBoxController::onDisable() {
    showAll(group1, false);
    showAll(group2, false);
}

void SuccessBoxController::Show(std::function<void()> onNextLevel) {
    gameObject()->setActive(true);
    onNextLevel_ = std::move(onNextLevel);
    showAll(group1, true);
    showAll(group2, false);
    const float f = PhaseManager::GetStarProgress();
    // An earlier count-up still running would write to the same bar and text as the new one.
    stopAllRoutines();
    startRoutine(countUp(f));
    if (auto* t = finalMathText.get()) t->text = finalMatchText(f);
    const int seconds = PhaseManager::instance ? PhaseManager::instance->GetAllPhaseTotalTime() : 0;
    if (auto* t = yourTimeText.get()) t->text = fmt::format("<size=42>Time</size>\n<color=#961672>{0} sec</color>", seconds);
    const LevelPrefabManager* level = LevelPrefabManager::currentLevel();
    const std::string world = level ? level->levelDefinition().worldAvgTimeText : std::string();
    if (auto* t = wolrdTimeText.get()) t->text = fmt::format("<size=42>World Avg</size>\n<color=#961672>{0} sec</color>", world);
}

engine::Routine SuccessBoxController::countUp(float f) {
    if (auto* img = progressImage.get()) img->fillAmount = 0;
    if (auto* t = progressText.get()) t->text = "Match: 0%";
    co_await engine::seconds(0.5f);
    const float s = engine::Time::time();
    const float T = 2.0f;
    // The fill grows linearly over T seconds: with f = 0.8, one second in, c is 0.5 and the text
    // reads "Match: 40%".
    while (engine::Time::time() < s + T) {
        const float c = std::clamp((engine::Time::time() - s) / T, 0.0f, 1.0f);
        if (auto* img = progressImage.get()) img->fillAmount = c * f;
        if (auto* t = progressText.get()) t->text = matchText(c * f);
        co_await engine::nextFrame();
    }
    // The loop can end before c reaches 1, so the exact final values are set here.
    if (auto* img = progressImage.get()) img->fillAmount = f;
    if (auto* t = progressText.get()) t->text = matchText(f);
}

void SuccessBoxController::Step() {
    showAll(group1, false);
    showAll(group2, true);
    // Capped by the markers available, so the indexing below stays in range.
    const int count = std::min(PhaseManager::GetProgressStarCount(), static_cast<int>(stars.size()));
    for (int i = 0; i < count; ++i) {
        if (auto* a = stars[static_cast<size_t>(i)].get()) {
            // A "go" left pending from an earlier showing is dropped, so it cannot fire straight
            // after the reset.
            a->resetTrigger("go");
            a->setTrigger("reset");
        }
    }
    for (int i = 0; i < count; ++i) {
        engine::Ref<engine::Animator> marker = stars[static_cast<size_t>(i)];
        // Staggers the stars at 0.1, 0.6 and 1.1 seconds of game time and so on. The action is
        // dropped if this component is destroyed first, but not if it is merely disabled.
        Tessarin::Centralizer::Add_DelayedMonoAct(this, [marker] {
            if (auto* a = marker.get()) a->setTrigger("go");
        }, static_cast<float>(i) * 0.5f + 0.1f, false);
    }
}

void SuccessBoxController::Next() {
    gameObject()->setActive(false);
    if (onNextLevel_) {
        // Calls a copy, because the callback may call Show, which replaces onNextLevel_ while it
        // would still be running.
        const auto next = onNextLevel_;
        next();
    }
}

bool SuccessBoxController::call(std::string_view method) {
    if (method == "Step") Step();
    else if (method == "Next") Next();
    else return false;
    return true;
}
