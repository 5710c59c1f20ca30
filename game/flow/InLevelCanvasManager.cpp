/*
 * Drives the windows and buttons around a running level. LevelStart resets the view and ties the
 * buttons to the given level; later calls show failure or success, and OnMini swaps the success
 * window for the minimised part. The rating window has its own path: a request made during an
 * interstitial is picked up in update, and the open window holds the global time scale until it is
 * closed.
 */
#include "game/flow/InLevelCanvasManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/UrlOpener.h"
#include "engine/sdk/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdController.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/PopLine.h"
#include "game/flow/SuccessBoxController.h"

namespace {

void setActive(engine::GameObject* g, bool active) {
    if (g) g->setActive(active);
}

// Buttons are bound in code: drop what code bound before, then add the one listener.
void bind(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (auto* b = button.get()) {
        // Without this, a second LevelStart would add to the listeners of the first, and one press
        // would reach both the old and the new level.
        b->onClick.removeAllListeners();
        b->onClick.addListener(std::move(action));
    }
}

}  // namespace

// levelObj must not be null: it is read here without a check, unlike the widgets, which may each
// be unset.
void InLevelCanvasManager::LevelStart(LevelPrefabManager* levelObj) {
    levelObject = levelObj;
    CloseResults();
    if (auto* t = levelNameText.get()) t->text = LevelLoader::GetLevelName(levelObj->areaI(), levelObj->levelI());
    if (auto* title = levelTitleLine.get()) {
        const std::string& name = levelObj->levelDefinition().title;
        if (name.empty()) title->hide();
        else title->show(name);
    }
    engine::Ref<LevelPrefabManager> level(levelObj);
    bind(miniModNextButton, [level] { if (level) level->OnNext(); });
    bind(miniModMinimizeButton, [this] { OnMini(); });
    bind(restartButton, [level] { if (level) level->OnReset(); });
    bind(restartButtonExt, [level] { if (level) level->OnReset(); });
    bind(levelsButton, [level] { if (level) level->OnLevels(); });
    bind(levelsButtonExt, [level] { if (level) level->OnLevels(); });
    SetStars(0);
    const bool testMode = LevelLoader::instance() && LevelLoader::instance()->testMode;
    if (auto* b = levelsButtonExt.get()) setActive(b->gameObject(), testMode);
}

void InLevelCanvasManager::CloseResults() {
    setActive(failureObj.get(), false);
    if (auto* s = successController.get()) setActive(s->gameObject(), false);
    setActive(miniModInitialPart.get(), false);
    setActive(miniModLaterPart.get(), false);
}

void InLevelCanvasManager::SetStars(int n) {
    // Shows the first n markers and hides the rest: with three markers and n = 2, indices 0 and 1
    // are on and 2 is off.
    for (size_t i = 0; i < stars.size(); ++i) setActive(stars[i].get(), static_cast<int>(i) < n);
}

void InLevelCanvasManager::LoadFail() { setActive(failureObj.get(), true); }

void InLevelCanvasManager::LoadSucces(const std::string&, std::function<void()> onMiniAction) {
    // Kept until the player minimises the window, when OnMini runs it; an empty action is skipped
    // there.
    onMiniAction_ = std::move(onMiniAction);
    setActive(miniModLaterPart.get(), false);
    engine::Ref<LevelPrefabManager> level = levelObject;
    if (auto* s = successController.get()) s->Show([level] { if (level) level->OnNext(); });
}

void InLevelCanvasManager::OnMini() {
    if (auto* s = successController.get()) setActive(s->gameObject(), false);
    setActive(miniModInitialPart.get(), false);
    setActive(miniModLaterPart.get(), true);
    if (onMiniAction_) onMiniAction_();
}

void InLevelCanvasManager::LoadRatingWindow() {
    if (Quenmark::Ad::AdController::IsInterstitialShowing()) {
        ratingWaiting_ = true;
        return;
    }
    openRatingWindow();
}

bool InLevelCanvasManager::ratingWindowOpen() const {
    const engine::GameObject* window = ratingwindow.get();
    return window && window->activeSelf();
}

void InLevelCanvasManager::update() {
    if (ratingWaiting_ && !Quenmark::Ad::AdController::IsInterstitialShowing()) {
        ratingWaiting_ = false;
        openRatingWindow();
    }
}

// The time scale is global: if the canvas went while the rating window was open, it would stay at
// 0 without this close.
void InLevelCanvasManager::onDestroy() { closeRatingWindow(); }

void InLevelCanvasManager::openRatingWindow() {
    setActive(ratingwindow.get(), true);
    // The level that has just begun waits for the answer: its timer and turntable stand still.
    if (!holdingTime_) {
        holdingTime_ = true;
        // Read only when time is not yet held: a second open would save the 0 set below, and
        // closing would then leave the game standing still.
        heldTimeScale_ = engine::Time::timeScale();
        engine::Time::setTimeScale(0.0f);
    }
    bind(skipRating, [this] { closeRatingWindow(); });
    bind(giveRating, [this] {
        // The store page of this application: the same identifier the attribution SDK reports.
        const std::string& appId = engine::sdk::Platform::config().appId;
        engine::UrlOpener::open("market://details?id=" + appId + "&reviewId=0");
        closeRatingWindow();
    });
}

void InLevelCanvasManager::closeRatingWindow() {
    setActive(ratingwindow.get(), false);
    // Both buttons and onDestroy end here, so a repeated close must leave the scale alone, or it
    // could undo a change made since.
    if (holdingTime_) {
        holdingTime_ = false;
        engine::Time::setTimeScale(heldTimeScale_);
    }
}
