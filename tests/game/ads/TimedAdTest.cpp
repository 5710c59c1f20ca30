/*
 * Drives TimedAd::AdIteration, which decides on each offer whether an interstitial may appear,
 * through a started game with a simulated mediation. A test fixes the remote values, starts the
 * game, sets the player's level in flow and then makes offers. The first-ad level and the seconds
 * between ads both have to be passed, and a restart or the boot frame also refuses. The outcome is
 * read from the callback's answer, the ad on screen, the stored show count and lastTime.
 */
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/ads/AdsFixture.h"

using namespace engine;
using Quenmark::Ad::ABManager;
using Quenmark::Ad::ABtype;
using Quenmark::Ad::AdController;
using Quenmark::Ad::TimedAd;

namespace {

// Whole quarter seconds, so that game times compare exactly.
class TimedAdTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        config.consentRegion = "other";
        // A quarter is a power of two, so adding up these frames brings no rounding error and a
        // time such as 130.0f can be tested with EXPECT_EQ.
        frameDt = 0.25f;
    }
    // Both values are strings, as remote variables arrive, and go into the config before startGame
    // so that the run begins with them.
    void readyWith(const char* firstAd, const char* frequency) {
        config.remoteVariables = {{"first_ad", firstAd}, {"ad_frequency", frequency}};
        startGame(false);
        untilReady();
    }
    // Offers an interstitial; the answer once the ad (if any) is over, and whether one was shown.
    struct Offer {
        // Stays empty until the callback runs, which tells "no answer" apart from a refusal.
        std::optional<bool> answer;
        bool shown = false;
    };
    Offer offer() {
        Offer result;
        TimedAd::AdIteration([&result](bool ok) { result.answer = ok; });
        // Read before another frame runs, because the ad is gone again by the end of the five
        // seconds below. Those seconds also move the game clock, which counts toward the interval
        // of the next offer.
        result.shown = mediation->adOnScreen();
        runFor(5.0f);
        return result;
    }
    int showCount() const { return PreferenceStore::shared().getInt("INTERSTITIAL_AD_SHOW_COUNT"); }
};

}  // namespace

// The level must be strictly greater than first_ad: with 3, level 3 is refused and level 4 gets
// the ad. A frequency of 0 keeps the interval out of the way. The counts of 1 belong to the shown
// ad alone, so the refused offer neither suspends nor resets the flow.
TEST_F(TimedAdTest, AdsBeginOncePastTheFirstAdLevel) {
    readyWith("3", "0");
    flow.lastLevel = 3;
    EXPECT_FALSE(offer().shown);
    flow.lastLevel = 4;
    const Offer due = offer();
    EXPECT_TRUE(due.shown);
    EXPECT_EQ(due.answer, true);
    EXPECT_EQ(flow.suspended, 1);
    EXPECT_EQ(flow.resets, 1);
}

