/*
 * Passes calls from the two hook interfaces on to the level flow. The managers are looked up
 * afresh on each call instead of being stored, so a call made while one is absent does nothing or
 * returns a fallback: an empty string, 0 or -1.
 */
#include "game/flow/FlowHooks.h"

#include "game/analytics/AnalyticsAssistant.h"
#include "game/flow/GameProgressManager.h"
#include "game/flow/IdleChecker.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/MainGameManager.h"

void FlowHooks::OnAllComplete() {
    if (GameProgressManager* progress = GameProgressManager::instance()) progress->OnAllComplete();
}

void FlowHooks::OnReset() {
    if (LevelPrefabManager* level = LevelPrefabManager::currentLevel()) level->OnReset();
}

std::string FlowHooks::dataFolder() const {
    const LevelPrefabManager* level = LevelPrefabManager::currentLevel();
    return level ? level->levelDefinition().resourcePath_dataFolder : std::string();
}

bool FlowHooks::showEjectLog() const { return MainGameManager::settings().showEjectLog; }

void FlowHooks::SpeedChanged() { Quenmark::Analytics::AnalyticsAssistant::SpeedChanged(); }

int FlowHooks::GetLastLevelCumulativeNumber() const {
    const LevelLoader* loader = LevelLoader::instance();
    return loader ? loader->GetLastLevelCumulativeNumber() : 0;
}

bool FlowHooks::isItRestart() const { return LevelPrefabManager::isItRestart; }

float FlowHooks::firstBootTime() const { return MainGameManager::instance() ? MainGameManager::firstBootTime() : -1.0f; }

// The periodic hand stays off until resetIdleHint() runs, because resetEverything() is what turns
// it on again.
void FlowHooks::suspendIdleHand() {
    if (IdleChecker* idle = IdleChecker::instance()) idle->allowPeriodicHand = false;
}

void FlowHooks::resetIdleHint() {
    if (IdleChecker* idle = IdleChecker::instance()) idle->resetEverything();
}

// One static object serves both interfaces. It lives until the program exits, so the installed
// pointers stay valid, and a repeated call installs the same object.
void FlowHooks::installOnce() {
    static FlowHooks hooks;
    LevelHooks::install(&hooks);
    Quenmark::Ad::TimedAdHooks::install(&hooks);
}
