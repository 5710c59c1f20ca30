#pragma once
#include "game/ads/TimedAdHooks.h"
#include "game/cake/LevelHooks.h"

// Connects the cake's and the interstitial pacing's calls into the level flow.
class FlowHooks final : public LevelHooks, public Quenmark::Ad::TimedAdHooks {
public:
    int GetLastLevelCumulativeNumber() const override;
    bool isItRestart() const override;
    float firstBootTime() const override;
    void suspendIdleHand() override;
    void resetIdleHint() override;

    void OnAllComplete() override;
    void OnReset() override;
    std::string dataFolder() const override;
    bool showEjectLog() const override;
    void SpeedChanged() override;

    static void installOnce();
};
