/*
 * Gets the manifest from disk when a valid copy is there, otherwise downloads, stores and reads it
 * back, and hands it to the saved callback. StartManifest chooses between the two ways and
 * StartManifestCore does the download with its retries. Their outcomes, good or bad, are reported
 * through ManifestDone, where null means that no manifest could be had.
 */
#include "game/dlc/ManifestControl.h"

#include "engine/assets/AssetArchive.h"
#include "engine/net/WebRequests.h"
#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcUtil.h"
#include "game/dlc/Logger.h"

namespace Quenmark::DLC {

void ManifestControl::DownloadAndStoreIfReq_AndGetManifest(Callback OnComplete) {
    // The count is reset here and not in StartManifestCore, which calls itself for each retry and
    // must keep it.
    attemptNum = 0;
    savedCallback = std::move(OnComplete);
    startRoutine(StartManifest(DlcManager::DiskDlcFolder() / "dlc.gpkg"));
}

void ManifestControl::ManifestDone(std::shared_ptr<engine::ArchiveManifest> data) {
    // A failure of whatever kind marks the manifest for download, so a stored file that does not
    // load is not simply relied on again.
    if (!data)
        if (AllDlcDescription* description = DlcManager::AllDlcDescription())
            description->WillWeDownloadManifest.setValue(true);
    Callback callback = std::move(savedCallback);
    savedCallback = nullptr;
    if (callback) callback(std::move(data));
    // This also stops the routine that called ManifestDone, so callers return straight after it.
    stopAllRoutines();
}

engine::Routine ManifestControl::StartManifest(std::filesystem::path diskUrl) {
    // Waiting a frame means the callback cannot run inside the call that asked for the manifest,
    // even when the file is already on disk.
    co_await engine::nextFrame();
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    if (!description->IsThereAnyManifestOnDiskAndItisValid()) {
        co_await StartManifestCore(diskUrl);
        co_return;
    }
    const bool log = DlcManager::ManifestLogEnabled();
    std::string error;
    std::shared_ptr<engine::ArchiveManifest> manifest = DlcUtil::LoadManifestFromFile(diskUrl, log, error);
    if (!manifest) {
        Logger::info(log, "<color='red'>manifest load from file error: " + error + "</color>");
        ManifestDone(nullptr);
        co_return;
    }
    Logger::info(log, "<color='green'>Manifest has been loaded from file.</color>");
    ManifestDone(std::move(manifest));
}

engine::Routine ManifestControl::StartManifestCore(std::filesystem::path diskUrl) {
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    AllProgressDescription& progress = description->ProgressDescription();
    const bool log = DlcManager::ManifestLogEnabled();

    Logger::info(log, "<color='green'>Now let us download manifest and write it onto disk.</color>");
    // The request lives in the routine's frame, so its body is still available after the pause
    // further down.
    engine::WebRequest request(DlcManager::BaseSrvUrlWithEndSlash() + "dlc.gpkg");
    request.send();
    progress.beginTask(AsyncTaskType::ManifestDownload, -1, request.progressHandle());
    co_await request.wait();
    Logger::info(log, "<color='green'>manifest web operation finished.</color>");

    if (!request.succeeded()) {
        progress.taskFailed();
        Logger::info(log, "<color='red'>manifest download error: " + request.error() + "</color>");
        // The limit is tested before the count rises. With a limit of 3, failures at counts 0 to 3
        // lead to another request and a failure at count 4 gives up.
        if (attemptNum > DlcManager::ManifestDownloadAttemptMax()) {
            Logger::info(log, "<color='red'>could not download manifest file, aborted after " +
                                  std::to_string(attemptNum) + " attempt.</color>");
            ManifestDone(nullptr);
            co_return;
        }
        ++attemptNum;
        Logger::info(log, "<color='yellow'>lets try to download manifest again</color>");
        // The nested run reports the final result itself, so this one only returns; calling
        // ManifestDone here as well would report twice.
        co_await StartManifestCore(diskUrl);
        co_return;
    }

    // The progress task covers the transfer alone; disk errors from here on are logged and
    // reported as null without a retry.
    progress.taskSucceeded();
    std::string error;
    if (!DlcUtil::EnsureFolderOf(diskUrl, error)) {
        Logger::info(log, "<color='red'>manifest write into file system error: " + error + "</color>");
        ManifestDone(nullptr);
        co_return;
    }
    co_await engine::seconds(5.7f);

    if (!DlcUtil::WriteFileReplacing(diskUrl, request.data(), error)) {
        Logger::info(log, "<color='red'>manifest write into file system error: " + error + "</color>");
        ManifestDone(nullptr);
        co_return;
    }
    // Cleared only once the file is in place. If reading it back fails below, ManifestDone sets
    // the mark again.
    description->WillWeDownloadManifest.setValue(false);
    Logger::info(log, "<color='green'>Manifest file written onto the disk</color>");

    // The manifest is taken from the stored file and not from the response, which proves that the
    // copy later runs will use can be opened.
    std::shared_ptr<engine::ArchiveManifest> manifest = DlcUtil::LoadManifestFromFile(diskUrl, log, error);
    if (!manifest) {
        Logger::info(log, "<color='red'>manifest load from file error: " + error + "</color>");
        ManifestDone(nullptr);
        co_return;
    }
    Logger::info(log, "<color='green'>Manifest file loaded from file</color>");
    ManifestDone(std::move(manifest));
}

}  // namespace Quenmark::DLC
