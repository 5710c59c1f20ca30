/*
 * Derives a level's server address, disk path and store keys from its number, and answers whether
 * its archive is present.
 */
#include "game/dlc/DlcDescriptor.h"

#include <system_error>

#include "game/dlc/DlcManager.h"

namespace Quenmark::DLC {

std::string DLC_Descriptor::ArchiveName(int levelNum) { return "level+" + std::to_string(levelNum) + ".gpkg"; }

// Level 101 gets the key "level+101_EXIST_KEY"; changing the pattern would orphan flags already
// stored on devices.
DLC_Descriptor::DLC_Descriptor(int levelNum)
    : webUrl(DlcManager::BaseSrvUrlWithEndSlash() + ArchiveName(levelNum)),
      diskUrl(DlcManager::DiskDlcFolder() / ArchiveName(levelNum)),
      DoesExistAsHD_Flag("level+" + std::to_string(levelNum) + "_EXIST_KEY", false),
      BuildFailedInVersion("level+" + std::to_string(levelNum) + "_BUILD_FAILED_IN", ""),
      BrokenInVersion("level+" + std::to_string(levelNum) + "_BROKEN_IN", ""),
      levelNum(levelNum) {}

bool DLC_Descriptor::DoesItExist() const {
    // File system errors count as a missing file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(diskUrl, ec) && DoesExistAsHD_Flag.value();
}

}  // namespace Quenmark::DLC
