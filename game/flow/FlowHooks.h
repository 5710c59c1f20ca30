#pragma once
#include "game/cake/LevelHooks.h"

// Connects the cake's calls into the level flow (completion, restart, data folder, debug switches).
class FlowHooks final : public LevelHooks {
public:
    void OnAllComplete() override;
    void OnReset() override;
    std::string dataFolder() const override;
    bool showEjectLog() const override;
    void SpeedChanged() override;

    static void installOnce();
};
