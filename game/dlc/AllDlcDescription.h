#pragma once
#include <string>
#include <vector>

#include "game/dlc/DlcDescriptor.h"
#include "game/dlc/ProgressDescription.h"
#include "game/foundation/CorvaneHardData.h"
#include "game/foundation/DateTime.h"

namespace Quenmark::DLC {

// Everything the download subsystem knows and keeps: the progress table, one descriptor per downloadable
// level and the persistent flags that say how far the device's copy has come.
class AllDlcDescription {
public:
    AllDlcDescription(int dlcLevelStart, int totalNumberOfDlcLevels);

    AllProgressDescription& ProgressDescription() { return progressDescription; }
    std::vector<DLC_Descriptor>& AllDescriptors() { return allDesc; }
    bool HasAllDlcOpBeenDone() const { return allDlcOpCompletionFlagOnHardData.value(); }
    const std::string& CurrentVersion() const { return versionDataOnHarddata.value(); }
    const DateTime& LastUpdateCheckTime() const { return lastUpdateCheckTime.value(); }

    // Null when the level is not downloadable.
    DLC_Descriptor* GetDescriptorForLevel(int levelNum);

    // More than the given span has passed since the last complete download (only whole seconds count).
    bool HasTimeBeenPassed(float days, float hours, float minutes, float seconds) const;
    bool HasTimeBeenPassed(float days, float hours, float minutes, float seconds, const DateTime& now) const;

    // A complete copy of webVersion is stored.
    void SetAsComplete();
    // The server has another version: the copy is incomplete, and unless a patch is already under way the
    // manifest, the CRC list and every level must be fetched again. Deletes no file.
    void ResetCertainFlagsAndDeleteDlcFolder();

    // A stored level that does not build: it no longer counts as present, and the copy is no longer
    // complete, so the next run fetches it again (the version being the same).
    void ForgetStoredLevel(DLC_Descriptor& descriptor);
    // A stored level that does not build. The first time in a version it is forgotten and fetched again
    // (the copy may have been damaged on the device); when the fresh copy fails too, the published
    // archive itself is broken: the level is left out, not fetched again, until the server has another
    // version. True when the level is now broken.
    bool NoteBuildFailure(DLC_Descriptor& descriptor);
    // A stored level built: a later failure starts counting afresh.
    void NoteBuilt(DLC_Descriptor& descriptor);
    bool IsBroken(const DLC_Descriptor& descriptor) const;
    // The version the levels on the device are for: the server's when it was asked in this run, else
    // the stored copy's.
    const std::string& VersionInUse() const { return webVersion.empty() ? CurrentVersion() : webVersion; }
    // The server's version is the stored one, yet the copy is incomplete: some stored level was found
    // broken after the copy was complete.
    bool IsStoredVersionIncomplete() const;

    bool IsThereAnyManifestOnDiskAndItisValid() const;
    bool IsThereAnyCrcOnDiskAndIsItValid() const;
    // Some file in the download folder has "level" in its name, in any letter case.
    bool IsThereAnyLevelFiles() const;

private:
    AllProgressDescription progressDescription;
    std::vector<DLC_Descriptor> allDesc;  // filled after the persistent values below

public:
    bool isDlcBeingDownloaded = false;
    std::string webVersion;  // the version text fetched in this run of the application

private:
    // Constructed in this order, which is the order of their keys in the store's key lists.
    Corvane::HardData<bool> allDlcOpCompletionFlagOnHardData;
    Corvane::HardData<std::string> versionDataOnHarddata;

public:
    Corvane::HardData<bool> WillWeDownloadManifest;
    Corvane::HardData<bool> WillWeDownloadCrcData;
    Corvane::HardData<bool> IsVersionDlTimeError;
    Corvane::HardData<bool> InTheMiddleOfAPatch;

private:
    Corvane::HardData<DateTime> lastUpdateCheckTime;

public:
    // The CRC-32 (decimal) of the shared archive as last written whole; empty while none is.
    Corvane::HardData<std::string> StoredSharedCrc;
};

}  // namespace Quenmark::DLC
