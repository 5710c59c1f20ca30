#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/dlc/DlcStatus.h"

namespace engine {
struct ArchiveManifest;
}

namespace Quenmark::DLC {

class AllDlcDescription;
class CrcControl;
class DescriptionOfOriginalCrcData;
class DlcDownloadStoreLoadControl;
class DlcUIView;
class ManifestControl;
class VersionControl;

enum class DLC_UPDATE_CHECK_MODE : std::int32_t { N_HoursCheck = 0, ContinuousCheck = 1, NoCheck = 2 };

// The single entry of the downloadable levels. Created with its scene object (which must also carry a
// DlcUIView), it starts the sequence by itself 3.7 seconds later: version check, manifest, CRC list, then
// every missing level archive, each step a callback of the one before. Lives for the whole run.
//
// The platform side is set before the object is created: setPersistentDataPath (the folder that holds
// diskDlcFolderName) and setServerBase (used when the scene leaves baseSrvUrlWithEndSlash empty).
class DlcManager : public engine::Component {
public:
    using Description = Quenmark::DLC::AllDlcDescription;
    using CrcList = Quenmark::DLC::DescriptionOfOriginalCrcData;

    DlcManager();
    ~DlcManager() override;
    const char* typeName() const override { return "DlcManager"; }
    void reflect(engine::Reflector& r) override;

    // Configuration, set on the scene object.
    bool enableSystem = true;
    std::string baseSrvUrlWithEndSlash;
    std::string diskDlcFolderName;
    bool isManifestImportant = false;
    bool isCrcCheckImportant = false;
    bool isVersionImportant = true;
    bool willUseSharedBundle = false;
    DLC_UPDATE_CHECK_MODE updateMode = DLC_UPDATE_CHECK_MODE::N_HoursCheck;
    int dlcLevelStart = 101;
    int totalNumberOfDlcLevels = 100;
    float hoursForUpdateCheck = 480.0f;
    int versionDownloadAttemptMax = 5;
    int manifestDownloadAttemptMax = 5;
    int crcDownloadAttemptMax = 5;
    bool crcLogEnabled = false;
    bool versionLogEnabled = false;
    bool manifestLogEnabled = false;
    bool dlcLogEnabled = false;

    // A folder name the scene can use.
    static constexpr const char* DEFAULT_FOLDER_NAME = "DLC";

    // The platform's per-application writable folder (the working folder until set).
    static void setPersistentDataPath(std::filesystem::path dir);
    static std::filesystem::path PersistentDataPath();
    // The content server's base address for managers whose scene leaves baseSrvUrlWithEndSlash empty.
    // A missing end slash is added.
    static void setServerBase(std::string url);
    static const std::string& ServerBase();

    // Read the single instance; neutral values when there is none.
    static std::string BaseSrvUrlWithEndSlash();  // the base address followed by "Android/"
    static bool EnableSystem();
    static std::string DiskDlcFolderName();
    static std::filesystem::path DiskDlcFolder();  // the persistent data folder joined with the name
    static bool WillUseSharedBundle();
    static bool IsCrcCheckImportant();
    static Description* AllDlcDescription();
    static int VersionDownloadAttemptMax();
    static int ManifestDownloadAttemptMax();
    static int CrcDownloadAttemptMax();
    static const CrcList* CrcData();
    static bool CrcLogEnabled();
    static bool VersionLogEnabled();
    static bool ManifestLogEnabled();
    static bool DlcLogEnabled();

    // A level number of the downloadable range, with the system on.
    static bool IsDownloadableLevel(int levelNum);
    // The level can come now: it is downloadable and the last request to the server did not fail.
    static bool CanFetchLevel(int levelNum);

    // Starts a new run when none is under way.
    static void OnLoadALevel();
    // Cuts short whatever runs (no reports) and starts a new run.
    static void ForceRestartDlcDownload();

    // For the run report. Without a manager (or with the system off) everything is empty and false.
    static DlcStatus Status();

    // Run-time state.
    std::shared_ptr<engine::ArchiveManifest> dlcManifest;
    std::shared_ptr<CrcList> dlcCrcData;

protected:
    void awake() override;
    void onDestroy() override;

private:
    engine::Routine StartDLC_EntryPoint();
    void StartWithVersionCheck(const std::string& debugMsg);
    void StartManifest();
    void OnManifest(std::shared_ptr<engine::ArchiveManifest> manifest);
    void OnCrcList(std::shared_ptr<CrcList> crcList);
    void StartDownloads();
    void OnDownloadsDone(bool allComplete);
    void endRun();
    void restart();

    static DlcManager* instance;

    std::unique_ptr<Description> dlcDescription;
    engine::Ref<VersionControl> versionControl;
    engine::Ref<ManifestControl> manifestControl;
    engine::Ref<CrcControl> crcControl;
    engine::Ref<DlcDownloadStoreLoadControl> downloadStoreLoadCoreControl;
    engine::Ref<DlcUIView> view;
};

}  // namespace Quenmark::DLC
