/*
 * Checks how A/B settings are keyed and ordered, and how the remote text for one setting becomes a
 * stored number, a log report and the value GetValue returns.
 */
#include <string>

#include "game/ads/AdsFixture.h"

using namespace engine;
using Quenmark::Ad::ABManager;
using Quenmark::Ad::ABtype;
using Quenmark::Ad::AdController;

TEST(ABManagerLayout, KeysFollowThePatternAndComeInInsertionOrder) {
    // No fixture runs here, so the test supplies its own store and takes it out again at the end.
    PreferenceStore::installShared(PreferenceStore::openInMemory());
    ABManager::Reload();
    std::string ids;
    for (auto& [type, setting] : ABManager::allSettings()) ids += setting.GetID() + "=" + setting.key + " ";
    EXPECT_EQ(ids, "first_ad=AB_KEY_first_ad ad_frequency=AB_KEY_ad_frequency ");
    ABManager::Reload();
    PreferenceStore::installShared(nullptr);
}

namespace {
class ABManagerTest : public AdsFixture {};
}  // namespace

// Text without a usable number gives 0, and so does a number too large for an int. Negatives are
// stored but read as 0: "-5" is reported once at the start, and the read adds a second report,
// making 2 because the capture keeps counting.
TEST_F(ABManagerTest, RemoteTextsBecomeStoredValuesAndReports) {
    struct Case {
        const char* remote;
        int stored;          // after the SDK's assignment
        int reportsAtInit;   // "A/B value first_ad assigned" lines
        int read;            // what GetValue gives afterwards
        int reportsAfterRead;
    };
    const Case cases[] = {
        {"5", 5, 1, 5, 1},      {"abc", 0, 1, 0, 1},   {"", 0, 1, 0, 1},        {" 7 ", 7, 1, 7, 1},
        {"99999999999", 0, 1, 0, 1}, {"-1", -1, 0, 0, 1}, {"-5", -5, 1, 0, 2}, {"+3", 3, 1, 3, 1},
    };
    for (const Case& c : cases) {
        config.consentRegion = "other";
        config.remoteVariables = {{"first_ad", c.remote}};
        Log::Capture capture;
        startGame(false);
        ASSERT_TRUE(runUntil([] { return AdController::IsSDK_Ready(); }));
        EXPECT_EQ(PreferenceStore::shared().getInt("AB_KEY_first_ad"), c.stored) << c.remote;
        EXPECT_EQ(capture.countContaining("A/B value first_ad assigned"), c.reportsAtInit) << c.remote;
        EXPECT_EQ(ABManager::GetValue(ABtype::First_Ad), c.read) << c.remote;
        EXPECT_EQ(capture.countContaining("A/B value first_ad assigned"), c.reportsAfterRead) << c.remote;
        restartGame();
        // The store outlives restartGame(), and a value already stored would win over the next
        // case's.
        PreferenceStore::shared().deleteAll();
    }
}
