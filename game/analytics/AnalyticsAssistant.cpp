/*
 * Passes game events on to the analytics controller and adds the one-time milestones for levels
 * and ads. Both kinds of milestone go through reportMilestones, which keeps a stored flag for each
 * one, so that a milestone already sent is skipped on later calls.
 */
#include "game/analytics/AnalyticsAssistant.h"

#include <initializer_list>

#include "engine/core/Log.h"
#include "game/analytics/AnalyticsConsent.h"
#include "game/analytics/AnalyticsController.h"
#include "game/foundation/TessarinHardData.h"

namespace Quenmark::Analytics {

namespace {

void reportMilestones(int lvNow, std::initializer_list<int> milestones, const std::string& flagPrefix,
                      const std::string& eventPrefix) {
    // Declined: nothing is sent, and the milestones stay unsent for a later consent.
    if (lvNow <= 0 || !AnalyticsAllowed()) return;
    // The whole list is walked, so a milestone that was passed over is made up later: with 1 to 9
    // flagged and lvNow 12, 10 is sent and 20 still waits.
    for (int a : milestones) {
        // The flag's key is prefix plus number, such as ads_watched_HD_10. With another prefix the
        // old flags would no longer be found and the milestones would go out again.
        Tessarin::HardData<bool> sent(flagPrefix + std::to_string(a), false);
        if (lvNow < a || sent.value()) continue;
        AnalyticsController::TrackAttributionEvent(eventPrefix + std::to_string(a));
        engine::Log::info("One-time attribution event sent for milestone " + std::to_string(a) + ": " + eventPrefix +
                          std::to_string(a));
        // Stored after the tracking call, so a run that ends between the two repeats the milestone
        // instead of losing it.
        sent.setValue(true);
    }
}

}  // namespace

void AnalyticsAssistant::LevelStarted(int levelNo, const std::string& gameplay, int layerCount) {
    AnalyticsController::LogLevelStarted(levelNo, gameplay, layerCount);
}

void AnalyticsAssistant::LevelCompleted(int levelNo, int stars, const std::string& gameplay, int layerCount) {
    AnalyticsController::LogLevelCompleted(levelNo, stars, gameplay, layerCount);
}

void AnalyticsAssistant::LevelRestarted(int levelNo, const std::string& gameplay, int layerCount) {
    AnalyticsController::LogLevelReStarted(levelNo, gameplay, layerCount);
}

void AnalyticsAssistant::SwitchedEarlyToSpatula(int levelNo) { AnalyticsController::LogToolSwitchedTo(levelNo, "Spatula"); }

void AnalyticsAssistant::SpeedChanged() { AnalyticsController::LogSpeedChanged(); }

void AnalyticsAssistant::LogABTesting(const std::string& abType, int abValue) {
    engine::Log::info("A/B value " + abType + " assigned: " + std::to_string(abValue));
    AnalyticsController::LogABTesting(abType, abValue);
}

void AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(int lvNow) {
    reportMilestones(lvNow, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
                     "LEVEL_COMPLETED_ONE_TIME_EVENT_FIRED_", "level_achieved_");
}

void AnalyticsAssistant::LogAdWatchOneTimeAttributionIfApplicable(int lvNow) {
    // Here lvNow is the count of finished ad requests, not a level number.
    reportMilestones(lvNow, {10, 20}, "ads_watched_HD_", "ads_watched_");
}

}  // namespace Quenmark::Analytics
