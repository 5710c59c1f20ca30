/*
 * Resets four value types one by one, each through its own HardData instantiation.
 */
#include "game/foundation/CorvaneHardData.h"

namespace Corvane {

void HardDataCleaner::Clean() {
    HardData<int>::ResetAllHardData();
    HardData<float>::ResetAllHardData();
    HardData<std::string>::ResetAllHardData();
    HardData<bool>::ResetAllHardData();
}

}  // namespace Corvane
