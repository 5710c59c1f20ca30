#pragma once
#include <string>

namespace Quenmark::Analytics {

// The one place where the game flow reports to analytics: forwards game events to the analytics
// controller, and sends the one-time milestone events to the attribution SDK, remembering on the device
// which were sent.
class AnalyticsAssistant {
public:
    static void LevelStarted(int levelNo, const std::string& gameplay, int layerCount);
    static void LevelCompleted(int levelNo, int stars, const std::string& gameplay, int layerCount);
    static void LevelRestarted(int levelNo, const std::string& gameplay, int layerCount);
    static void SwitchedEarlyToSpatula(int levelNo);
    static void SpeedChanged();
    static void LogABTesting(const std::string& abType, int abValue);

    // "level_achieved_" + a for every level milestone a (1 to 10, then every ten to 100) reached and
    // not yet sent on this device.
    static void LevelCompletedAttributionIfItIsProperLevel(int lvNow);
    // "ads_watched_10" and "ads_watched_20", likewise, for the count of interstitials shown.
    static void LogAdWatchOneTimeAttributionIfApplicable(int lvNow);
};

}  // namespace Quenmark::Analytics
