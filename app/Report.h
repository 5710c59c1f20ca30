#pragma once
#include <string>
#include <vector>

// What a run reports at exit (`--report`). Keys are stable: scripts read them.
struct Report {
    struct Level {
        int number = 0, area = 0, index = 0;
        bool completed = false;
        int stars = 0;
        float match = 0;
        int seconds = 0;
    };
    int frames = 0;
    float gameSeconds = 0;
    std::vector<Level> levels;
    int totalStars = 0, lastArea = 0, lastLevel = 0;
    float frameMeanMs = 0, frameP99Ms = 0, frameMaxMs = 0;
    bool rendered = false;  // "render" is reported only for runs that draw
    int drawCallsMax = 0;
    float drawCallsMean = 0, uploadKBMax = 0;
    int drawCallsLast = 0;         // the final frame's
    float uploadKBPlayMax = 0;     // frames of play, from the level's first phase on
    float uploadKBSettledMax = 0;  // frames after the level's last phase is over
    bool sdkReady = false, consentShown = false, bannerShown = false;
    int interstitialsShown = 0;
    int analyticsEvents = 0;
    bool dlcRunning = false, dlcComplete = false;
    std::string dlcVersion;
    std::vector<int> dlcStoredLevels;
    std::vector<std::string> errors;
    // The bot's timings (`--autoplay`): each phase in play order, and the first strand from launch.
    struct PhaseTime {
        int level = 0;
        std::string kind;
        float seconds = 0;
    };
    std::vector<PhaseTime> botPhases;
    float botFirstStrand = -1;

    std::string toJson() const;
    bool write(const std::string& path) const;  // false with an error line when the file can't be written
};
