#include "game/ads/AdsFixture.h"
#include "game/ads/CrossPromoControl.h"
#include "engine/ui/ModalWindow.h"

using namespace engine;
using Quenmark::Ad::AdController;
using Quenmark::Ad::CrossPromoControl;

namespace {

// The splash scene (0) hands over to the game scene (1), which holds the promotion component.
class CrossPromoControlTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        world->registerScene(0, "Splash", [](World&) {});
        world->registerScene(1, "Game", [](World& w) { w.createObject("Promo")->addComponent<CrossPromoControl>(); });
        world->loadSceneNow(0);
    }
};

}  // namespace

TEST_F(CrossPromoControlTest, TheTileComesATenthOfASecondAfterTheConsentScreensAreDone) {
    config.consentRegion = "eu";
    startGame();
    world->loadSceneNow(1);
    ASSERT_TRUE(runUntil([&] { return consent->GDPRPanel->activeSelf(); }));
    runFor(2.0f);
    EXPECT_EQ(promotion->showRequests(), 0) << "not while the question is open";
    ASSERT_TRUE(consent->TopButton->press());
    tick();
    runFor(0.05f);
    EXPECT_EQ(promotion->showRequests(), 0);
    Log::Capture capture;
    runFor(0.1f);
    EXPECT_EQ(promotion->showRequests(), 1);
    EXPECT_TRUE(capture.contains("<color='magenta'>now we will call promo method</color>"));
    EXPECT_TRUE(AdController::IsBanerAdShowing());
}

TEST_F(CrossPromoControlTest, WithoutAReadySdkItKeepsCheckingAndNeverShows) {
    config.initDelaySeconds = 1e6f;
    config.consentRegion = "other";
    startGame(false);
    world->loadSceneNow(1);
    runFor(3.0f);
    EXPECT_EQ(promotion->showRequests(), 0);
    EXPECT_EQ(world->find("Promo")->getComponent<CrossPromoControl>()->runningRoutineCount(), 1);
}

TEST_F(CrossPromoControlTest, TheBannerIsAskedForOnceWhenTheBannerRoutineAsksToo) {
    config.consentRegion = "other";
    startGame(false);
    world->loadSceneNow(1);
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    AdController::ShowBanner();  // the game manager's banner routine
    runFor(0.5f);
    EXPECT_EQ(promotion->showRequests(), 1);
    EXPECT_EQ(mediation->bannerShowRequests(), 1);
}

// The tile never comes up over a level being played or over an open window: it waits for the selection
// screen, and a level started during its short pause still keeps it away.
TEST_F(CrossPromoControlTest, TheTileWaitsUntilNoLevelIsPlayedAndNoWindowIsOpen) {
    bool playing = true;
    world->registerScene(1, "Game", [&playing](World& w) {
        w.createObject("Promo")->addComponent<CrossPromoControl>()->levelInPlay = [&playing] { return playing; };
        w.createObject("Window")->addComponent<ModalWindow>()->gameObject()->setActive(false);
    });
    config.consentRegion = "other";
    startGame(false);
    world->loadSceneNow(1);
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready() && AdController::gdpr_done(); }));
    runFor(1.0f);
    EXPECT_EQ(promotion->showRequests(), 0) << "not over the cake";

    GameObject* window = world->findIncludingInactive("Window");
    window->setActive(true);
    playing = false;
    runFor(1.0f);
    EXPECT_EQ(promotion->showRequests(), 0) << "not over an open window";

    window->setActive(false);
    tick();
    playing = true;  // a level starts within the tenth of a second
    runFor(0.5f);
    EXPECT_EQ(promotion->showRequests(), 0);
    playing = false;
    runFor(0.5f);
    EXPECT_EQ(promotion->showRequests(), 1) << "back on the selection screen";
    EXPECT_TRUE(AdController::IsBanerAdShowing());
    playing = true;  // a level started with the tile up, without a touch
    tick();
    EXPECT_FALSE(promotion->isShowing());
    EXPECT_EQ(world->find("Promo")->getComponent<CrossPromoControl>()->runningRoutineCount(), 0);
}
