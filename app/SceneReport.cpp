/*
 * Gathers progress, ad, analytics and download state from the game's controllers at the moment of
 * the call and copies it into the report field by field.
 */
#include "app/SceneReport.h"

#include "app/Report.h"
#include "game/ads/AdController.h"
#include "game/analytics/AnalyticsController.h"
#include "game/dlc/DlcManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/PlayRecord.h"

void fillSceneReport(Report& report) {
    // Filled by position: the order must match Report::Level, whose neighbouring ints would swap
    // unnoticed. Levels are appended, so a second call on the same report repeats them.
    for (const PlayedLevel& p : PlayRecord::all())
        report.levels.push_back({p.number, p.area, p.index, p.completed, p.stars, p.match, p.seconds});
    // Without a loader the progress fields keep their earlier values, zero by default.
    if (const LevelLoader* loader = LevelLoader::instance()) {
        report.totalStars = loader->GetTotalStarCount();
        report.lastArea = LevelLoader::Last_ai();
        report.lastLevel = LevelLoader::Last_li();
    }
    const Quenmark::Ad::AdReport ads = Quenmark::Ad::AdController::reportState();
    report.sdkReady = ads.sdkReady;
    report.consentShown = ads.consentShown;
    report.bannerShown = ads.bannerShown;
    report.interstitialsShown = ads.interstitialsShown;
    report.analyticsEvents = Quenmark::Analytics::AnalyticsController::eventCount();
    const Quenmark::DLC::DlcStatus dlc = Quenmark::DLC::DlcManager::Status();
    report.dlcRunning = dlc.running;
    report.dlcComplete = dlc.complete;
    report.dlcVersion = dlc.version;
    report.dlcStoredLevels = dlc.storedLevels;
}
