/*
 * Runs the ad controller against simulated SDKs and checks which callbacks are answered, when and
 * with what, and what is left in the mediation counters, the store and the analytics rows. A
 * typical test edits config, calls startGame(), ticks until the SDK is ready and then makes its
 * requests; config comes first because startGame() installs the SDKs from it. restartGame() leads
 * to another run on the same device with stored values kept, so a test that needs a fresh device
 * also empties the store.
 */
#include <optional>
#include <string>
#include <vector>

#include "game/ads/AdsFixture.h"

using namespace engine;
using Quenmark::Ad::AdController;

namespace {

class AdControllerTest : public AdsFixture {
protected:
    // Outside the consent region the question settles itself when the SDK starts, so it doesn't
    // hold up tests about other things.
    void SetUp() override {
        AdsFixture::SetUp();
        config.consentRegion = "other";
    }

    // Frames on which the callback ran and with what, and the frame of the SDK's close.
    struct Answers {
        // A list rather than a flag, so that a second call of the callback shows up as an extra
        // entry.
        std::vector<bool> values;
        int frame = -1, hiddenFrame = -1;
    };
    Answers showAndWait(bool rewarded) {
        Answers answers;
        // A reference, so that the subscription lands on the mediation's own event and not on a
        // copy.
        auto& hiddenEvent = rewarded ? mediation->onRewardedAdHidden : mediation->onInterstitialHidden;
        hiddenEvent.subscribe([&](const std::string&) { answers.hiddenFrame = Time::frameCount(); });
        auto callback = [&](bool success) {
            answers.values.push_back(success);
            answers.frame = Time::frameCount();
        };
        rewarded ? AdController::ShowRewardedVideoAd(callback) : AdController::ShowInterstitialAd(callback);
        runFor(6.0f);
        return answers;
    }
};

}  // namespace