TEST_F(TimedAdTest, TheIntervalMustHaveStrictlyPassed) {
    readyWith("0", "30");
    runFor(100.0f - Time::time());
    // With the last ad at 100 and the clock at 130, exactly 30 seconds have passed, which is not
    // more than 30. The extra tick of 0.1 below tips it over.
    TimedAd::instance->lastTime = 100.0f;
    runFor(30.0f);
    ASSERT_EQ(Time::time(), 130.0f);
    std::optional<bool> answer;
    TimedAd::AdIteration([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false);
    EXPECT_FALSE(mediation->adOnScreen());
    world->tick(0.1f);
    // An empty callback is accepted, and the ad is shown all the same.
    TimedAd::AdIteration({});
    EXPECT_TRUE(mediation->adOnScreen());
    EXPECT_FLOAT_EQ(TimedAd::instance->lastTime, Time::time());
}

TEST_F(TimedAdTest, NoAdDuringARestartOrInTheGameManagersFirstFrame) {
    readyWith("0", "0");
    flow.restart = true;
    EXPECT_EQ(offer().answer, false);
    flow.restart = false;
    // An offer made at the very time stored in bootTime counts as the first frame and is refused.
    flow.bootTime = Time::time();
    EXPECT_EQ(offer().answer, false) << "bootTime is now only in the first frame of the offer";
    EXPECT_FALSE(mediation->adOnScreen());
    EXPECT_EQ(showCount(), 0) << "declined offers are not counted";
}

TEST_F(TimedAdTest, WithNothingLoadedTheOfferIsCountedAndTheIntervalStartsAgain) {
    config.interstitialFillRate = 0.0f;
    config.remoteVariables = {{"first_ad", "0"}, {"ad_frequency", "10"}};
    startGame(false);
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    // Twenty seconds clear the interval of 10, so the refusal below comes from having no ad
    // loaded.
    runFor(20.0f);
    std::optional<bool> answer;
    TimedAd::AdIteration([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false) << "answered at once";
    EXPECT_EQ(showCount(), 1);
    // The failed request restarts the clock as a shown ad would, so the offer five seconds later
    // falls within the interval of 10 and is turned down before it is counted.
    EXPECT_FLOAT_EQ(TimedAd::instance->lastTime, Time::time());
    runFor(5.0f);
    answer.reset();
    TimedAd::AdIteration([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false);
    EXPECT_EQ(showCount(), 1) << "within the interval: not requested, not counted";
}

TEST_F(TimedAdTest, AnOfferBeforeTheSdkIsReadyFixesBothValuesAtZero) {
    config.remoteVariables = {{"first_ad", "5"}, {"ad_frequency", "60"}};
    Log::Capture capture;
    startGame(false);
    tick();
    std::optional<bool> answer;
    // This offer reads both values while no remote ones have arrived, so they settle at 0. The 5
    // and 60 in the config no longer replace them once the SDK is ready.
    TimedAd::AdIteration([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false);
    EXPECT_TRUE(capture.contains("AB value was set to default for key <first_ad>"));
    EXPECT_TRUE(capture.contains("AB value was set to default for key <ad_frequency>"));
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_EQ(ABManager::GetValue(ABtype::First_Ad), 0);
    EXPECT_EQ(ABManager::GetValue(ABtype::Ad_Frequency), 0);
    runFor(1.0f);
    const auto rows = readAnalyticsRows(folder.path(), "social_events");
    ASSERT_EQ(rowNames(rows), (std::vector<std::string>{"first_ad", "ad_frequency"}));
    EXPECT_EQ(rows[0].parameters["fb_level"], "0");
}

TEST_F(TimedAdTest, TheTenthAndTwentiethCountedOfferReportAdWatchMilestones) {
    // From 9, the first offer of the loop makes 10 and the eleventh makes 20. The twelfth, after
    // the loop, makes 21 and must add no further row.
    PreferenceStore::shared().setInt("INTERSTITIAL_AD_SHOW_COUNT", 9);
    readyWith("0", "0");
    for (int i = 0; i < 11; ++i) offer();
    EXPECT_EQ(showCount(), 20);
    offer();
    runFor(1.0f);
    EXPECT_EQ(rowNames(readAnalyticsRows(folder.path(), "attribution_events")),
              (std::vector<std::string>{"ads_watched_10", "ads_watched_20"}));
}

TEST_F(TimedAdTest, AStoredCountOutOfRangeStartsAgain) {
    // One more than the largest int would overflow, so the count restarts and this offer becomes
    // number 1.
    PreferenceStore::shared().setInt("INTERSTITIAL_AD_SHOW_COUNT", std::numeric_limits<int>::max());
    readyWith("0", "0");
    offer();
    EXPECT_EQ(showCount(), 1);
}

TEST_F(TimedAdTest, WithoutAnInstanceTheFirstOfferOnlyStartsTheClock) {
    TimedAd::instance.reset();
    world->tick(0.25f);
    bool called = false;
    // The first call creates the instance and sets lastTime to the current 0.25 seconds, but gives
    // no answer. A caller that waits for the callback gets nothing from this call.
    TimedAd::AdIteration([&](bool) { called = true; });
    EXPECT_FALSE(called);
    ASSERT_NE(TimedAd::instance, nullptr);
    EXPECT_FLOAT_EQ(TimedAd::instance->lastTime, 0.25f);
}

TEST_F(TimedAdTest, TheAccountsOwnValuesKeepTheFirstFiveLevelsFreeThenAllowOneAMinute) {
    startGame(false);  // no remote variables in the config: the stand-in's own
    untilReady();
    EXPECT_EQ(ABManager::GetValue(ABtype::First_Ad), 5);
    EXPECT_EQ(ABManager::GetValue(ABtype::Ad_Frequency), 60);
    // Takes the clock to 61 seconds, so that the minute's interval does not hold back the offers
    // that follow and level 5 is refused for its level.
    runFor(61.0f - Time::time());
    flow.lastLevel = 5;  // moving on from level 4
    EXPECT_FALSE(offer().shown);
    flow.lastLevel = 6;
    EXPECT_TRUE(offer().shown);
    flow.lastLevel = 7;
    EXPECT_FALSE(offer().shown) << "within a minute of the last";
    // Together with the five seconds the refused offer ran, this puts more than 60 seconds between
    // the last ad and the next offer.
    runFor(60.0f);
    flow.lastLevel = 8;
    EXPECT_TRUE(offer().shown);
}
