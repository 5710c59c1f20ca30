/*
 * Sends events through the social and attribution SDKs and reads them back from the database in
 * the test folder, which shows what was stored and not just what was accepted. Events logged
 * before an SDK has finished initialising are held and written once it has, so tests start it, run
 * until it is ready and only then read rows. The summary is tested on events recorded in the same
 * way, and the last tests cover a database that is absent or cannot be read.
 */
#include <fstream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/sdk/AnalyticsSummary.h"
#include "engine/sdk/EventDatabase.h"
#include "engine/sdk/SdkFixture.h"

using namespace engine;
using namespace engine::sdk;

namespace {

class AnalyticsRecordingTest : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        // The delays are set before the SDKs are installed and leave a stretch of time in which an
        // SDK has been started but is not yet ready.
        config.analyticsInitDelaySeconds = 0.5f;
        config.attributionInitDelaySeconds = 0.5f;
        installSdks();
    }
    void levelEvent(const char* name, int level, const char* stars = nullptr) {
        EventParameters p{{"fb_level", level}, {"Type", "cream"}, {"Height", 2}};
        // Without stars the key is left out altogether, so such an event adds nothing to an
        // average.
        if (stars) p["Stars"] = std::string(stars);
        socialSdk->logAppEvent(name, 0.0, p);
    }
};

}  // namespace

TEST_F(AnalyticsRecordingTest, EventsBeforeInitialisationAreRecordedOnceItIsDone) {
    bool called = false;
    socialSdk->initialize([&] { called = true; });
    socialSdk->logAppEvent("Level Started", 0.0, {{"fb_level", 3}, {"Type", "cream"}});
    socialSdk->logAppEvent("Speed Changed", std::nullopt, {});
    EXPECT_FALSE(called) << "the callback never runs inside the call";
    // Nothing may reach the table yet, even though initialize has already been called.
    EXPECT_TRUE(readAnalyticsRows(folder.path(), "social_events").empty());

    ASSERT_TRUE(runUntil([&] { return called; }));
    EXPECT_TRUE(socialSdk->isInitialized());
    socialSdk->logAppEvent("Level Reset", 0.0, {{"fb_level", 3}});
    const auto rows = readAnalyticsRows(folder.path(), "social_events");
    // The held events come first and in the order they were logged, ahead of the one logged after
    // initialisation.
    ASSERT_EQ(rowNames(rows), (std::vector<std::string>{"Level Started", "Speed Changed", "Level Reset"}));
    EXPECT_EQ(rows[0].parameters, nlohmann::json({{"fb_level", 3}, {"Type", "cream"}}));
    EXPECT_EQ(rows[0].value, 0.0);
    // An event without a value stays without one and is not stored as 0, which is what the first
    // row has.
    EXPECT_FALSE(rows[1].value.has_value());
    EXPECT_EQ(rows[0].session, Platform::sessionId());
    EXPECT_EQ(rows[0].time.size(), 24u) << rows[0].time;  // 2024-06-01T10:00:00.000Z
}

TEST_F(AnalyticsRecordingTest, TextFromTheGameIsStoredAsDataNeverAsSql) {
    socialSdk->initialize({});
    ASSERT_TRUE(runUntil([&] { return socialSdk->isInitialized(); }));
    // Pasted into a statement, the quote would end the text and the rest would run as a command.
    // The text is used both as name and as parameter, as the two are stored separately.
    const std::string nasty = "x'); DROP TABLE social_events; --";
    socialSdk->logAppEvent(nasty, 0.0, {{"Type", nasty}});
    const auto rows = readAnalyticsRows(folder.path(), "social_events");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, nasty);
    EXPECT_EQ(rows[0].parameters["Type"], nasty);
}

