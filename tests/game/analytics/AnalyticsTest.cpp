/*
 * Sends game events through AnalyticsAssistant and reads back the rows that the recording SDKs
 * write to the test folder. Social events wait in a routine on the controller while the SDK
 * starts, and attribution milestones are guarded by flags in the preference store so that each
 * goes out once. The stored consent values decide whether anything is recorded. The SDKs have to
 * be installed before the controller is created, because the controller starts them.
 */
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/sdk/SdkFixture.h"
#include "game/analytics/AnalyticsAssistant.h"
#include "game/analytics/AnalyticsController.h"
#include "game/foundation/TessarinHardData.h"

using namespace engine;
using Quenmark::Analytics::AnalyticsAssistant;
using Quenmark::Analytics::AnalyticsController;

namespace {

class AnalyticsTest : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        // Half a second of start-up leaves room for tests to send events before the SDKs are
        // ready.
        config.analyticsInitDelaySeconds = 0.5f;
        config.attributionInitDelaySeconds = 0.5f;
        installSdks();
        controller = world->createObject("Analytics")->addComponent<AnalyticsController>();
    }
    // ASSERT_TRUE returns from this helper only: after a timeout the test is marked as failed, but
    // its remaining lines still run.
    void untilSocialReady() { ASSERT_TRUE(runUntil([this] { return socialSdk->isInitialized(); })); }
    std::vector<AnalyticsRow> social() const { return readAnalyticsRows(folder.path(), "social_events"); }
    // Waits for the attribution SDK first, so that events held back during start-up are in the
    // file when it is read. The list covers the whole file, so later calls in a test also return
    // the earlier events.
    std::vector<std::string> attribution() {
        runUntil([this] { return attributionSdk->isInitialized(); });
        return rowNames(readAnalyticsRows(folder.path(), "attribution_events"));
    }

    AnalyticsController* controller = nullptr;
};

}  // namespace

TEST_F(AnalyticsTest, StartsBothSdksOnceAndActivatesTheApp) {
    GameObject* receiver = world->find(sdk::Attribution::kCallbackObjectName);
    ASSERT_NE(receiver, nullptr);
    EXPECT_NE(receiver->getComponent<sdk::AttributionCallbacks>(), nullptr);
    EXPECT_EQ(attributionSdk->appId(), config.appId);
    untilSocialReady();
    tick();
    // The tick after start-up must not activate the app a second time.
    EXPECT_EQ(socialSdk->activations(), 1);
    EXPECT_TRUE(attributionSdk->isInitialized());
}

TEST_F(AnalyticsTest, EveryEventGoesOutWithItsNameValueAndParameters) {
    untilSocialReady();
    AnalyticsAssistant::SpeedChanged();
    AnalyticsAssistant::SwitchedEarlyToSpatula(5);
    AnalyticsAssistant::LevelStarted(5, "cream", 2);
    AnalyticsAssistant::LevelRestarted(5, "cream", 2);
    // The arguments are level, stars, type and height, so the 0 becomes "0 Stars" and the 3
    // becomes the height.
    AnalyticsAssistant::LevelCompleted(5, 0, "drop", 3);
    const auto rows = social();
    ASSERT_EQ(rowNames(rows), (std::vector<std::string>{"Speed Changed", "Tool Switched To", "Level Started",
                                                       "Level Reset", "fb_mobile_level_achieved"}));
    using nlohmann::json;
    EXPECT_FALSE(rows[0].value.has_value());
    EXPECT_EQ(rows[0].parameters, json::object());
    EXPECT_EQ(rows[1].parameters, json({{"fb_level", 5}, {"Tool", "Spatula"}}));
    EXPECT_EQ(rows[2].parameters, json({{"fb_level", 5}, {"Type", "cream"}, {"Height", 2}}));
    EXPECT_EQ(rows[3].parameters, rows[2].parameters);
    EXPECT_EQ(rows[4].parameters, json({{"fb_level", 5}, {"Type", "drop"}, {"Height", 3}, {"Stars", "0 Stars"}}));
    // The JSON comparison above treats 5 and 5.0 as equal, so the integer type needs a check of
    // its own.
    EXPECT_TRUE(rows[4].parameters["fb_level"].is_number_integer());
    // An empty optional does not equal 0.0, so this also proves that these four events carry a
    // value, unlike the first.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].value, 0.0) << rows[static_cast<size_t>(i)].name;
    EXPECT_EQ(AnalyticsController::eventCount(), 5);
}

