/*
 * Checks which consent state follows from the region setting and, where that gives no answer, from
 * the TZ environment variable. Each test puts a zone into TZ through a scoped guard and then asks
 * for the state, so the guard has to live until the last check that depends on it.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/sdk/ConsentRegion.h"

using engine::sdk::ConsentDialogState;

namespace {

// Sets TZ for one test and puts the old value back.
class ScopedTz {
public:
    explicit ScopedTz(const char* value) {
        // Copied before setenv runs, because the pointer from getenv may no longer be valid once
        // the environment changes.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", value, 1);
    }
    ~ScopedTz() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
    }

private:
    // Empty means TZ was not set at all; the destructor then removes the variable instead of
    // leaving it as an empty string.
    std::optional<std::string> old_;
};

}  // namespace

TEST(ConsentRegionTest, TheSettingWinsOverTheTimeZone) {
    // New York alone gives DoesNotApply, so the results for "eu" and "unknown" must come from the
    // setting.
    ScopedTz tz("America/New_York");
    EXPECT_EQ(engine::sdk::consentDialogStateFor("eu"), ConsentDialogState::Applies);
    EXPECT_EQ(engine::sdk::consentDialogStateFor("other"), ConsentDialogState::DoesNotApply);
    EXPECT_EQ(engine::sdk::consentDialogStateFor("unknown"), ConsentDialogState::Unknown);
    EXPECT_EQ(engine::sdk::consentDialogStateFor(""), ConsentDialogState::DoesNotApply);
    EXPECT_EQ(engine::sdk::consentDialogStateFor("mars"), ConsentDialogState::DoesNotApply);
}

TEST(ConsentRegionTest, WithoutASettingTheZonesOfTheEeaAndTheUkAskForConsent) {
    const std::pair<const char*, ConsentDialogState> cases[] = {
        {"Europe/Berlin", ConsentDialogState::Applies},
        {":Europe/Paris", ConsentDialogState::Applies},
        {"Atlantic/Canary", ConsentDialogState::Applies},
        {"Atlantic/Reykjavik", ConsentDialogState::Applies},
        {"Atlantic/Madeira", ConsentDialogState::Applies},
        {"Asia/Nicosia", ConsentDialogState::Applies},
        {"Indian/Reunion", ConsentDialogState::Applies},
        {"GB", ConsentDialogState::Applies},
        {"America/Sao_Paulo", ConsentDialogState::DoesNotApply},
        {"Atlantic/Bermuda", ConsentDialogState::DoesNotApply},
        {"Asia/Tokyo", ConsentDialogState::DoesNotApply},
        {"UTC", ConsentDialogState::Unknown},
        {"Etc/GMT+1", ConsentDialogState::Unknown},
        {"Europa/Berlin", ConsentDialogState::Unknown},
        {"America/", ConsentDialogState::Unknown},
    };
    for (const auto& [zone, expected] : cases) {
        // The guard ends with each pass, so TZ is restored before the next zone is set.
        ScopedTz tz(zone);
        EXPECT_EQ(engine::sdk::consentDialogStateFor(""), expected) << zone;
    }
}
