// The splash hold before the game scene, and the banner request of the game scene, over the SDK stand-ins.
#include "engine/sdk/SdkFixture.h"

#include "engine/core/GameObject.h"
#include "game/ads/AdController.h"
#include "game/ads/ConsentWindow.h"
#include "game/ads/GDPRController.h"
#include "game/flow/GameStartControl.h"
#include "game/flow/MainGameManager.h"

namespace {

using Quenmark::Ad::AdController;

class SplashTest : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        config.consentRegion = "other";
    }
    void TearDown() override {
        SdkFixture::TearDown();
        engine::Log::setEnabled(true);
    }
    // The two scenes: the splash with the ad controller and the hold, the game scene with a marker.
    void registerScenes() {
        world->registerScene(0, "Splash", [](engine::World& w) {
            w.createObject("AdController")->addComponent<AdController>();
            w.createObject("GameStart")->addComponent<GameStartControl>();
        });
        world->registerScene(1, "Game", [](engine::World& w) { w.createObject("GameScene"); });
    }
    // Game time at which the game scene is up, or -1 within 10 s.
    float gameSceneTime() {
        installSdks();
        registerScenes();
        world->loadSceneNow(0);
        while (world->activeScene() != 1) {
            if (engine::Time::time() > 10.0f) return -1.0f;
            tick();
        }
        return engine::Time::time();
    }
};

TEST_F(SplashTest, HoldsAtLeastThreeSecondsAndAtMostTheWaitPlusATenth) {
    struct Case {
        float sdkReadyAfter;
        float gameSceneAt;
    };
    for (const Case& c : {Case{0.0f, 3.0f}, Case{1.0f, 3.0f}, Case{4.0f, 4.1f}, Case{100.0f, 5.1f}}) {
        SCOPED_TRACE(c.sdkReadyAfter);
        restartWorld();
        config.initDelaySeconds = c.sdkReadyAfter;
        EXPECT_NEAR(gameSceneTime(), c.gameSceneAt, 3 * kFrame);
        EXPECT_NE(world->find("GameScene"), nullptr);
        EXPECT_NE(world->find("AdController"), nullptr);  // kept across the scene change
        ASSERT_NE(GameStartControl::instance(), nullptr);
        EXPECT_EQ(GameStartControl::instance()->runningRoutineCount(), 0);
    }
}

TEST_F(SplashTest, ASecondHoldRemovesItself) {
    config.initDelaySeconds = 0.0f;
    installSdks();
    world->beginConstruction();
    world->createObject("AdController")->addComponent<AdController>();
    auto* first = world->createObject("GameStart")->addComponent<GameStartControl>();
    world->createObject("GameStart2")->addComponent<GameStartControl>();
    world->endConstruction();
    tick();
    EXPECT_EQ(GameStartControl::instance(), first);
    EXPECT_EQ(world->findObjectsOfType<GameStartControl>().size(), 1u);
}

TEST_F(SplashTest, BannerWaitsForTheConsentAnswerAndIsAskedForOnce) {
    config.consentRegion = "eu";
    config.initDelaySeconds = 0.2f;
    installSdks();
    world->registerScene(1, "Game", [](engine::World& w) {
        engine::GameObject* holder = w.createObject("AdController");
        auto* ads = holder->addComponent<AdController>();
        ads->GDPR_Script = Quenmark::Ad::ConsentWindow::build(holder->transform());
        w.createObject("MainGameManager")->addComponent<MainGameManager>();
    });
    world->loadSceneNow(1);
    runFor(2.0f);
    ASSERT_TRUE(AdController::IsSDK_Ready());
    EXPECT_FALSE(AdController::gdpr_done());
    EXPECT_FALSE(AdController::IsBanerAdShowing());

    AdController::CompleteConsentTask(true);
    tick(2);
    EXPECT_TRUE(AdController::IsBanerAdShowing());
    // Once per game-scene start: a banner hidden later is not asked for again.
    AdController::HideBanner();
    runFor(1.0f);
    EXPECT_FALSE(AdController::IsBanerAdShowing());
}

}  // namespace
