/*
 * Fetches version.txt from the content server, checks that the body can be a version, and compares
 * it with the current one. CheckVersion keeps the callback and starts the download routine; after
 * a failure the routine awaits a fresh run of itself, otherwise it ends in report, where the
 * callback is called. The task's progress and the error flags are written to the shared
 * description on the way.
 */
#include "game/dlc/VersionControl.h"

#include "engine/core/Log.h"
#include "engine/net/WebRequests.h"
#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/Logger.h"

namespace Quenmark::DLC {

bool VersionControl::IsVersionText(std::string_view text) {
    // The two-character break is tested first: removing only the line feed would leave a carriage
    // return, which the character test below rejects.
    if (text.ends_with("\r\n")) text.remove_suffix(2);
    else if (text.ends_with('\n')) text.remove_suffix(1);
    // Measured without the line break, so 64 characters plus a break pass and 65 fail. The blank
    // test also catches an empty text.
    if (text.size() > MAX_VERSION_TOKEN || text.find_first_not_of(' ') == std::string_view::npos) return false;
    // Markup means a page (a captive portal's sign-in), not a version.
    for (const char c : text)
        if (c < ' ' || c > '~' || c == '<' || c == '>') return false;
    return true;
}

void VersionControl::CheckVersion(std::function<void(bool)> OnComplete) {
    attemptVersion = 0;
    savedCallback = std::move(OnComplete);
    startRoutine(DownloadVersion());
}

void VersionControl::report(bool needUpdate) {
    // Taken out of the member before the call, so a second report finds nothing to call.
    std::function<void(bool)> callback = std::move(savedCallback);
    savedCallback = nullptr;
    if (callback) callback(needUpdate);
    stopAllRoutines();
}

void VersionControl::NeedToUpdate() { report(true); }
void VersionControl::NoNeedToUpdate() { report(false); }

engine::Routine VersionControl::DownloadVersion() {
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    AllProgressDescription& progress = description->ProgressDescription();
    const bool log = DlcManager::VersionLogEnabled();

    engine::WebRequestLimits limits = engine::WebRequests::shared().defaultLimits();
    // Changes this request's own copy of the limits; the shared defaults stay as they are.
    limits.maxBodyBytes = MAX_VERSION_BYTES;
    engine::WebRequest request(DlcManager::BaseSrvUrlWithEndSlash() + "version.txt", limits);
    request.send();
    ProgressDescription* record = progress.beginTask(AsyncTaskType::VersionDownload, -1, request.progressHandle());
    co_await request.wait();

    if (record) record->IsDone = true;
    Logger::info(log, "<color='green'>completed version.txt download from web.</color>");

    // A captive portal answers with a page and a 200: that is no version, and must not become the stored one.
    const bool answered = request.succeeded() && IsVersionText(request.text());
    if (!answered) {
        const std::string why = request.succeeded() ? "the answer is not a version text" : request.error();
        description->IsVersionDlTimeError.setValue(true);
        progress.HasConnectionError = true;
        Logger::info(log, "<color='red'>version file download error: " + why +
                              " and attempt so far: " + std::to_string(attemptVersion) + "</color>");
        progress.CurrentTaskDescription = nullptr;
        // The count is tested before it is raised: with a maximum of 3, failures at counts 0 to 3
        // each lead to another request, and the fifth failure, at count 4, gives up.
        if (attemptVersion > DlcManager::VersionDownloadAttemptMax()) {
            NoNeedToUpdate();
            co_return;
        }
        ++attemptVersion;
        // This run waits for the repeat and then only returns, so the innermost run alone reports.
        co_await DownloadVersion();
        co_return;
    }

    description->IsVersionDlTimeError.setValue(false);
    progress.taskSucceeded();
    description->webVersion = request.text();
    engine::Log::info("stored web version is: " + description->webVersion +
                      " and current game's version is: " + description->CurrentVersion());
    // An exact comparison of the whole text, line break included: "7" and "7" with a line feed
    // count as different versions.
    if (description->webVersion == description->CurrentVersion()) {
        NoNeedToUpdate();
        co_return;
    }
    description->ResetCertainFlagsAndDeleteDlcFolder();
    co_await engine::seconds(0.7f);
    NeedToUpdate();
}

}  // namespace Quenmark::DLC
