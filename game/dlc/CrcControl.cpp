/*
 * Obtains the CRC list as a chain of routines that ends in CrcDone, which hands the result to the
 * saved callback. A valid stored copy is read directly; otherwise the list is downloaded, written
 * to disk and then read back through the same loading path. Download attempts share attemptNum,
 * and the need flag in AllDlcDescription carries the outcome over to later runs.
 */
#include "game/dlc/CrcControl.h"

#include "engine/net/WebRequests.h"
#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/CrcData.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcUtil.h"
#include "game/dlc/Logger.h"

namespace Quenmark::DLC {

namespace {

engine::WebRequestLimits crcListLimits() {
    // Starts from the shared defaults and changes only the body size. The disk read uses these
    // limits too, so an oversized stored file is held to the same cap as a download.
    engine::WebRequestLimits limits = engine::WebRequests::shared().defaultLimits();
    limits.maxBodyBytes = CrcControl::MAX_CRC_LIST_BYTES;
    return limits;
}

}  // namespace

void CrcControl::DownloadAndStoreIfReq_AndGetCRC_Data(Callback OnComplete) {
    attemptNum = 0;
    // Stored before the routine starts, since CrcDone takes the callback from here.
    savedCallback = std::move(OnComplete);
    startRoutine(DoStuffs(DlcManager::DiskDlcFolder() / "crc.txt"));
}

void CrcControl::CrcDone(std::shared_ptr<DescriptionOfOriginalCrcData> crcData) {
    // Without a list the need flag goes up, so a stored file that cannot be read or parsed is
    // downloaded anew on the next request instead of failing the same way again.
    if (!crcData)
        if (AllDlcDescription* description = DlcManager::AllDlcDescription())
            description->WillWeDownloadCrcData.setValue(true);
    Callback callback = std::move(savedCallback);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; a second
    // CrcDone then finds nothing to call.
    savedCallback = nullptr;
    if (callback) callback(std::move(crcData));
    stopAllRoutines();
}

engine::Routine CrcControl::DoStuffs(std::filesystem::path diskUrl) {
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    if (!description->IsThereAnyCrcOnDiskAndIsItValid()) {
        startRoutine(DownloadCrcList(diskUrl));  // reports through CrcDone
        co_return;
    }
    Logger::info(DlcManager::CrcLogEnabled(), "<color='green'>crc json local file found, lets fetch it.</color>");
    co_await LoadCrcListFromFile(diskUrl, [this](std::shared_ptr<DescriptionOfOriginalCrcData> list) {
        CrcDone(std::move(list));
    });
}

engine::Routine CrcControl::LoadCrcListFromFile(std::filesystem::path diskUrl, Callback loadFromDiskCB) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(diskUrl, ec);
    // A file URL needs a full path; if the path cannot be made absolute, it is used as given.
    co_await DownloadCrcFromDisk(engine::fileUrl(ec ? diskUrl : absolute), diskUrl, std::move(loadFromDiskCB));
}

engine::Routine CrcControl::DownloadCrcFromDisk(std::string uri, std::filesystem::path fileSysPath,
                                                Callback loadFromDiskCB) {
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    AllProgressDescription& progress = description->ProgressDescription();
    const bool log = DlcManager::CrcLogEnabled();

    Logger::info(log, "<color='green'>let us download crc json file from file system</color>");
    // The local file is read through a web request on its file URL, which gives the progress table
    // the same kind of handle as a download.
    engine::WebRequest request(uri, crcListLimits());
    request.send();
    progress.beginTask(AsyncTaskType::CrcLoadFromDisk, -1, request.progressHandle());
    co_await request.wait();
    Logger::info(log, "<color='green'>crc Json file from from file system downloaded into memory.</color>");

    if (!request.succeeded()) {
        progress.taskFailed();
        Logger::info(log, "<color='red'>crc list download from disk error: " + request.error() + "</color>");
        loadFromDiskCB(nullptr);
        co_return;
    }
    // The task covers only the reading. Text that fails to parse below still counts as a
    // successful load here, and the failure shows only as a null list.
    progress.taskSucceeded();
    std::string error;
    std::shared_ptr<DescriptionOfOriginalCrcData> list = DescriptionOfOriginalCrcData::FromJson(request.text(), error);
    if (!list) {
        Logger::info(log, "<color='red'>Could not load crc data from json file</color>");
        loadFromDiskCB(nullptr);
        co_return;
    }
    Logger::info(log, "<color='green'>crc Json file to crc data conversion successfull</color>");
    loadFromDiskCB(std::move(list));
}

engine::Routine CrcControl::DownloadCrcList(std::filesystem::path diskUrl) {
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) co_return;
    AllProgressDescription& progress = description->ProgressDescription();
    const bool log = DlcManager::CrcLogEnabled();

    Logger::info(log, "<color='green'>Now let us download crc list from web and write it onto disk.</color>");
    engine::WebRequest request(DlcManager::BaseSrvUrlWithEndSlash() + "crc.txt", crcListLimits());
    request.send();
    progress.beginTask(AsyncTaskType::CrcDownload, -1, request.progressHandle());
    co_await request.wait();

    if (!request.succeeded()) {
        Logger::info(log, "<color='red'>crc list download error: " + request.error() + "</color>");
        progress.taskFailed();
        // The test comes before the increment. With a maximum of 3, failures at attemptNum 0 to 3
        // each lead to another try and the one at 4 gives up, which makes five requests.
        if (attemptNum > DlcManager::CrcDownloadAttemptMax()) {
            Logger::info(log, "<color='red'>crc list file download abort. poor net may be.</color>");
            CrcDone(nullptr);
            co_return;
        }
        ++attemptNum;
        Logger::info(log, "<color='yellow'>lets try again for crc download.</color>");
        // The nested call reports through CrcDone itself, so this level must return without
        // reporting.
        co_await DownloadCrcList(diskUrl);
        co_return;
    }

    progress.taskSucceeded();
    std::string error;
    if (!DlcUtil::EnsureFolderOf(diskUrl, error)) {
        Logger::info(log, "<color='red'>crc write into file error: " + error + "</color>");
        CrcDone(nullptr);
        co_return;
    }
    co_await engine::seconds(0.7f);

    if (!DlcUtil::WriteFileReplacing(diskUrl, request.data(), error)) {
        Logger::info(log, "<color='red'>crc write into file error: " + error + "</color>");
        CrcDone(nullptr);
        co_return;
    }
    // Lowered only once the file is written; a run that stops earlier leaves a raised flag up, and
    // the list is fetched again.
    description->WillWeDownloadCrcData.setValue(false);
    Logger::info(log, "<color='green'>crc list file written.</color>");
    // Parses the file just written rather than the response in memory, so the list handed on is
    // the one later runs will read.
    co_await LoadCrcListFromFile(diskUrl, [this](std::shared_ptr<DescriptionOfOriginalCrcData> list) {
        CrcDone(std::move(list));
    });
}

}  // namespace Quenmark::DLC
