/*
 * Tracks how far the device's copy of the downloadable levels has come, in flags that outlast the
 * run. A new server version clears the completion flag and, once per patch, marks the manifest,
 * CRC list and levels as needed; SetAsComplete records the finished version and time. Build
 * failures take a separate path: one retry per version, then the level is marked broken. Version
 * comparisons depend on webVersion, which stays empty until the server's version has been fetched
 * in this run.
 */
#include "game/dlc/AllDlcDescription.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/store/StoreWriteGroup.h"
#include "game/dlc/DlcManager.h"

namespace Quenmark::DLC {

namespace {

// Now with the year one lower; 29 February becomes the 28th.
DateTime oneYearAgo() {
    DateTime t = DateTime::now();
    t.year -= 1;
    if (t.month == 2 && t.day == 29) t.day = 28;
    return t;
}

bool fileInFolder(const char* name) {
    // With the error code, a missing or unreadable folder reads as "no file" instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(DlcManager::DiskDlcFolder() / name, ec);
}

}  // namespace

// With no stored check time the default lies a year back, so any shorter waiting span already
// counts as passed on a first run.
AllDlcDescription::AllDlcDescription(int dlcLevelStart, int totalNumberOfDlcLevels)
    : progressDescription(dlcLevelStart, totalNumberOfDlcLevels),
      allDlcOpCompletionFlagOnHardData("ALL_DLC_DOWNLOAD_AND_DISK_STORE_OP_COMPLETED", false),
      versionDataOnHarddata("DLC_VERSION_NUM", "ZERO_DAY"),
      WillWeDownloadManifest("DLC_MANIFEST_NEED_FLAG", true),
      WillWeDownloadCrcData("DLC_CRC_LIST_NEED_FLAG", true),
      IsVersionDlTimeError("DLC_VERSION_DOWNLOAD_TIME_ERROR_FLAG", false),
      InTheMiddleOfAPatch("DLC_IN_THE_MIDDLE_OF_A_PATCH_FLAG", false),
      lastUpdateCheckTime("LAST_UPDATE_CHECK_TIME", oneYearAgo()),
      StoredSharedCrc("DLC_SHARED_STORED_CRC", "") {
    // A negative count would turn into a huge size, hence the clamp; the loop then adds nothing.
    // Start 101 with count 3 gives levels 101, 102 and 103.
    allDesc.reserve(static_cast<size_t>(std::max(0, totalNumberOfDlcLevels)));
    for (int i = 0; i < totalNumberOfDlcLevels; ++i) allDesc.emplace_back(dlcLevelStart + i);
}

// The pointer leads into allDesc and is valid only while that vector is not resized.
DLC_Descriptor* AllDlcDescription::GetDescriptorForLevel(int levelNum) {
    for (DLC_Descriptor& descriptor : allDesc)
        if (descriptor.LevelNum() == levelNum) return &descriptor;
    return nullptr;
}

bool AllDlcDescription::HasTimeBeenPassed(float days, float hours, float minutes, float seconds) const {
    return HasTimeBeenPassed(days, hours, minutes, seconds, DateTime::now());
}

bool AllDlcDescription::HasTimeBeenPassed(float days, float hours, float minutes, float seconds,
                                          const DateTime& now) const {
    const float span = days * 24.0f * 3600.0f + (hours * 3600.0f + (minutes * 60.0f + seconds));
    // Drops the fraction: 1 hour, 30 minutes and 0.9 seconds become 5400, and the comparison below
    // is strict, so exactly 5400 seconds is not yet enough. A clock set back gives a negative
    // difference and answers false.
    const auto threshold = static_cast<std::int32_t>(span);
    const auto passed = static_cast<double>(now.secondsSince(lastUpdateCheckTime.value()));
    return passed > static_cast<double>(threshold);
}

// webVersion must already hold the version that was downloaded, as it is stored as the current
// one. Clearing the patch flag lets the next version change reset the levels again.
void AllDlcDescription::SetAsComplete() {
    const engine::StoreWriteGroup oneTransaction;
    allDlcOpCompletionFlagOnHardData.setValue(true);
    versionDataOnHarddata.setValue(webVersion);
    lastUpdateCheckTime.setValue(DateTime::now());
    WillWeDownloadManifest.setValue(false);
    WillWeDownloadCrcData.setValue(false);
    InTheMiddleOfAPatch.setValue(false);
}

void AllDlcDescription::ResetCertainFlagsAndDeleteDlcFolder() {
    // A hundred and more flags in the frame the version check answers: one transaction, not one each.
    const engine::StoreWriteGroup oneTransaction;
    // Cleared before the early return, so the copy counts as incomplete in a resumed patch too. If
    // 40 of 100 levels were stored before the application closed, the next call keeps those 40
    // flags.
    allDlcOpCompletionFlagOnHardData.setValue(false);
    if (InTheMiddleOfAPatch.value()) return;  // levels already stored for this patch stay valid
    WillWeDownloadManifest.setValue(true);
    WillWeDownloadCrcData.setValue(true);
    engine::Log::info("<color='magenta'>update time(patch came probably)</color>");
    for (DLC_Descriptor& descriptor : allDesc) descriptor.DoesExistAsHD_Flag.setValue(false);
    InTheMiddleOfAPatch.setValue(true);
}

void AllDlcDescription::ForgetStoredLevel(DLC_Descriptor& descriptor) {
    descriptor.DoesExistAsHD_Flag.setValue(false);
    allDlcOpCompletionFlagOnHardData.setValue(false);
}

// The stored version string serves as the failure count. In version "7" the first failure records
// "7", forgets the level and returns false; the second finds "7" already there and marks the level
// broken.
bool AllDlcDescription::NoteBuildFailure(DLC_Descriptor& descriptor) {
    const engine::StoreWriteGroup oneTransaction;
    const std::string& version = VersionInUse();
    if (descriptor.BuildFailedInVersion.value() != version) {
        descriptor.BuildFailedInVersion.setValue(version);
        ForgetStoredLevel(descriptor);
        return false;
    }
    // The copy stays complete: nothing is missing that the server could send.
    descriptor.DoesExistAsHD_Flag.setValue(false);
    descriptor.BrokenInVersion.setValue(version);
    return true;
}

void AllDlcDescription::NoteBuilt(DLC_Descriptor& descriptor) {
    // The test spares a store write for each level that builds without an earlier failure.
    if (!descriptor.BuildFailedInVersion.value().empty()) descriptor.BuildFailedInVersion.setValue("");
}

// The mark lapses by itself once the version in use changes, so nothing has to clear it. The empty
// test keeps an unmarked level from matching an empty version.
bool AllDlcDescription::IsBroken(const DLC_Descriptor& descriptor) const {
    return !descriptor.BrokenInVersion.value().empty() && descriptor.BrokenInVersion.value() == VersionInUse();
}

bool AllDlcDescription::IsStoredVersionIncomplete() const {
    return !HasAllDlcOpBeenDone() && !IsVersionDlTimeError.value() && !webVersion.empty() &&
           webVersion == CurrentVersion();
}

// The file alone is not enough: after a version change the old one is still on disk, and only the
// flag tells that it is outdated.
bool AllDlcDescription::IsThereAnyManifestOnDiskAndItisValid() const {
    return fileInFolder("dlc.gpkg") && !WillWeDownloadManifest.value();
}

bool AllDlcDescription::IsThereAnyCrcOnDiskAndIsItValid() const {
    return fileInFolder("crc.txt") && !WillWeDownloadCrcData.value();
}

bool AllDlcDescription::IsThereAnyLevelFiles() const {
    std::error_code ec;
    std::filesystem::directory_iterator it(DlcManager::DiskDlcFolder(), ec);
    // A folder that does not exist yet ends up here and counts as having no level files.
    if (ec) return false;
    for (const auto& entry : it) {
        if (!entry.is_regular_file(ec)) continue;
        std::string name = entry.path().filename().string();
        // Works on a copy of the name. The unsigned char parameter matters because tolower is
        // undefined for negative values, which bytes outside ASCII can be.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.find("level") != std::string::npos) return true;
    }
    return false;
}

}  // namespace Quenmark::DLC
