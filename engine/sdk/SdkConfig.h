#pragma once
#include <map>
#include <string>
#include <vector>

namespace engine::sdk {

// Settings of the SDK stand-ins, read from the `--config` file (JSON, keys named as the fields). The
// account values default to the game's own; rates are chances from 0 to 1, times are seconds of real time.
struct SdkConfig {
    // "eu", "other" or "unknown"; empty: decided from the system's time zone.
    std::string consentRegion;
    float initDelaySeconds = 1.5f;

    std::string sdkKey = "RHtUVQcDMpg0TMkxpdzPaEMM1ZA7V0FhHVJWDBt2hWdQZUm14QhoxhLPAbQcEFUV2fsjGHb6HrlEOS47WgjKCu";
    std::string interstitialAdUnitId = "fd55911ea2cbd390";
    std::string rewardedAdUnitId = "b656a4d2bad821df";
    std::string bannerAdUnitId = "997d529975dcb6de";

    float interstitialLatencySeconds = 1.0f;
    float interstitialFillRate = 1.0f;
    float interstitialFailureRate = 0.0f;         // load fails with a network error
    float interstitialDisplayFailureRate = 0.0f;  // show fails before anything is drawn
    float interstitialLateDisplayRate = 0.0f;     // the display is reported after the close
    float interstitialNoDisplayRate = 0.0f;       // the display is never reported

    float rewardedLatencySeconds = 1.0f;
    float rewardedFillRate = 1.0f;
    float rewardedFailureRate = 0.0f;
    float rewardedDisplayFailureRate = 0.0f;
    float rewardedLateRewardRate = 0.0f;  // the reward is reported after the close
    float rewardedNoRewardRate = 0.0f;    // the player closes the video before the reward

    // Remote variables of the mediation account ("first_ad", "ad_frequency"); numbers are kept as text.
    // The account's own values: no interstitial before the sixth level, then at most one a minute (see
    // docs/services.md). A config file's variables replace these one by one.
    std::map<std::string, std::string> remoteVariables = {{"first_ad", "5"}, {"ad_frequency", "60"}};

    float analyticsInitDelaySeconds = 0.5f;
    float attributionInitDelaySeconds = 0.5f;
    std::string attributionDevKey = "VbpagxYKiuMwTpHDBHbNdZ";
    std::string appId = "com.quenmark.frosting";

    // What the house ads and the cross-promotion tile advertise.
    // Only what is true for every player: the game's own content, nothing about their progress.
    std::vector<std::string> houseAdTexts = {
        "200 cakes to pipe, smooth and stack.",
        "Twenty areas, each with cakes of its own.",
        "Too fast? Slow the turntable with the - button.",
    };
    std::string crossPromoText = "Pipe, smooth and stack: a new cake every level.";

    // A missing file or bad JSON gives an error line and the defaults; a field of the wrong kind gives an
    // error line and keeps its default.
    static SdkConfig load(const std::string& path);
    static SdkConfig parse(const std::string& jsonText, const std::string& origin = "SDK config");
};

}  // namespace engine::sdk
