#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/sdk/SdkFixture.h"

using namespace engine;
using namespace engine::sdk;

namespace {

// Every event of the stand-in, in the order raised, with the frame it came in.
struct EventLog {
    std::vector<std::string> events;
    // Runs parallel to events: frames[i] is the frame of events[i], which holds because note()
    // appends to both.
    std::vector<int> frames;

    void note(std::string e) {
        events.push_back(std::move(e));
        frames.push_back(Time::frameCount());
    }
    void listen(AdMediation& sdk) {
        // The handlers capture this, so the log must stay at its address and outlive the
        // subscriptions.
        sdk.onInitialized.subscribe([this](const SdkConfiguration& c) {
            note("initialised:" + std::to_string(static_cast<int>(c.consentDialogState)));
        });
        sdk.onInterstitialLoaded.subscribe([this](const std::string&) { note("loaded"); });
        sdk.onInterstitialLoadFailed.subscribe([this](const std::string&, int e) { note("loadFailed:" + std::to_string(e)); });
        sdk.onInterstitialDisplayed.subscribe([this](const std::string&) { note("displayed"); });
        sdk.onInterstitialDisplayFailed.subscribe([this](const std::string&, int e) { note("displayFailed:" + std::to_string(e)); });
        sdk.onInterstitialHidden.subscribe([this](const std::string&) { note("hidden"); });
        // Rewarded ads use the same labels as interstitials, so the log does not tell the two
        // apart. No display event of a rewarded ad is recorded, which is why the expected rewarded
        // lists start with the reward or the close.
        sdk.onRewardedAdLoaded.subscribe([this](const std::string&) { note("loaded"); });
        sdk.onRewardedAdLoadFailed.subscribe([this](const std::string&, int e) { note("loadFailed:" + std::to_string(e)); });
        sdk.onRewardedAdDisplayFailed.subscribe([this](const std::string&, int e) { note("displayFailed:" + std::to_string(e)); });
        sdk.onRewardedAdHidden.subscribe([this](const std::string&) { note("hidden"); });
        sdk.onRewardedAdReceivedReward.subscribe([this](const std::string&, const AdReward&) { note("reward"); });
    }
};

class HouseAdMediationTest : public SdkFixture {
protected:
    HouseAdMediation& start() {
        config.initDelaySeconds = 0.5f;
        config.interstitialLatencySeconds = 0.25f;
        config.rewardedLatencySeconds = 0.25f;
        HouseAdMediation& sdk = installSdks();
        sdk.setSdkKey(config.sdkKey);
        sdk.initialize();
        EXPECT_TRUE(runUntil([&] { return sdk.isInitialized(); }));
        // One more frame passes before the log listens, so what is raised around initialisation
        // does not show up in the tests' lists.
        tick();
        // Assigning clears the contents but keeps the same object, so handlers that already point
        // to it still work.
        log = {};
        log.listen(sdk);
        return sdk;
    }
    // Loads a unit and shows it; returns the events from the show on, until the ad has closed.
    std::vector<std::string> showAndClose(bool rewarded) {
        // Needs an earlier start(), which sets mediation; before that the pointer is null.
        HouseAdMediation& sdk = *mediation;
        const std::string unit = rewarded ? config.rewardedAdUnitId : config.interstitialAdUnitId;
        rewarded ? sdk.loadRewardedAd(unit) : sdk.loadInterstitial(unit);
        EXPECT_TRUE(runUntil([&] { return rewarded ? sdk.isRewardedAdReady(unit) : sdk.isInterstitialReady(unit); }));
        // Gives the load event a frame to arrive, so that clearing the log next leaves just what
        // the show causes.
        tick();
        log = {};
        rewarded ? sdk.showRewardedAd(unit) : sdk.showInterstitial(unit);
        EXPECT_TRUE(log.events.empty()) << "nothing is raised inside the show call";
        // With no player the ad closes by itself after kCloseAfterSeconds. The extra half second
        // leaves room for events that come after the close, such as a late reward.
        runFor(HouseAdMediation::kCloseAfterSeconds + 0.5f);
        EXPECT_FALSE(sdk.adOnScreen());
        return log.events;
    }

    EventLog log;
};

}  // namespace

TEST_F(HouseAdMediationTest, InitialisesOnceAfterTheDelayWithTheConsentStateOfTheSetting) {
    // The numbers are the values of ConsentDialogState as note() prints them, so "eu" is expected
    // as "initialised:1".
    const std::pair<const char*, int> regions[] = {{"eu", 1}, {"other", 2}, {"unknown", 0}};
    for (const auto& [region, state] : regions) {
        config.consentRegion = region;
        config.initDelaySeconds = 1.5f;
        HouseAdMediation& sdk = installSdks();
        EventLog events;
        events.listen(sdk);
        sdk.initialize();
        // 1.4 s lies just before the delay of 1.5 s, and the next 0.2 s bring the clock to about
        // 1.6 s, just past it.
        runFor(1.4f);
        EXPECT_FALSE(sdk.isInitialized()) << region;
        runFor(0.2f);
        sdk.initialize();
        runFor(1.0f);
        EXPECT_EQ(events.events, std::vector<std::string>{"initialised:" + std::to_string(state)}) << region;
        restartWorld();
    }
}

