/*
 * Clears stored persistent values type by type, because each type keeps its own key list.
 */
#include "game/foundation/TessarinHardData.h"

namespace Tessarin {

void HardDataCleaner::Clean() {
    HardData<int>::ResetAllHardData();
    HardData<float>::ResetAllHardData();
    HardData<std::string>::ResetAllHardData();
    HardData<bool>::ResetAllHardData();
}

}  // namespace Tessarin