TEST_F(AnalyticsTest, ALevelStartBeforeTheSdkIsReadyIsSentLaterAsItWas) {
    tick();
    std::string gameplay = "cream";
    AnalyticsAssistant::LevelStarted(7, gameplay, 2);
    // Changing the string after the call shows that the waiting event holds its own copy: the
    // first row must still say "cream".
    gameplay = "changed";
    AnalyticsAssistant::LevelStarted(8, gameplay, 1);
    tick(3);
    EXPECT_TRUE(social().empty());
    EXPECT_EQ(controller->runningRoutineCount(), 2) << "one waiting routine per event";
    untilSocialReady();
    // The waiting routines need a frame after the SDK is ready to send their events and end.
    tick();
    const auto rows = social();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].parameters, nlohmann::json({{"fb_level", 7}, {"Type", "cream"}, {"Height", 2}}));
    EXPECT_EQ(rows[1].parameters["Type"], "changed");
    EXPECT_EQ(controller->runningRoutineCount(), 0);
}

// Unlike the level events, this one goes through the waiting routine even with a ready SDK, so
// nothing is written until the next tick. Its level is sent as the string "5", not as a number,
// and it has no value.
TEST_F(AnalyticsTest, AnAbAssignmentIsSentAFrameLaterEvenWhenTheSdkIsReady) {
    untilSocialReady();
    AnalyticsAssistant::LogABTesting("first_ad", 5);
    EXPECT_TRUE(social().empty());
    tick();
    const auto rows = social();
    ASSERT_EQ(rowNames(rows), std::vector<std::string>{"first_ad"});
    EXPECT_EQ(rows[0].parameters, nlohmann::json({{"fb_level", "5"}}));
    EXPECT_FALSE(rows[0].value.has_value());
}

TEST_F(AnalyticsTest, LevelMilestonesAreSentOncePerDeviceInAscendingOrder) {
    // Level 12 catches up on every milestone it has passed, 1 to 10. The next one is 20, so its
    // flag is not even stored yet.
    AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(12);
    std::vector<std::string> expected;
    for (int a = 1; a <= 10; ++a) expected.push_back("level_achieved_" + std::to_string(a));
    EXPECT_EQ(attribution(), expected);
    EXPECT_TRUE(PreferenceStore::shared().getInt("LEVEL_COMPLETED_ONE_TIME_EVENT_FIRED_10") != 0);
    EXPECT_FALSE(PreferenceStore::shared().hasKey("LEVEL_COMPLETED_ONE_TIME_EVENT_FIRED_20"));

    // Only level_achieved_20 is new here, since the flags for 1 to 10 are set. Level 3 afterwards
    // adds nothing for the same reason.
    AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(20);
    AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(3);
    expected.push_back("level_achieved_20");
    EXPECT_EQ(attribution(), expected);

    // The key list records the flags that have been used, so an unchanged size shows that zero and
    // negative numbers return before any flag is looked up.
    const size_t flagsRead = Tessarin::HardData<bool>::keyList.size();
    AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(0);
    AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(-4);
    AnalyticsAssistant::LogAdWatchOneTimeAttributionIfApplicable(0);
    EXPECT_EQ(Tessarin::HardData<bool>::keyList.size(), flagsRead) << "no flag is read";
    EXPECT_EQ(attribution(), expected);
}

TEST_F(AnalyticsTest, AdWatchMilestonesAtTheTenthAndTwentiethInterstitial) {
    std::vector<std::string> sent;
    // The counts lie on both sides of each milestone: 9 and 19 must not send early, and 11 and 21
    // must not send again.
    for (int count : {9, 10, 11, 19, 20, 21}) AnalyticsAssistant::LogAdWatchOneTimeAttributionIfApplicable(count);
    EXPECT_EQ(attribution(), (std::vector<std::string>{"ads_watched_10", "ads_watched_20"}));
    EXPECT_TRUE(PreferenceStore::shared().getInt("ads_watched_HD_20") != 0);
}