TEST_F(HouseAdMediationTest, LoadsAfterTheLatencyWithTheConfiguredFillAndFailureRates) {
    struct Case {
        float fill, failure;
        const char* expected;
    };
    // With rates of 0 and 1 the outcome does not depend on chance. The last case sets both to 1
    // and shows that a failure takes precedence over a fill.
    const Case cases[] = {{1, 0, "loaded"}, {0, 0, "loadFailed:204"}, {1, 1, "loadFailed:-1009"}};
    for (const Case& c : cases) {
        config.interstitialFillRate = c.fill;
        config.interstitialFailureRate = c.failure;
        HouseAdMediation& sdk = start();
        sdk.loadInterstitial(config.interstitialAdUnitId);
        // start() set a latency of 0.25 s: after 0.2 s nothing may have happened, after 0.3 s the
        // result must be there.
        runFor(0.2f);
        EXPECT_TRUE(log.events.empty());
        EXPECT_FALSE(sdk.isInterstitialReady(config.interstitialAdUnitId));
        runFor(0.1f);
        EXPECT_EQ(log.events, std::vector<std::string>{c.expected}) << c.expected;
        EXPECT_EQ(sdk.isInterstitialReady(config.interstitialAdUnitId), c.fill == 1 && c.failure == 0);
        restartWorld();
    }
}

TEST_F(HouseAdMediationTest, InterstitialEventsComeInTheOrdersNetworksUse) {
    struct Case {
        const char* name;
        // Points into the fixture's config, or is null for the case that keeps the default rates.
        float* rate;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"usual", nullptr, {"displayed", "hidden"}},
        {"close reported first", &config.interstitialLateDisplayRate, {"hidden", "displayed"}},
        {"display never reported", &config.interstitialNoDisplayRate, {"hidden"}},
        {"display failure", &config.interstitialDisplayFailureRate, {"displayFailed:-23"}},
    };
    for (const Case& c : cases) {
        // Resets the rate that the previous case raised. The config is assigned in place, so the
        // pointers in cases stay valid.
        config = {};
        if (c.rate) *c.rate = 1.0f;
        start();
        EXPECT_EQ(showAndClose(false), c.expected) << c.name;
        // Holds for the display failure too: the show uses up the fill even when nothing appeared.
        EXPECT_FALSE(mediation->isInterstitialReady(config.interstitialAdUnitId)) << "a fill is shown only once";
        restartWorld();
    }
}

TEST_F(HouseAdMediationTest, RewardedEventsComeInTheOrdersNetworksUse) {
    struct Case {
        const char* name;
        float* rate;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"usual", nullptr, {"reward", "hidden"}},
        {"reward after the close", &config.rewardedLateRewardRate, {"hidden", "reward"}},
        {"closed early", &config.rewardedNoRewardRate, {"hidden"}},
        {"display failure", &config.rewardedDisplayFailureRate, {"displayFailed:-23"}},
    };
    for (const Case& c : cases) {
        config = {};
        // As with interstitials, one rate at 1 selects one order of events, and the reset above
        // clears the rate of the case before.
        if (c.rate) *c.rate = 1.0f;
        start();
        EXPECT_EQ(showAndClose(true), c.expected) << c.name;
        restartWorld();
    }
}

TEST_F(HouseAdMediationTest, ShowingWithoutAFillFailsToDisplay) {
    HouseAdMediation& sdk = start();
    // Nothing was loaded. The failure arrives with the next frame and carries -24, unlike the -23
    // of a configured display failure.
    sdk.showInterstitial(config.interstitialAdUnitId);
    tick();
    EXPECT_EQ(log.events, std::vector<std::string>{"displayFailed:-24"});
    EXPECT_FALSE(sdk.adOnScreen());
}

TEST_F(HouseAdMediationTest, WithAPlayerTheCardWaitsForTheCloseButton) {
    // This switch is global and not part of config. SetUp turns it off again, so an ASSERT that
    // leaves this test early does not affect the next test on the fixture.
    Platform::setInteractive(true);
    HouseAdMediation& sdk = start();
    sdk.loadInterstitial(config.interstitialAdUnitId);
    ASSERT_TRUE(runUntil([&] { return sdk.isInterstitialReady(config.interstitialAdUnitId); }));
    sdk.showInterstitial(config.interstitialAdUnitId);
    tick();
    GameObject* card = world->findIncludingInactive("HouseAdCanvas");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->activeSelf());
    EXPECT_EQ(world->find(HouseAdScreens::kCloseButtonName), nullptr) << "no close button during the countdown";
    // closeAd() refuses during the countdown and reports that with false.
    EXPECT_FALSE(sdk.closeAd());

    // Two seconds beyond the point where an ad without a player would have closed by itself.
    runFor(HouseAdMediation::kCloseAfterSeconds + 2.0f);
    EXPECT_TRUE(sdk.adOnScreen()) << "a player closes it, not the clock";
    GameObject* close = world->find(HouseAdScreens::kCloseButtonName);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->getComponent<Button>()->press());
    tick();
    EXPECT_FALSE(sdk.adOnScreen());
    // The card is switched off rather than destroyed, so the pointer found before the close can
    // still be used.
    EXPECT_FALSE(card->activeSelf());
    // "loaded" is in the list because the log was not cleared between the load and the show.
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "displayed", "hidden"}));
    Platform::setInteractive(false);
}