// No tick runs after startGame(), so the SDK's delayed start is still ahead and the answers must
// come from inside the Show calls. The banner calls may neither reach the mediation nor mark the
// banner as showing.
TEST_F(AdControllerTest, BeforeTheSdkIsReadyEveryShowAnswersFalseAtOnceAndTheBannerStaysPut) {
    startGame(false, true);
    std::vector<bool> answers;
    AdController::ShowInterstitialAd([&](bool ok) { answers.push_back(ok); });
    AdController::ShowRewardedVideoAd([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    AdController::HideBanner();
    AdController::ShowBanner();
    EXPECT_FALSE(AdController::IsBanerAdShowing());
    EXPECT_EQ(mediation->bannerShowRequests() + mediation->bannerHideRequests(), 0);
    EXPECT_FALSE(AdController::gdpr_done());
}

// A close with no display event yet isn't answered false straight away, as the event may be late.
// If it arrives in the frame of the close, the answer is true in that frame; if it doesn't come at
// all, false follows more than 30 frames later.
TEST_F(AdControllerTest, InterstitialCallbackRunsOnceWithWhetherItWasDisplayedAndClosed) {
    struct Case {
        const char* name;
        // Points into the fixture's config, so writing 1 makes that outcome certain for the next
        // startGame(). Null keeps the rates as they are.
        float* rate;
        bool expected;
        bool atTheClose;  // answered in the frame of the close, not after waiting for a late display
    };
    const Case cases[] = {
        {"displayed, then closed", nullptr, true, true},
        {"closed, then displayed", &config.interstitialLateDisplayRate, true, true},
        {"closed, never displayed", &config.interstitialNoDisplayRate, false, false},
        {"failed to display", &config.interstitialDisplayFailureRate, false, true},
    };
    for (const Case& c : cases) {
        // Copied before the rate is changed and put back after the case, or the forced outcomes
        // would pile up from one case to the next.
        const sdk::SdkConfig base = config;
        if (c.rate) *c.rate = 1.0f;
        startGame(false);
        untilReady();
        const Answers answers = showAndWait(false);
        EXPECT_EQ(answers.values, std::vector<bool>{c.expected}) << c.name;
        // Without a close event hiddenFrame is still -1, and there is no frame to compare with.
        if (answers.hiddenFrame >= 0) {
            if (c.atTheClose) {
                EXPECT_EQ(answers.frame, answers.hiddenFrame) << c.name;
            } else {
                EXPECT_GT(answers.frame, answers.hiddenFrame + 30) << c.name;
            }
        }
        EXPECT_TRUE(mediation->isInterstitialReady(config.interstitialAdUnitId)) << c.name << ": reloaded";
        EXPECT_EQ(AdController::reportState().interstitialsShown, c.expected ? 1 : 0) << c.name;
        config = base;
        restartGame();
    }
}

// Here the reward plays the part of the display event: true needs both the reward and the close,
// and a close without a reward is held for more than 30 frames before it becomes false.
TEST_F(AdControllerTest, RewardedCallbackRunsOnceWithWhetherTheRewardCameAndTheVideoClosed) {
    struct Case {
        const char* name;
        float* rate;
        bool expected;
        bool atTheClose;
    };
    const Case cases[] = {
        {"rewarded, then closed", nullptr, true, true},
        {"closed, then rewarded", &config.rewardedLateRewardRate, true, true},
        {"closed, no reward ever", &config.rewardedNoRewardRate, false, false},
        {"failed to display", &config.rewardedDisplayFailureRate, false, true},
    };
    for (const Case& c : cases) {
        const sdk::SdkConfig base = config;
        if (c.rate) *c.rate = 1.0f;
        startGame(false, true);
        untilReady();
        const Answers answers = showAndWait(true);
        EXPECT_EQ(answers.values, std::vector<bool>{c.expected}) << c.name;
        if (answers.hiddenFrame >= 0) {
            if (c.atTheClose) {
                EXPECT_EQ(answers.frame, answers.hiddenFrame) << c.name;
            } else {
                EXPECT_GT(answers.frame, answers.hiddenFrame + 30) << c.name;
            }
        }
        EXPECT_TRUE(mediation->isRewardedAdReady(config.rewardedAdUnitId)) << c.name << ": reloaded";
        config = base;
        restartGame();
    }
}

// The first request uses up the loaded ad and waits for it to close. The second takes its place as
// the pending one, finds nothing loaded and is answered no, so no callback is left to run when the
// first ad closes.
TEST_F(AdControllerTest, ALaterRequestWhileOneIsPendingLeavesTheEarlierCallerUnanswered) {
    startGame(false);
    untilReady();
    std::vector<std::string> answers;
    AdController::ShowInterstitialAd([&](bool ok) { answers.push_back(std::string("first:") + (ok ? "yes" : "no")); });
    AdController::ShowInterstitialAd([&](bool ok) { answers.push_back(std::string("second:") + (ok ? "yes" : "no")); });
    runFor(6.0f);
    EXPECT_EQ(answers, std::vector<std::string>{"second:no"}) << "nothing was ready for the second; the first is dropped";
}

// A request goes out only on a change: a hide before the first show sends nothing, and two shows
// or two hides in a row send one.
TEST_F(AdControllerTest, TheBannerIsAskedForOnlyWhenItsBookkeepingChanges) {
    startGame(false);
    untilReady();
    AdController::HideBanner();
    EXPECT_EQ(mediation->bannerHideRequests(), 0);
    AdController::ShowBanner();
    AdController::ShowBanner();
    EXPECT_TRUE(AdController::IsBanerAdShowing());
    EXPECT_EQ(mediation->bannerShowRequests(), 1);
    EXPECT_TRUE(mediation->bannerVisible());
    AdController::HideBanner();
    AdController::HideBanner();
    EXPECT_EQ(mediation->bannerHideRequests(), 1);
    EXPECT_FALSE(mediation->bannerVisible());
    // Records that a banner was shown during the run, so hiding it doesn't clear it.
    EXPECT_TRUE(AdController::reportState().bannerShown);
}

TEST_F(AdControllerTest, FailedLoadsRetryAfterThreeSecondsAndALoadMeanwhileCancelsTheRetry) {
    config.interstitialFailureRate = 1.0f;
    config.interstitialLatencySeconds = 0.5f;
    // A quarter of a second is exact as a float, so the times below add up without rounding and
    // each event falls on a known frame.
    frameDt = 0.25f;
    startGame(false);
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_EQ(mediation->loadRequests(), 1);  // at 0.5 s; fails at 1.0 s, retry due at 4.0 s
    runFor(1.5f);
    ads->LoadInterstitial();  // at 2.0 s; fails at 2.5 s, retry due at 5.5 s
    // Empty until the callback runs, which tells no answer apart from an answer of false.
    std::optional<bool> answer;
    AdController::ShowInterstitialAd([&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false) << "nothing loaded";
    EXPECT_EQ(mediation->loadRequests(), 2) << "a show request does not load";
    runFor(3.0f);  // 5.0 s
    EXPECT_EQ(mediation->loadRequests(), 2) << "the retry due at 4.0 s was cancelled";
    runFor(1.0f);  // 6.0 s
    EXPECT_EQ(mediation->loadRequests(), 3);
}

// The screens open only when there is a window and the region is, or is forced to be, the consent
// region. Otherwise the question is done at once, and the flag says whether that holds for later
// starts: an undetermined region stores 0, so it can be asked again.
TEST_F(AdControllerTest, ConsentDecisionAtInitialisation) {
    struct Case {
        const char* region;
        bool force, window;
        bool screensOpen, gdprDone;
        std::optional<bool> flag;  // CONSENT_TASK_DONE_FLAG afterwards; none: not stored
    };
    const Case cases[] = {
        {"eu", false, true, true, false, std::nullopt},
        {"eu", false, false, false, true, true},
        {"other", true, true, true, false, std::nullopt},
        {"other", false, true, false, true, true},
        {"unknown", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        config.consentRegion = c.region;
        startGame(c.window);
        // Still in time after startGame(), because the decision is made when the SDK has
        // initialised, and that takes later ticks.
        ads->ForceLocationEU_Test = c.force;
        ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
        const std::string name = std::string(c.region) + (c.force ? " forced" : "") + (c.window ? "" : " no window");
        // consent is null in the case without a window, which counts as closed.
        EXPECT_EQ(consent && consent->GDPRPanel->activeSelf(), c.screensOpen) << name;
        EXPECT_EQ(AdController::reportState().consentShown, c.screensOpen) << name;
        EXPECT_EQ(AdController::gdpr_done(), c.gdprDone) << name;
        PreferenceStore& store = PreferenceStore::shared();
        EXPECT_EQ(store.hasKey("CONSENT_TASK_DONE_FLAG"), c.flag.has_value()) << name;
        if (c.flag) {
            EXPECT_EQ(store.getInt("CONSENT_TASK_DONE_FLAG") != 0, *c.flag) << name;
        }
        EXPECT_FALSE(store.hasKey("CONSENT_STATUS")) << name;
        restartGame();
        store.deleteAll();
    }
}

TEST_F(AdControllerTest, ConsentIsAskedAtTheFirstStartInTheRegionAndNeverAgain) {
    config.consentRegion = "eu";
    startGame();
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_TRUE(consent->WelcomePanel->activeSelf());
    runFor(1.0f);
    EXPECT_FALSE(AdController::gdpr_done()) << "waits for the player";
    ASSERT_TRUE(consent->TopButton->press());
    EXPECT_TRUE(AdController::gdpr_done());
    EXPECT_EQ(mediation->hasUserConsent(), true);

    restartGame();
    startGame();
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_FALSE(consent->GDPRPanel->activeSelf());
    EXPECT_TRUE(AdController::gdpr_done()) << "set in the initialised handler";
    EXPECT_FALSE(AdController::reportState().consentShown);
}

// An undetermined region lets this run go on as if consent were settled, but the next start
// decides anew from the region it finds.
TEST_F(AdControllerTest, AnUndeterminedRegionIsAskedAgainAtTheNextStart) {
    config.consentRegion = "unknown";
    startGame();
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_TRUE(AdController::gdpr_done());
    EXPECT_FALSE(consent->GDPRPanel->activeSelf());

    restartGame();
    config.consentRegion = "eu";
    startGame();
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_TRUE(consent->GDPRPanel->activeSelf());
    EXPECT_FALSE(AdController::gdpr_done());
}

// The first values to arrive are kept: 60 and 9 in the second run leave 45 and 2 in place and add
// no analytics rows.
TEST_F(AdControllerTest, RemoteAbValuesAreFixedTheFirstTimeTheyArrive) {
    config.remoteVariables = {{"ad_frequency", "45"}, {"first_ad", "2"}};
    Log::Capture capture;
    startGame(false);
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    EXPECT_TRUE(capture.contains("<color='magenta'>variable name: first_ad and variable value: 2</color>"));
    EXPECT_TRUE(capture.contains("<color='magenta'>variable name: ad_frequency and variable value: 45</color>"));
    EXPECT_EQ(Quenmark::Ad::ABManager::GetValue(Quenmark::Ad::ABtype::Ad_Frequency), 45);
    runFor(1.0f);
    const auto rows = readAnalyticsRows(folder.path(), "social_events");
    // The rows follow the order of the settings, not that of the remote list above, which is why
    // ad_frequency is rows[1].
    EXPECT_EQ(rowNames(rows), (std::vector<std::string>{"first_ad", "ad_frequency"}));
    EXPECT_EQ(rows[1].parameters, nlohmann::json({{"fb_level", "45"}}));

    restartGame();
    config.remoteVariables = {{"ad_frequency", "60"}, {"first_ad", "9"}};
    startGame(false);
    ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
    runFor(1.0f);
    EXPECT_EQ(Quenmark::Ad::ABManager::GetValue(Quenmark::Ad::ABtype::Ad_Frequency), 45);
    EXPECT_EQ(Quenmark::Ad::ABManager::GetValue(Quenmark::Ad::ABtype::First_Ad), 2);
    EXPECT_EQ(readAnalyticsRows(folder.path(), "social_events").size(), 2u) << "reported once per device";
}

// The duplicate kills its own object inside addComponent(), with no tick needed, and the first
// controller stays the instance.
TEST_F(AdControllerTest, ASecondControllerRemovesItsObjectAtOnce) {
    AdController* first = startGame(false);
    GameObject* second = world->createObject("Another");
    second->addComponent<AdController>();
    EXPECT_FALSE(second->alive());
    EXPECT_EQ(AdController::instance(), first);
}
