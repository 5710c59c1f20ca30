#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/sdk/AdMediation.h"
#include "engine/sdk/Attribution.h"
#include "engine/sdk/CrossPromotion.h"
#include "engine/sdk/HouseAdMediation.h"
#include "engine/sdk/HouseCrossPromotion.h"
#include "engine/sdk/Platform.h"
#include "engine/sdk/RecordingAttribution.h"
#include "engine/sdk/RecordingSocialAnalytics.h"
#include "engine/sdk/SocialAnalytics.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"

// One row of the analytics database, read back as a test sees it.
struct AnalyticsRow {
    std::string session, time, name;
    // Empty for an SQL NULL, so an event without a value differs from one with the value 0.
    std::optional<double> value;
    nlohmann::json parameters;
};

// Returns the rows in order of id. A database that cannot be opened or a query that cannot be
// prepared gives an empty list, not an error. The table name goes straight into the SQL, as SQLite
// cannot bind identifiers, so pass a plain table name.
inline std::vector<AnalyticsRow> readAnalyticsRows(const std::filesystem::path& dataDir, const std::string& table) {
    std::vector<AnalyticsRow> rows;
    sqlite3* db = nullptr;
    const std::string file = (dataDir / "analytics.db").string();
    // Read-only, so that asking for rows never creates a missing database file.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT session, time, name, value, parameters FROM " + table + " ORDER BY id";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            AnalyticsRow row;
            // Just the value column is tested for NULL. The other four must hold text, because
            // sqlite3_column_text returns a null pointer for NULL.
            row.session = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            row.time = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            row.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            if (sqlite3_column_type(st, 3) != SQLITE_NULL) row.value = sqlite3_column_double(st, 3);
            row.parameters = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)));
            rows.push_back(std::move(row));
        }
    }
    // The statement must be finalized before the close, or sqlite3_close refuses with SQLITE_BUSY.
    // Finalizing null does nothing, which covers a failed prepare.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

inline std::vector<std::string> rowNames(const std::vector<AnalyticsRow>& rows) {
    std::vector<std::string> names;
    for (const AnalyticsRow& row : rows) names.push_back(row.name);
    return names;
}

// A world on the virtual clock, the real preference store and analytics database in a temporary folder,
// and fresh SDK stand-ins made from `config` by installSdks(). "Restarting" keeps the folder.
class SdkFixture : public ::testing::Test {
protected:
    // 1/60 has no exact binary form, so the sum of many frames drifts a little; checks around a
    // moment need some margin.
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        // The same seed for each test makes random outcomes repeat from run to run.
        engine::Random::seed(7);
        engine::PreferenceStore::installShared(engine::PreferenceStore::open(folder / "prefs.db"));
        engine::sdk::Platform::setDataDir(folder.path());
        engine::sdk::Platform::setInteractive(false);
        world = std::make_unique<engine::World>();
    }

    void TearDown() override {
        // The world goes first, so that objects being destroyed can still reach the SDKs and the
        // preference store; the store goes last.
        world.reset();
        removeSdks();
        engine::sdk::Platform::setConfig({});
        engine::sdk::Platform::setDataDir({});
        engine::PreferenceStore::installShared(nullptr);
    }

    static void removeSdks() {
        engine::sdk::AdMediation::install(nullptr);
        engine::sdk::CrossPromotion::install(nullptr);
        engine::sdk::SocialAnalytics::install(nullptr);
        engine::sdk::Attribution::install(nullptr);
    }

    // Fresh stand-ins of every SDK from `config`; returns the mediation stand-in.
    engine::sdk::HouseAdMediation& installSdks() {
        engine::sdk::Platform::setConfig(config);
        auto ads = std::make_unique<engine::sdk::HouseAdMediation>(config);
        // The raw pointer is taken before ownership moves to the access point. It dangles once
        // removeSdks() or another installSdks() replaces the object; the same goes for the three
        // pointers below.
        mediation = ads.get();
        engine::sdk::AdMediation::install(std::move(ads));
        auto promo = std::make_unique<engine::sdk::HouseCrossPromotion>(config.crossPromoText);
        promotion = promo.get();
        engine::sdk::CrossPromotion::install(std::move(promo));
        auto social = std::make_unique<engine::sdk::RecordingSocialAnalytics>(folder.path(), config.analyticsInitDelaySeconds);
        socialSdk = social.get();
        engine::sdk::SocialAnalytics::install(std::move(social));
        auto attribution = std::make_unique<engine::sdk::RecordingAttribution>(folder.path(), config.attributionInitDelaySeconds);
        attributionSdk = attribution.get();
        engine::sdk::Attribution::install(std::move(attribution));
        return *mediation;
    }

    // A new run on the same device: a new world and new SDKs, the same stored data.
    void restartWorld() {
        // Same order as in TearDown. The preference store stays open and the random sequence
        // continues. No SDKs are installed here, so call installSdks() again before using
        // mediation or the other pointers.
        world.reset();
        removeSdks();
        engine::Time::reset();
        world = std::make_unique<engine::World>();
    }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->tick(frameDt);
    }
    void runFor(float seconds) {
        // Counts unscaled time, so a changed time scale does not alter the length. It stops at the
        // first frame at or past the end: with frames of 0.25 s, runFor(0.6f) makes three ticks
        // and ends at 0.75 s.
        const float end = engine::Time::unscaledTime() + seconds;
        while (engine::Time::unscaledTime() < end) world->tick(frameDt);
    }
    // Ticks until pred holds; false if it still does not after maxSeconds.
    bool runUntil(const std::function<bool()>& pred, float maxSeconds = 10.0f) {
        const float end = engine::Time::unscaledTime() + maxSeconds;
        // The condition is tested before the first tick, so one that already holds costs no frame,
        // and it is tested once more after the last tick before giving up.
        while (!pred()) {
            if (engine::Time::unscaledTime() >= end) return false;
            world->tick(frameDt);
        }
        return true;
    }

    // Declared first and therefore destroyed last, after the members that may use its files.
    TempFolder folder;
    float frameDt = kFrame;  // frame time of the ticks; 0.25 keeps game time exact
    std::unique_ptr<engine::World> world;
    engine::sdk::SdkConfig config;
    engine::sdk::HouseAdMediation* mediation = nullptr;
    engine::sdk::HouseCrossPromotion* promotion = nullptr;
    engine::sdk::RecordingSocialAnalytics* socialSdk = nullptr;
    engine::sdk::RecordingAttribution* attributionSdk = nullptr;
};
