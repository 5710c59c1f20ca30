#pragma once
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/sdk/SdkFixture.h"
#include "game/ads/ABManager.h"
#include "game/ads/AdController.h"
#include "game/ads/ConsentWindow.h"
#include "game/ads/GDPRController.h"
#include "game/ads/TimedAd.h"
#include "game/ads/TimedAdHooks.h"
#include "game/analytics/AnalyticsController.h"

// What the level flow would answer to the interstitial pacing.
struct FlowState : Quenmark::Ad::TimedAdHooks {
    int lastLevel = 10;
    bool restart = false;
    float bootTime = -1.0f;
    int suspended = 0, resets = 0;

    int GetLastLevelCumulativeNumber() const override { return lastLevel; }
    bool isItRestart() const override { return restart; }
    float firstBootTime() const override { return bootTime; }
    void suspendIdleHand() override { ++suspended; }
    void resetIdleHint() override { ++resets; }
};

// The splash scene's ad objects on a fresh device: the ad controller (with or without the consent
// window under it) and the analytics controller, over the SDK stand-ins.
class AdsFixture : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        config.initDelaySeconds = 0.5f;
        config.interstitialLatencySeconds = 0.25f;
        config.rewardedLatencySeconds = 0.25f;
        config.analyticsInitDelaySeconds = 0.25f;
        config.attributionInitDelaySeconds = 0.25f;
        resetGameState();
        Quenmark::Ad::TimedAdHooks::install(&flow);
    }
    void TearDown() override {
        Quenmark::Ad::TimedAdHooks::install(nullptr);
        SdkFixture::TearDown();
        resetGameState();
    }
    static void resetGameState() {
        Quenmark::Ad::ABManager::Reload();
        Quenmark::Ad::TimedAd::instance.reset();
    }

    // Starts the run: SDK stand-ins from `config`, the analytics controller, the ad controller.
    Quenmark::Ad::AdController* startGame(bool withConsentWindow = true, bool rewarded = false) {
        installSdks();
        world->createObject("Analytics")->addComponent<Quenmark::Analytics::AnalyticsController>();
        world->beginConstruction();
        engine::GameObject* holder = world->createObject("AdController");
        ads = holder->addComponent<Quenmark::Ad::AdController>();
        ads->useRewardedVideoAd = rewarded;
        if (withConsentWindow) ads->GDPR_Script = consent = Quenmark::Ad::ConsentWindow::build(holder->transform());
        else consent = nullptr;
        world->endConstruction();
        return ads;
    }
    // Ticks until the SDK has initialised and the formats in use have loaded.
    void untilReady() {
        ASSERT_TRUE(runUntil([] { return Quenmark::Ad::AdController::IsSDK_Ready(); }));
        ASSERT_TRUE(runUntil([&] {
            return mediation->isInterstitialReady(config.interstitialAdUnitId) &&
                   (!ads->useRewardedVideoAd || mediation->isRewardedAdReady(config.rewardedAdUnitId));
        }));
    }
    // The next run on the same device.
    void restartGame() {
        restartWorld();
        resetGameState();
    }

    FlowState flow;
    Quenmark::Ad::AdController* ads = nullptr;
    Quenmark::Ad::GDPRController* consent = nullptr;
};