// The first controller stays the instance in both cases. A second one on another object is already
// gone when addComponent returns, while one on the same object lives on without taking over.
TEST_F(AnalyticsTest, ASecondControllerElsewhereRemovesItselfAndOneOnTheSameObjectIsLeftAlone) {
    auto* elsewhere = world->createObject("Other")->addComponent<AnalyticsController>();
    EXPECT_FALSE(elsewhere->alive());
    auto* same = controller->gameObject()->addComponent<AnalyticsController>();
    EXPECT_TRUE(same->alive());
    EXPECT_EQ(AnalyticsController::instance(), controller);
}

// Uses a plain TEST because the fixture would create a controller. Without one there is no object
// to run a waiting routine, so the event is dropped instead of queued. The store and the SDK are
// shared by the whole process and are therefore taken out again at the end.
TEST(AnalyticsWithoutController, EventsBeforeAnyControllerAreDroppedWithAWarning) {
    PreferenceStore::installShared(PreferenceStore::openInMemory());
    sdk::SocialAnalytics::install(std::make_unique<sdk::RecordingSocialAnalytics>("", 0.5f));
    Log::Capture capture;
    AnalyticsAssistant::LevelStarted(1, "cream", 1);
    EXPECT_TRUE(capture.contains("Analytics event dropped, no analytics controller yet: Level Started"));
    sdk::SocialAnalytics::install(nullptr);
    PreferenceStore::installShared(nullptr);
}

// Declining in the consent window (or turning its analytics switch off) stops every event, queued ones too;
// the one-time milestones stay unsent, and go out once the player consents.
TEST_F(AnalyticsTest, DeclinedAnalyticsRecordsNothing) {
    struct Case {
        const char* name;
        int consentStatus;  // -1: never asked
        int analyticsEnabled;
        bool recorded;
    };
    // Either setting at 0 is enough to stop recording, while a player who was never asked counts
    // as allowed.
    const Case cases[] = {
        {"never asked", -1, 1, true},
        {"consented", 1, 1, true},
        {"declined", 0, 1, false},
        {"analytics switched off", 1, 0, false},
        {"declined with analytics on", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWorld();
        installSdks();
        world->createObject("Analytics")->addComponent<AnalyticsController>();
        // The files keep growing from case to case, so each case compares against the number of
        // rows it began with.
        const size_t socialBefore = social().size();
        const size_t attributionBefore = readAnalyticsRows(folder.path(), "attribution_events").size();
        PreferenceStore& store = PreferenceStore::shared();
        // Also clears the milestone flags, without which the second recorded case would send no
        // milestones.
        store.deleteAll();
        // The first event is queued with consent given, and the case's own settings come after it.
        // This shows that consent is checked again when a waiting event is sent.
        store.setInt("CONSENT_STATUS", 1);
        AnalyticsAssistant::LevelStarted(1, "ice & smooth", 1);  // waits for the SDK
        store.setInt("CONSENT_STATUS", c.consentStatus);
        store.setInt("ANALYTICS_ENABLED", c.analyticsEnabled);
        untilSocialReady();
        AnalyticsAssistant::LevelCompleted(2, 3, "smooth", 2);
        AnalyticsAssistant::LogABTesting("first_ad", 5);
        AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(2);
        runFor(1.0f);
        // The three social rows are the level start, the level completion and the AB assignment.
        // The two attribution rows are the milestones for levels 1 and 2.
        EXPECT_EQ(social().size() - socialBefore, c.recorded ? 3u : 0u);
        EXPECT_EQ(attribution().size() - attributionBefore, c.recorded ? 2u : 0u);
        EXPECT_EQ(store.hasKey("LEVEL_COMPLETED_ONE_TIME_EVENT_FIRED_1"), c.recorded);
    }
    // The last case was a refusal and left no flags behind, so once consent is given the same call
    // sends both milestones.
    const std::vector<std::string> before = attribution();
    PreferenceStore::shared().setInt("CONSENT_STATUS", 1);
    PreferenceStore::shared().setInt("ANALYTICS_ENABLED", 1);
    AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(2);
    const std::vector<std::string> after = attribution();
    EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before.size()), after.end()),
              (std::vector<std::string>{"level_achieved_1", "level_achieved_2"}));
}
