/*
 * Switches the game between the level browser and a running level, and publishes the settings at
 * boot. StartLevel closes any running level, instantiates the common template and hands the level
 * to its LevelPrefabManager; that level's end callback is EndLevel, which brings the browser back.
 * The file-level variables serve the static accessors, and awake fills them.
 */
#include "game/flow/MainGameManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/ads/AdController.h"
#include "game/analytics/AnalyticsAssistant.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"

namespace {

engine::Ref<MainGameManager> current;
std::shared_ptr<QuickSettings> published;
float bootTime = 0;
std::unique_ptr<Tessarin::HardData<bool>> rating;

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* g = object.get()) g->setActive(active);
}

}  // namespace

bool MainGameManager::keepLogOn = false;

MainGameManager* MainGameManager::instance() { return current.get(); }

// Falls back to default settings until awake has published some, or if it had none to publish, so
// callers get a valid reference.
const QuickSettings& MainGameManager::settings() {
    static const QuickSettings defaults;
    return published ? *published : defaults;
}

float MainGameManager::firstBootTime() { return bootTime; }

// Created on first use, so it also works before awake has run.
Tessarin::HardData<bool>& MainGameManager::ratingShown() {
    if (!rating) rating = std::make_unique<Tessarin::HardData<bool>>("RATING_ASKED", false);
    return *rating;
}

LevelPrefabManager* MainGameManager::runningLevelManager() const { return LevelPrefabManager::currentLevel(); }

void MainGameManager::awake() {
    engine::Screen::setTargetFrameRate(300);
    current = this;
    for (auto& g : levelObjects) setActive(g, false);
    published = settingsRef;
    bootTime = engine::Time::time();
    LevelPrefabManager::isItRestart = false;
    // Silences the log for the whole game, unless keepLogOn was set before this point.
    if (!keepLogOn) engine::Log::setEnabled(false);
    rating = std::make_unique<Tessarin::HardData<bool>>("RATING_ASKED", false);
}

void MainGameManager::start() {
    // Test mode swaps the single play button for the array of buttons; without a loader the normal
    // button is shown.
    const bool testMode = LevelLoader::instance() && LevelLoader::instance()->testMode;
    setActive(singularPlayButton, !testMode);
    setActive(multiplePlayArray, testMode);
    startRoutine(bannerRoutine());
}

void MainGameManager::onDestroy() {
    if (current.get() == this) current = nullptr;
}

// Looks once a frame until the ad SDK is ready, scene 1 is active and the consent step is done. It
// then asks for a banner, unless one is showing, and ends.
engine::Routine MainGameManager::bannerRoutine() {
    using Quenmark::Ad::AdController;
    while (true) {
        if (AdController::IsSDK_Ready() && world()->activeScene() == 1 && AdController::gdpr_done()) {
            if (!AdController::IsBanerAdShowing()) AdController::ShowBanner();
            co_return;
        }
        co_await engine::nextFrame();
    }
}

bool MainGameManager::StartLevel(int areaIndex, int levelIndex, const LevelDefinition& definition,
                                 const std::shared_ptr<engine::Template>& levelTemplate) {
    // A level still running is torn down, not left behind; its end callback is EndLevel.
    if (LevelPrefabManager* running = runningLevelManager()) running->UnLoad();
    const int number = LevelLoader::GetLevelCumulativeNumber(areaIndex, levelIndex);
    Quenmark::Analytics::AnalyticsAssistant::LevelStarted(number, definition.GetGamePlayType(),
                                                          definition.GetLayerCount());
    // Must follow the UnLoad above, whose end callback hides these same objects.
    for (auto& g : levelObjects) setActive(g, true);
    LevelLoader* loader = LevelLoader::instance();
    engine::GameObject* common = (loader && loader->commonPrefab) ? loader->commonPrefab->instantiate(*world(), nullptr) : nullptr;
    auto* level = common ? common->getComponent<LevelPrefabManager>() : nullptr;
    // Covers a missing loader, a missing common template and one without the component. EndLevel
    // then undoes the switch above, so the player is back in the browser.
    if (!level) {
        engine::Log::error("The common level template has no LevelPrefabManager");
        if (common) world()->destroy(common);
        EndLevel();
        return false;
    }
    common->transform()->setPosition(engine::Vec3(0.0f));
    common->transform()->setRotation(engine::Quat(1, 0, 0, 0));
    // The callback holds a Ref and tests it, so a level that outlives this manager ends without
    // calling into it.
    level->LoadAs(areaIndex, levelIndex, definition, levelTemplate,
                 [self = engine::Ref<MainGameManager>(this)] { if (self) self->EndLevel(); });
    setActive(loaderObjects, false);
    return true;
}

// Also serves as the way back from a failed start, so it relies on no running level.
void MainGameManager::EndLevel() {
    for (auto& g : levelObjects) setActive(g, false);
    setActive(loaderObjects, true);
    if (AutoAreaLoader* browser = areaLoader.get()) {
        // Points the browser at the furthest area reached before the refresh, so a newly opened
        // area is the one shown.
        browser->areaIndex = LevelLoader::Last_ai();
        browser->RefreshLoader();
    }
}
