/*
 * Owns the configuration and state of the downloadable levels and runs the update sequence as a
 * chain of callbacks. After a delay, StartDLC_EntryPoint decides from the stored state and the
 * update mode whether to work at all; then version check, manifest, CRC list and downloads follow,
 * each started by the result of the step before. isDlcBeingDownloaded marks a run from its first
 * statement to endRun and keeps OnLoadALevel from starting a second one. The other DLC classes
 * read settings and shared data through the static getters, which depend on the instance set in
 * awake.
 */
#include "game/dlc/DlcManager.h"

#include <cmath>
#include <system_error>

#include "engine/assets/AssetArchive.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/CrcControl.h"
#include "game/dlc/CrcData.h"
#include "game/dlc/DlcDownloadStoreLoadControl.h"
#include "game/dlc/DlcUIView.h"
#include "game/dlc/Logger.h"
#include "game/dlc/ManifestControl.h"
#include "game/dlc/VersionControl.h"

namespace Quenmark::DLC {

// Set by the first manager to awake and cleared by that same object in onDestroy. The static
// getters test it before use.
DlcManager* DlcManager::instance = nullptr;

namespace {

// A function-local static is built on first use, so the path can be set before a manager exists
// and whatever the order of static initialization.
std::filesystem::path& persistentDataPath() {
    static std::filesystem::path path;
    return path;
}

std::string& serverBase() {
    static std::string base;
    return base;
}

// "content" becomes "content/" and "content/" stays as it is. An empty address stays empty, so it
// does not turn into a lone slash.
std::string withEndSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

// The download folder is one plain name directly under the persistent data folder.
bool isPlainFolderName(const std::string& name) {
    // Keeps the joined path inside the persistent folder: "DLC" passes, while "..", "a/b" and "C:"
    // are refused. An absolute name would otherwise replace the left side of the path join.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Prefers a component already on the object, so one placed in the scene keeps its settings and no
// second one is added.
template <class T>
engine::Ref<T> takeOrAdd(engine::GameObject* object) {
    T* found = object->getComponent<T>();
    return engine::Ref<T>(found ? found : object->addComponent<T>());
}

}  // namespace

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// AllDlcDescription, which the header only declares.
DlcManager::DlcManager() = default;
DlcManager::~DlcManager() = default;

// awake later completes baseSrvUrlWithEndSlash and may clear enableSystem, so from then on these
// fields can differ from what the scene set.
void DlcManager::reflect(engine::Reflector& r) {
    r.value("enableSystem", enableSystem);
    r.value("baseSrvUrlWithEndSlash", baseSrvUrlWithEndSlash);
    r.value("diskDlcFolderName", diskDlcFolderName);
    r.value("isManifestImportant", isManifestImportant);
    r.value("isCrcCheckImportant", isCrcCheckImportant);
    r.value("isVersionImportant", isVersionImportant);
    r.value("willUseSharedBundle", willUseSharedBundle);
    r.enumeration("updateMode", updateMode, {DLC_UPDATE_CHECK_MODE::N_HoursCheck, DLC_UPDATE_CHECK_MODE::ContinuousCheck, DLC_UPDATE_CHECK_MODE::NoCheck});
    r.value("dlcLevelStart", dlcLevelStart);
    r.value("totalNumberOfDlcLevels", totalNumberOfDlcLevels);
    r.value("hoursForUpdateCheck", hoursForUpdateCheck);
    r.value("versionDownloadAttemptMax", versionDownloadAttemptMax);
    r.value("manifestDownloadAttemptMax", manifestDownloadAttemptMax);
    r.value("crcDownloadAttemptMax", crcDownloadAttemptMax);
    r.value("crcLogEnabled", crcLogEnabled);
    r.value("versionLogEnabled", versionLogEnabled);
    r.value("manifestLogEnabled", manifestLogEnabled);
    r.value("dlcLogEnabled", dlcLogEnabled);
}

void DlcManager::setPersistentDataPath(std::filesystem::path dir) { persistentDataPath() = std::move(dir); }

std::filesystem::path DlcManager::PersistentDataPath() {
    if (!persistentDataPath().empty()) return persistentDataPath();
    std::error_code ec;
    // With the error_code overload a failure gives an empty path instead of an exception.
    return std::filesystem::current_path(ec);
}

// awake copies this value, so a call made after a manager has awoken does not change that
// manager's address.
void DlcManager::setServerBase(std::string url) { serverBase() = withEndSlash(std::move(url)); }
const std::string& DlcManager::ServerBase() { return serverBase(); }

std::string DlcManager::BaseSrvUrlWithEndSlash() {
    // Relies on awake having added the end slash: a base of "content/" gives "content/Android/".
    return instance ? instance->baseSrvUrlWithEndSlash + "Android/" : std::string();
}
bool DlcManager::EnableSystem() { return instance && instance->enableSystem; }
std::string DlcManager::DiskDlcFolderName() { return instance ? instance->diskDlcFolderName : std::string(); }
std::filesystem::path DlcManager::DiskDlcFolder() { return PersistentDataPath() / DiskDlcFolderName(); }
bool DlcManager::WillUseSharedBundle() { return instance && instance->willUseSharedBundle; }
bool DlcManager::IsCrcCheckImportant() { return instance && instance->isCrcCheckImportant; }
// The manager keeps ownership. The pointer is null until awake has built the description, and also
// when the system is off, so callers have to test it.
AllDlcDescription* DlcManager::AllDlcDescription() { return instance ? instance->dlcDescription.get() : nullptr; }
int DlcManager::VersionDownloadAttemptMax() { return instance ? instance->versionDownloadAttemptMax : 0; }
int DlcManager::ManifestDownloadAttemptMax() { return instance ? instance->manifestDownloadAttemptMax : 0; }
int DlcManager::CrcDownloadAttemptMax() { return instance ? instance->crcDownloadAttemptMax : 0; }
// Points into dlcCrcData, which OnCrcList replaces on each run. Fetch it again after a wait
// instead of keeping it.
const DescriptionOfOriginalCrcData* DlcManager::CrcData() { return instance ? instance->dlcCrcData.get() : nullptr; }
bool DlcManager::CrcLogEnabled() { return instance && instance->crcLogEnabled; }
bool DlcManager::VersionLogEnabled() { return instance && instance->versionLogEnabled; }
bool DlcManager::ManifestLogEnabled() { return instance && instance->manifestLogEnabled; }
bool DlcManager::DlcLogEnabled() { return instance && instance->dlcLogEnabled; }

void DlcManager::awake() {
    if (dlcLogEnabled) engine::Log::info("persistent data path: " + PersistentDataPath().string());
    // A second manager removes its own object and returns at once, before it touches shared state.
    // Nothing of this object may be used after destroyImmediate.
    if (instance && instance != this) {
        world()->destroyImmediate(gameObject());
        return;
    }
    // Set before the enableSystem test, so the getters still give the configured values when the
    // system is off.
    instance = this;
    world()->dontDestroyOnLoad(gameObject());
    if (!enableSystem) return;

    // The scene's own address wins and the server base only fills an empty one. The slash is added
    // after that, so it covers both sources.
    if (baseSrvUrlWithEndSlash.empty()) baseSrvUrlWithEndSlash = serverBase();
    baseSrvUrlWithEndSlash = withEndSlash(baseSrvUrlWithEndSlash);
    if (!isPlainFolderName(diskDlcFolderName)) {
        engine::Log::error("<color='red'>dlc folder name \"" + diskDlcFolderName +
                           "\" is not a plain folder name; downloads stay off.</color>");
        enableSystem = false;
        return;
    }

    // Unlike the controls below, the view is not added when it is missing, so its uses need a null
    // test.
    view = engine::Ref<DlcUIView>(gameObject()->getComponent<DlcUIView>());
    if (view) view->InitView();
    versionControl = takeOrAdd<VersionControl>(gameObject());
    manifestControl = takeOrAdd<ManifestControl>(gameObject());
    crcControl = takeOrAdd<CrcControl>(gameObject());
    downloadStoreLoadCoreControl = takeOrAdd<DlcDownloadStoreLoadControl>(gameObject());
    // Must exist before the routine below starts, because StartDLC_EntryPoint dereferences it
    // without a test.
    dlcDescription = std::make_unique<Description>(dlcLevelStart, totalNumberOfDlcLevels);
    stopAllRoutines();
    startRoutine(StartDLC_EntryPoint());
}

void DlcManager::onDestroy() {
    // The guard matters for a duplicate removed in awake: its destruction must not clear the
    // pointer to the manager that stays.
    if (instance == this) instance = nullptr;
}

bool DlcManager::IsDownloadableLevel(int levelNum) {
    // EnableSystem is false without an instance, so the dereferences after it are protected by the
    // order of the tests.
    return EnableSystem() && instance->dlcDescription && instance->dlcDescription->GetDescriptorForLevel(levelNum);
}

bool DlcManager::CanFetchLevel(int levelNum) {
    if (!IsDownloadableLevel(levelNum)) return false;
    Description& d = *instance->dlcDescription;
    return !d.ProgressDescription().HasConnectionError && !d.IsVersionDlTimeError.value();
}

void DlcManager::OnLoadALevel() {
    if (!instance || !instance->enableSystem || !instance->dlcDescription) return;
    if (instance->dlcDescription->isDlcBeingDownloaded) return;
    instance->restart();
}

// Stopped routines never reach endRun, so the running flag is cleared by hand. That has to come
// before the start, as the new run sets the flag itself. Each control is stopped separately
// because its routines belong to it and not to the manager.
void DlcManager::ForceRestartDlcDownload() {
    if (!instance || !instance->enableSystem) return;
    DlcManager& manager = *instance;
    manager.stopAllRoutines();
    if (manager.versionControl) manager.versionControl->stopAllRoutines();
    if (manager.crcControl) manager.crcControl->stopAllRoutines();
    if (manager.manifestControl) manager.manifestControl->stopAllRoutines();
    if (manager.downloadStoreLoadCoreControl) manager.downloadStoreLoadCoreControl->stopAllRoutines();
    if (manager.view) manager.view->stopAllRoutines();
    if (manager.dlcDescription) manager.dlcDescription->isDlcBeingDownloaded = false;
    manager.startRoutine(manager.StartDLC_EntryPoint());
}

// Stops only the manager's own routines, which is enough because OnLoadALevel calls it when no run
// is under way.
void DlcManager::restart() {
    stopAllRoutines();
    startRoutine(StartDLC_EntryPoint());
}

DlcStatus DlcManager::Status() {
    DlcStatus status;
    if (!instance || !instance->dlcDescription) return status;
    Description& description = *instance->dlcDescription;
    status.running = description.isDlcBeingDownloaded;
    // Comes from the recorded completion and not from the list below, so the two can differ.
    status.complete = description.HasAllDlcOpBeenDone();
    status.version = description.CurrentVersion();
    for (const DLC_Descriptor& descriptor : description.AllDescriptors())
        if (descriptor.DoesItExist()) status.storedLevels.push_back(descriptor.LevelNum());
    return status;
}

// Decides between three outcomes: go straight to the manifest, ask for the version first, or do
// nothing.
engine::Routine DlcManager::StartDLC_EntryPoint() {
    Description& description = *dlcDescription;
    // Set before the first wait, so an OnLoadALevel during the 3.7 seconds finds a run under way
    // and leaves it alone.
    description.isDlcBeingDownloaded = true;
    const std::filesystem::path folder = DiskDlcFolder();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        // This call overwrites `ec`, so the test below sees only the creation's result. A failure
        // is logged and the run goes on; the download step tries to make the folder again.
        std::filesystem::create_directories(folder, ec);
        if (ec) engine::Log::error("<color='red'>could not create the dlc folder: " + ec.message() + "</color>");
        else Logger::info(dlcLogEnabled, "<color='green'>data folder has been created.</color>");
    }

