#include "game/flow/FlowHooks.h"

#include "game/analytics/AnalyticsAssistant.h"
#include "game/flow/GameProgressManager.h"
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

void FlowHooks::installOnce() {
    static FlowHooks hooks;
    LevelHooks::install(&hooks);
}
