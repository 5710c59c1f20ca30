#pragma once
#include <string>

// The level flow's side of the calls the cake makes into it. The flow installs its own hooks when it
// starts; until then (and in tests) the defaults do nothing.
class LevelHooks {
public:
    virtual ~LevelHooks() = default;

    // GameProgressManager.OnAllComplete: the last phase has ended.
    virtual void OnAllComplete() {}
    // LevelPrefabManager.OnReset: restart the running level (the R debug key).
    virtual void OnReset() {}
    // The running level's resourcePath_dataFolder; empty when no level runs.
    virtual std::string dataFolder() const { return {}; }
    // MainGameManager.settings.showEjectLog.
    virtual bool showEjectLog() const { return false; }
    // AnalyticsAssistant.SpeedChanged: the player changed the turntable speed.
    virtual void SpeedChanged() {}

    // The installed hooks are not owned; null puts the defaults back.
    static void install(LevelHooks* hooks);
    static LevelHooks& get();
};