TEST_F(AnalyticsRecordingTest, AttributionRecordsInItsOwnTableAndCallsItsReceiverBack) {
    // The receiver exists before initialize is called with its name, so the callback finds an
    // object to go to.
    GameObject* receiver = world->createObject(Attribution::kCallbackObjectName);
    auto* callbacks = receiver->addComponent<AttributionCallbacks>();
    attributionSdk->setDeveloperKey(config.attributionDevKey);
    attributionSdk->setAppId(config.appId);
    attributionSdk->trackEvent("level_achieved_1", {});
    attributionSdk->initialize(config.attributionDevKey, Attribution::kCallbackObjectName);
    ASSERT_TRUE(runUntil([&] { return attributionSdk->isInitialized(); }));
    attributionSdk->trackEvent("ads_watched_10", {{"k", "v"}});
    const auto rows = readAnalyticsRows(folder.path(), "attribution_events");
    EXPECT_EQ(rowNames(rows), (std::vector<std::string>{"level_achieved_1", "ads_watched_10"}));
    EXPECT_EQ(rows[1].parameters, nlohmann::json({{"k", "v"}}));
    EXPECT_TRUE(readAnalyticsRows(folder.path(), "social_events").empty());
    // Looking up a missing key throws, so the test also fails if the callback never came.
    EXPECT_EQ(callbacks->conversionData.at("af_status"), "Organic");
}

TEST_F(AnalyticsRecordingTest, SummaryCountsLevelEventsAndAveragesStars) {
    socialSdk->initialize({});
    ASSERT_TRUE(runUntil([&] { return socialSdk->isInitialized(); }));
    levelEvent("Level Started", 1);
    levelEvent("fb_mobile_level_achieved", 1, "3 Stars");
    levelEvent("Level Started", 2);
    levelEvent("Level Reset", 2);
    levelEvent("Level Started", 2);
    // Zero stars still count as a result: level 2 has 0 and 1 over two wins, an average of 0.50
    // and not 1.00.
    levelEvent("fb_mobile_level_achieved", 2, "0 Stars");
    levelEvent("fb_mobile_level_achieved", 2, "1 Stars");
    levelEvent("Level Started", 10);
    socialSdk->logAppEvent("Speed Changed", std::nullopt, {});
    // Has no fb_level, so it belongs to no row and appears only in the count of events without a
    // level. The speed event above is no level event and is not counted there.
    socialSdk->logAppEvent("Level Started", 0.0, {{"Type", "cream"}});

    std::ostringstream out;
    EXPECT_EQ(printAnalyticsSummary(folder.path(), out), 0);
    const std::string text = out.str();
    // The columns are level, started, reset, achieved and average stars. Level 10 was never
    // achieved, so it shows a dash instead of a division by zero.
    EXPECT_NE(text.find("    1       1         0            1        3.00"), std::string::npos) << text;
    EXPECT_NE(text.find("    2       2         1            2        0.50"), std::string::npos) << text;
    EXPECT_NE(text.find("   10       1         0            0           -"), std::string::npos) << text;
    EXPECT_NE(text.find("1 level events without a level number"), std::string::npos) << text;
}

TEST_F(AnalyticsRecordingTest, SummaryOfAMissingOrDamagedDatabaseSaysSo) {
    TempFolder empty;
    std::ostringstream missing;
    EXPECT_EQ(printAnalyticsSummary(empty.path(), missing), 1);
    EXPECT_NE(missing.str().find("No analytics recorded"), std::string::npos);

    // The stream is a temporary that closes at the end of this statement, so the text is fully on
    // disk before the summary opens the file.
    std::ofstream(empty / EventDatabase::kFileName) << "this is not a database, just text that is long enough";
    std::ostringstream damaged;
    EXPECT_EQ(printAnalyticsSummary(empty.path(), damaged), 1);
    EXPECT_NE(damaged.str().find("cannot be read"), std::string::npos) << damaged.str();
}

TEST_F(AnalyticsRecordingTest, ADamagedDatabaseFileLeavesRecordingInMemory) {
    TempFolder other;
    std::ofstream(other / EventDatabase::kFileName) << "this is not a database, just text that is long enough";
    // Has to exist before the database is opened, because the error is logged while it opens.
    Log::Capture capture;
    EventDatabase db(other.path(), EventTable::Social);
    EXPECT_GE(capture.count(LogLevel::Error), 1);
    // The insert still succeeds and is counted, so callers can go on recording when the file is
    // unusable.
    EXPECT_TRUE(db.insert("Level Started", 0.0, "{}"));
    EXPECT_EQ(db.count(), 1);
}
