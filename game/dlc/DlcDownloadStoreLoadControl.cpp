/*
 * Fetches the shared archive and the missing level archives, checks them and moves them into the
 * download folder. DownloadDLC drives the run and awaits one routine per archive. Each of these
 * streams the body into a side file while a running CRC is built, then hands that file to a write
 * routine that swaps it into place. The persisted flags DoesExistAsHD_Flag and StoredSharedCrc are
 * cleared before the work and set after the swap, so an interrupted run leaves the item to be
 * fetched again. Failures along the way and the normal end go through DlcJobDone, which reports
 * once and stops the component's routines.
 */
#include "game/dlc/DlcDownloadStoreLoadControl.h"

#include <filesystem>
#include <string>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Resources.h"
#include "engine/net/WebRequests.h"
#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/Crc32.h"
#include "game/dlc/CrcData.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcUtil.h"
#include "game/dlc/Logger.h"

namespace Quenmark::DLC {

namespace {

std::filesystem::path sharedDiskUrl() { return DlcManager::DiskDlcFolder() / "shared.gpkg"; }

// The error_code overload keeps a failed removal from throwing inside a routine. A file that is
// already gone is not an error either.
void removeQuietly(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

}  // namespace

// The callback is stored before the routine starts because DlcJobDone takes it from there. There
// is one slot, so a second call replaces the callback of the first.
void DlcDownloadStoreLoadControl::DownloadAndStoreIfReq(std::function<void(bool)> OnComplete) {
    savedCallback = std::move(OnComplete);
    startRoutine(DownloadDLC());
}

// The callback is moved out and the slot emptied before the call, so a second DlcJobDone finds
// nothing to report. The explicit nullptr is needed because a moved-from std::function has no
// specified content. Since stopAllRoutines comes after the callback, a routine the callback starts
// on this component would be stopped at once.
void DlcDownloadStoreLoadControl::DlcJobDone(bool allComplete) {
    std::function<void(bool)> callback = std::move(savedCallback);
    savedCallback = nullptr;
    if (callback) callback(allComplete);
    stopAllRoutines();
}

engine::Routine DlcDownloadStoreLoadControl::DownloadDLC() {
    co_await engine::nextFrame();
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    const bool log = DlcManager::DlcLogEnabled();
    if (DlcManager::WillUseSharedBundle()) co_await DowloadShared();  // a failure has reported and stopped us

    Logger::info(log, "<color='green'>we will try to download dlc one by one.</color>");
    for (DLC_Descriptor& descriptor : description->AllDescriptors()) {
        // Stored and broken levels are passed over, which is how a new run resumes: with 101
        // stored, 102 broken and 103 missing, only 103 is fetched.
        if (descriptor.DoesItExist() || description->IsBroken(descriptor)) continue;
        const std::string level = std::to_string(descriptor.LevelNum());
        Logger::info(log, "<color='green'>will try to download level: " + level + "</color>");
        // Reached just for a level that will be fetched, so a run with nothing missing unloads
        // nothing.
        engine::AssetArchive::unloadAll();
        engine::Resources::unloadUnusedAssets();
        co_await DownloadParticularDlc(descriptor);
        Logger::info(log, "<color='green'>completed dlc operation of level: " + level + "</color>");
    }
    // A level the screens found not building while the loop ran is missing again: the copy is not
    // complete, and the next run fetches it.
    bool allStored = true;
    // Looks at the flags again instead of trusting the loop. A broken level counts as settled, as
    // it does above: 101 stored and 102 broken gives true, while a 103 whose flag was cleared in
    // the meantime gives false.
    for (const DLC_Descriptor& descriptor : description->AllDescriptors())
        allStored = allStored && (descriptor.DoesItExist() || description->IsBroken(descriptor));
    DlcJobDone(allStored);
}

// Leaves the level either stored with its flag set, or flagged missing with DlcJobDone(false)
// called. The descriptor is held by reference across many suspensions, so the description that
// owns it must outlive the routine.
engine::Routine DlcDownloadStoreLoadControl::DownloadParticularDlc(DLC_Descriptor& descriptor) {
    co_await engine::nextFrame();
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    AllProgressDescription& progress = description->ProgressDescription();
    const bool log = DlcManager::DlcLogEnabled();
    const int levelNum = descriptor.LevelNum();
    const std::string level = std::to_string(levelNum);

    // Cleared first, so a download cut short never leaves the level counted as present.
    descriptor.DoesExistAsHD_Flag.setValue(false);
    std::string error;
    // Done before the request, so a folder that can't be made costs no download.
    if (!DlcUtil::EnsureFolderOf(descriptor.DiskUrl(), error)) {
        Logger::info(log, "<color='red'>dlc write into disk error: " + error + " for level: " + level + "</color>");
        DlcJobDone(false);
        co_return;
    }
    // The body goes straight to a file beside the archive, checked as it comes: a large archive never
    // sits in memory whole.
    const std::filesystem::path incoming = DlcUtil::IncomingFileFor(descriptor.DiskUrl());
    // Declared outside the request's block because the body callback writes to it by reference and
    // it is compared after the request is gone. It starts at 0, and each chunk continues from the
    // result of the chunk before, so the final value covers the whole body.
    std::uint32_t checksum = 0;
    {
        engine::WebRequest request(descriptor.WebUrl());
        request.streamBodyTo(incoming, [&checksum](std::span<const std::uint8_t> bytes) {
            checksum = Crc32::Continue(checksum, bytes);
        });
        Logger::info(log, "<color='green'>obtained main level bundle fetch request for level: " + level + "</color>");
        request.send();
        // The task opened here is closed by taskFailed or taskSucceeded below, so keep one of them
        // on each way out after the wait.
        progress.beginTask(AsyncTaskType::DownloadDlc, levelNum, request.progressHandle());
        co_await request.wait();

        if (!request.succeeded()) {
            Logger::info(log, "<color='red'>pkg download error: " + request.error() + " for level: " + level + "</color>");
            progress.taskFailed();
            descriptor.DoesExistAsHD_Flag.setValue(false);
            DlcJobDone(false);
            co_return;
        }
        progress.taskSucceeded();
        Logger::info(log, "<color='green'>we have downloaded the dlc content bytes successfully! for level: " + level +
                              "</color>");
    }

    co_await engine::nextFrame();
    Logger::info(log, "<color='green'>fully downloaded the level bundle data. lets write it into the disk. for level: " +
                          level + "</color>");

    // The checksum has been computed by now in either case; without the check it is simply not
    // compared and the file goes straight to the write step.
    if (!DlcManager::IsCrcCheckImportant()) {
        Logger::info(log, "<color='green'>we do not need to check for crc, lets just write stuff for level: " + level +
                              "</color>");
        co_await DoWriteStuffs(descriptor, incoming);
        co_return;
    }
    // With the check on, a missing list counts as a failure just like a mismatch: both fall
    // through to the clean-up below.
    if (const DescriptionOfOriginalCrcData* crcData = DlcManager::CrcData()) {
        const std::uint32_t expected = crcData->GetOriginalCrc(levelNum);
        Logger::warning(log, "downloaded content's crc: " + std::to_string(checksum) +
                                 " and the original file's crc: " + std::to_string(expected) + " for level: " + level);
        if (checksum == expected) {
            Logger::info(log, "<color='green'>crc matched so lets write stuffs for level: " + level + " </color>");
            co_await DoWriteStuffs(descriptor, incoming);
            co_return;
        }
        Logger::info(log, "<color='red'>crc did not match for level: " + level + "</color>");
    } else {
        Logger::info(log, "<color='red'>crc data is null for level: " + level + "</color>");
    }
    // The rejected download is deleted and the archive already at DiskUrl, if there is one, is not
    // touched.
    removeQuietly(incoming);
    descriptor.DoesExistAsHD_Flag.setValue(false);
    DlcJobDone(false);
}

// `incoming` is taken by value so that the path lives in the routine's own frame through the
// waits.
engine::Routine DlcDownloadStoreLoadControl::DoWriteStuffs(DLC_Descriptor& descriptor, std::filesystem::path incoming) {
    const bool log = DlcManager::DlcLogEnabled();
    const std::string level = std::to_string(descriptor.LevelNum());
    Logger::info(log, "<color='green'>will write the stuffs </color>");
    // The level is still flagged missing during this wait, so a run stopped here fetches it again.
    co_await engine::seconds(0.7f);
    std::string error;
    if (!DlcUtil::ReplaceWithFile(descriptor.DiskUrl(), incoming, error)) {
        Logger::info(log, "<color='red'>dlc write into disk error: " + error + " for level: " + level + "</color>");
        descriptor.DoesExistAsHD_Flag.setValue(false);
        DlcJobDone(false);
        co_return;
    }
    // Set only after the swap has succeeded. Setting it earlier would let an interrupted write
    // count as a stored level, and DownloadDLC would skip it from then on.
    descriptor.DoesExistAsHD_Flag.setValue(true);
    Logger::info(log, "<color='green'>just written the dlc stuff </color>");
    Logger::info(log, "<color='green'>level bundle data has been written into the disk.</color>");
    co_await engine::seconds(0.7f);
}

// Follows the same steps as a level download, but the stored state is a checksum string instead of
// a flag. That lets a changed list trigger a new fetch even though the file exists.
engine::Routine DlcDownloadStoreLoadControl::DowloadShared() {
    co_await engine::nextFrame();
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    AllProgressDescription& progress = description->ProgressDescription();
    const bool log = DlcManager::DlcLogEnabled();

    // The copy on the device is this version's when it was written whole with the checksum this version's
    // list gives: fetching, checking and writing it again would only cost a frame and a flash write.
    const std::filesystem::path diskUrl = sharedDiskUrl();
    std::error_code ec;
    const DescriptionOfOriginalCrcData* list = DlcManager::CrcData();
    // The list is tested first because the last condition dereferences it. Without a list nothing
    // can be compared, so the archive is fetched again. The checksum is compared as decimal text:
    // a stored "1234" matches a listed 1234, and a listed 1235 leads to a download.
    if (list && std::filesystem::is_regular_file(diskUrl, ec) &&
        description->StoredSharedCrc.value() == std::to_string(list->GetOriginalCrcForSharedDlc())) {
        Logger::info(log, "<color='green'>the stored shared bundle is current and verified.</color>");
        co_return;
    }

    std::string error;
    if (!DlcUtil::EnsureFolderOf(diskUrl, error)) {
        Logger::info(log, "<color='red'>shared dlc write into disk error: " + error + " for shared dlc.</color>");
        DlcJobDone(false);
        co_return;
    }
    const std::filesystem::path incoming = DlcUtil::IncomingFileFor(diskUrl);
    std::uint32_t checksum = 0;
    {
        engine::WebRequest request(DlcManager::BaseSrvUrlWithEndSlash() + "shared.gpkg");
        request.streamBodyTo(incoming, [&checksum](std::span<const std::uint8_t> bytes) {
            checksum = Crc32::Continue(checksum, bytes);
        });
        Logger::info(log, "<color='green'>obtained shared bundle fetch request.</color>");
        request.send();
        // The shared archive has no level number, so -1 goes in its place.
        progress.beginTask(AsyncTaskType::SharedDlc, -1, request.progressHandle());
        co_await request.wait();
        if (!request.succeeded()) {
            Logger::info(log, "<color='red'>shared dlc download error!</color>");
            // DlcManager::CanFetchLevel reads this flag and refuses levels while it is set.
            progress.HasConnectionError = true;
            DlcJobDone(false);
            co_return;
        }
        Logger::info(log, "<color='green'>we have downloaded the shared dlc content bytes successfully!</color>");
        progress.taskSucceeded();
    }
    co_await engine::nextFrame();
    Logger::info(log, "<color='green'>fully downloaded the shared bundle data. lets write it into the disk.</color>");

    if (!DlcManager::IsCrcCheckImportant()) {
        Logger::info(log, "<color='green'>we do not need to check for crc, lets just write stuff for shared dlc</color>");
        // The computed checksum is passed on even though it was not compared. WriteShared records
        // it, so a later run that has a list can still tell whether this copy is the current one.
        co_await WriteShared(incoming, checksum);
        co_return;
    }
    if (const DescriptionOfOriginalCrcData* crcData = DlcManager::CrcData()) {
        const std::uint32_t expected = crcData->GetOriginalCrcForSharedDlc();
        Logger::warning(log, "downloaded shared content's crc: " + std::to_string(checksum) +
                                 " and the original file's crc: " + std::to_string(expected));
        if (checksum == expected) {
            Logger::info(log, "<color='green'>crc matched for shared dlc, so lets write stuffs.</color>");
            co_await WriteShared(incoming, checksum);
            co_return;
        }
        Logger::info(log, "<color='red'>crc did not match for shared dlc</color>");
    } else {
        Logger::info(log, "<color='red'>crc data is null for shared dlc.</color>");
    }
    // Reached on a mismatch or a missing list. StoredSharedCrc has not been changed yet, so it
    // still describes the copy stored earlier.
    removeQuietly(incoming);
    DlcJobDone(false);
}

engine::Routine DlcDownloadStoreLoadControl::WriteShared(std::filesystem::path incoming, std::uint32_t checksum) {
    const bool log = DlcManager::DlcLogEnabled();
    Logger::info(log, "<color='green'>will write the stuffs for shared dlc. </color>");
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    // Forgotten first, so a write cut short never passes for a stored copy.
    if (description) description->StoredSharedCrc.setValue("");
    co_await engine::seconds(0.7f);
    std::string error;
    if (!DlcUtil::ReplaceWithFile(sharedDiskUrl(), incoming, error)) {
        Logger::info(log, "<color='red'>shared dlc write into disk error: " + error + " for shared dlc.</color>");
        DlcJobDone(false);
        co_return;
    }
    // Recorded only once the file is in place; this is the value DowloadShared compares with the
    // list on the next run.
    if (description) description->StoredSharedCrc.setValue(std::to_string(checksum));
    Logger::info(log, "<color='green'>just written the shared dlc stuff </color>");
    Logger::info(log, "<color='green'>shared level bundle data has been written into the disk.</color>");
    co_await engine::seconds(0.7f);
}

}  // namespace Quenmark::DLC
