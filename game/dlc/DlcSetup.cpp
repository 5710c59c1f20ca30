/*
 * Switches a manager to the default folder name, CRC checking and the shared archive.
 */
#include "game/dlc/DlcSetup.h"

#include "game/dlc/DlcManager.h"

namespace Quenmark::DLC {

void ConfigureForGame(DlcManager& manager) {
    manager.diskDlcFolderName = DlcManager::DEFAULT_FOLDER_NAME;
    manager.isCrcCheckImportant = true;
    manager.willUseSharedBundle = true;
}

}  // namespace Quenmark::DLC