    co_await engine::seconds(3.7f);

    // The checks stop at the first that fails.
    const bool stored = description.HasAllDlcOpBeenDone() && description.IsThereAnyCrcOnDiskAndIsItValid() &&
                        description.IsThereAnyManifestOnDiskAndItisValid() && description.IsThereAnyLevelFiles();
    // An incomplete copy always needs work. A complete one needs it only when the version download
    // is marked as failed.
    const bool mandatory = stored ? description.IsVersionDlTimeError.value() : true;
    // The fraction of an hour is dropped: 480.0 asks for 480 hours and 1.9 for 1.
    const bool nHours = updateMode == DLC_UPDATE_CHECK_MODE::N_HoursCheck &&
                        description.HasTimeBeenPassed(0, std::trunc(hoursForUpdateCheck), 0, 0);
    const bool continuous = updateMode == DLC_UPDATE_CHECK_MODE::ContinuousCheck;
    if (dlcLogEnabled) Logger::LogDownloadCondition(mandatory, nHours, continuous);

    // Skips the version check only while the copy is incomplete. For example, a complete copy in
    // N_HoursCheck mode with no version error and 480 hours not yet passed makes all three
    // conditions false, and the run ends in the last branch. In NoCheck mode only `mandatory` can
    // lead to the version check.
    if (!isVersionImportant && !description.HasAllDlcOpBeenDone()) {
        Logger::info(dlcLogEnabled,
                     "<color='green'>Version control is not important, lets download the dlc. Lets start with "
                     "manifest.</color>");
        StartManifest();
    } else if (mandatory || nHours || continuous) {
        StartWithVersionCheck("");
    } else {
        Logger::info(dlcLogEnabled, "<color='yellow'>we dont need to download anything.</color>");
        description.isDlcBeingDownloaded = false;
    }
}

// A path that ends the chain has to come through here or clear the flag itself. Otherwise
// OnLoadALevel would keep seeing a run under way and never start another.
void DlcManager::endRun() {
    if (dlcDescription) dlcDescription->isDlcBeingDownloaded = false;
}

void DlcManager::StartWithVersionCheck(const std::string& debugMsg) {
    Logger::info(dlcLogEnabled,
                 "<color='green'>let us ask version control system if we need update or not---additional debug "
                 "message: " + debugMsg + "</color>");
    if (!versionControl) return endRun();
    // A false answer covers both "up to date" and "could not check", so it does not end the run by
    // itself: the stored copy is tested for gaps first.
    versionControl->CheckVersion([this](bool needUpdate) {
        if (needUpdate) {
            Logger::info(dlcLogEnabled,
                         "<color='green'>version control system says that it is success and we need to work on "
                         "manifest</color>");
            StartManifest();
            return;
        }
        if (dlcDescription && dlcDescription->IsStoredVersionIncomplete()) {
            // Same version, but a stored level was found broken since: fetch what is missing.
            Logger::info(dlcLogEnabled, "<color='yellow'>the stored copy of this version is incomplete, lets "
                                        "fetch what is missing.</color>");
            StartManifest();
            return;
        }
        endRun();
        if (dlcLogEnabled) {
            engine::Log::info(
                "<color='yellow'>version control system says either we do not need to update or there is an error "
                "checking for update. Thus we simply abort the dlc download process.</color>");
            Logger::LogDlcFiles();
        }
    });
}

void DlcManager::StartManifest() {
    if (!manifestControl) return endRun();
    manifestControl->DownloadAndStoreIfReq_AndGetManifest(
        [this](std::shared_ptr<engine::ArchiveManifest> manifest) { OnManifest(std::move(manifest)); });
}

void DlcManager::OnManifest(std::shared_ptr<engine::ArchiveManifest> manifest) {
    // Stored before the test, so a failed fetch also drops the manifest of an earlier run. A null
    // manifest ends the run only when isManifestImportant is set.
    dlcManifest = std::move(manifest);
    if (isManifestImportant && !dlcManifest) {
        Logger::info(dlcLogEnabled,
                     "<color='red'>we failed in from manifest system and we must abort , since we could not find "
                     "valid manifest data And manifest is really important!</color>");
        return endRun();
    }
    Logger::info(dlcLogEnabled, "<color='green'>we returned from manifest system and it was roughy a success</color>");
    if (!crcControl) return endRun();
    crcControl->DownloadAndStoreIfReq_AndGetCRC_Data(
        [this](std::shared_ptr<CrcList> crcList) { OnCrcList(std::move(crcList)); });
}

void DlcManager::OnCrcList(std::shared_ptr<CrcList> crcList) {
    // Must be in place before StartDownloads, since the download control reads it through CrcData.
    // When the check is not important a null list is accepted; levels are then stored uncompared
    // and a shared archive is fetched on each such run.
    dlcCrcData = std::move(crcList);
    if (!dlcCrcData && isCrcCheckImportant) {
        Logger::info(dlcLogEnabled,
                     "<color='red'>we failed in from crc system and we must abort, since we could not find valid crc "
                     "data and crc check is important!</color>");
        return endRun();
    }
    Logger::info(dlcLogEnabled, "<color='green'>we returned from crc system and it was a success</color>");
    StartDownloads();
}

void DlcManager::StartDownloads() {
    if (!downloadStoreLoadCoreControl) return endRun();
    // Replaces a callback left over from a run that was cut short, so the old one is never called.
    downloadStoreLoadCoreControl->savedCallback = [this](bool allComplete) { OnDownloadsDone(allComplete); };
    // Started on the control and not on the manager, because DlcJobDone ends the download by
    // stopping the control's own routines.
    downloadStoreLoadCoreControl->startRoutine(downloadStoreLoadCoreControl->DownloadDLC());
}

// Called from inside DlcJobDone, which stops the control's routines right afterwards, so a new
// download must not be started from here. The copy is marked complete only on success; after a
// failure the levels already stored keep their flags and the next run continues from them.
void DlcManager::OnDownloadsDone(bool allComplete) {
    if (allComplete) {
        Logger::info(dlcLogEnabled,
                     "<color='green'>we returned from core dlc download system and it was a success</color>");
        if (dlcDescription) dlcDescription->SetAsComplete();
    } else {
        Logger::info(dlcLogEnabled,
                     "<color='yellow'>we failed in from core dlc download system and we abort. Or we deliberately "
                     "halt the download process for now.</color>");
    }
    endRun();
}

}  // namespace Quenmark::DLC