TEST_F(HouseAdMediationTest, RemoteVariablesComeWithTheInitialisation) {
    // Replaces the whole map, defaults included, so "ad_frequency" is missing below and the
    // caller's fallback comes back.
    config.remoteVariables = {{"first_ad", "4"}};
    config.initDelaySeconds = 0.5f;
    HouseAdMediation& sdk = installSdks();
    sdk.initialize();
    // Before initialisation even a configured variable yields the fallback.
    EXPECT_EQ(sdk.getRemoteVariable("first_ad", ""), "");
    ASSERT_TRUE(runUntil([&] { return sdk.isInitialized(); }));
    EXPECT_EQ(sdk.getRemoteVariable("first_ad", ""), "4");
    EXPECT_EQ(sdk.getRemoteVariable("ad_frequency", ""), "");
    EXPECT_EQ(sdk.getRemoteVariable("ad_frequency", "x"), "x");
}

TEST_F(HouseAdMediationTest, TheBannerIsAStripAtItsPositionInItsColour) {
    struct Case {
        BannerPosition position;
        Vec2 anchorMin, anchorMax;
        Vec2 size;
    };
    // In a corner both anchors are the same point, so the size is the full 320 by 50. The centred
    // positions stretch the anchors from 0 to 1 across the width, so a width of 0 there means as
    // wide as the parent.
    const Case cases[] = {
        {BannerPosition::TopLeft, {0, 1}, {0, 1}, {320, 50}},
        {BannerPosition::TopCenter, {0, 1}, {1, 1}, {0, 50}},
        {BannerPosition::Centered, {0, 0.5f}, {1, 0.5f}, {0, 50}},
        {BannerPosition::BottomRight, {1, 0}, {1, 0}, {320, 50}},
    };
    for (const Case& c : cases) {
        HouseAdMediation& sdk = start();
        sdk.createBanner(config.bannerAdUnitId, c.position);
        sdk.setBannerBackgroundColor(config.bannerAdUnitId, Color(0.5f, 0.25f, 1.0f, 1.0f));
        // Creating and colouring the banner builds no canvas yet; the colour set before the show
        // must still reach the strip.
        EXPECT_EQ(world->findIncludingInactive("HouseBannerCanvas"), nullptr) << "hidden until shown";
        sdk.showBanner(config.bannerAdUnitId);
        GameObject* strip = world->find("Banner");
        ASSERT_NE(strip, nullptr);
        auto* rect = strip->getComponent<RectTransform>();
        EXPECT_EQ(rect->anchorMin, c.anchorMin);
        EXPECT_EQ(rect->anchorMax, c.anchorMax);
        EXPECT_EQ(rect->sizeDelta, c.size);
        EXPECT_EQ(strip->getComponent<Image>()->color, Color(0.5f, 0.25f, 1.0f, 1.0f));
        sdk.hideBanner(config.bannerAdUnitId);
        EXPECT_EQ(world->find("Banner"), nullptr);
        EXPECT_EQ(sdk.bannerShowRequests(), 1);
        EXPECT_EQ(sdk.bannerHideRequests(), 1);
        restartWorld();
    }
}

TEST_F(HouseAdMediationTest, TheCrossPromotionTileSitsAtItsPercentagesTurned) {
    installSdks();
    CrossPromotion::shared().initialize();
    // Left 10, top 40, width 45, height 45, turn -15. Anchors count from the bottom: left is 0.10
    // and right 0.10 + 0.45 = 0.55, the upper edge is 1 - 0.40 = 0.60 and the lower 0.60 - 0.45 =
    // 0.15.
    CrossPromotion::shared().showMRec(10, 40, 45, 45, -15);
    ASSERT_NE(promotion->tile(), nullptr);
    RectTransform* tile = promotion->tile();
    EXPECT_NEAR(tile->anchorMin.x, 0.10f, 1e-6f);
    EXPECT_NEAR(tile->anchorMax.x, 0.55f, 1e-6f);
    EXPECT_NEAR(tile->anchorMax.y, 0.60f, 1e-6f) << "40 % from the top";
    EXPECT_NEAR(tile->anchorMin.y, 0.15f, 1e-6f);
    // An angle of -15 may be read back as 345; remainder maps both to -15.
    EXPECT_NEAR(std::remainder(tile->transform()->localEulerAngles().z, 360.0f), -15.0f, 1e-3f);
    EXPECT_TRUE(promotion->isShowing());
    CrossPromotion::shared().hideMRec();
    EXPECT_FALSE(promotion->isShowing());
    EXPECT_EQ(world->find(HouseCrossPromotion::kTileName), nullptr);
}
