/*
 * Counts vibration requests and logs them; no motor is driven here.
 */
#include "engine/platform/Vibration.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

int& requests() {
    static int n = 0;
    return n;
}

}  // namespace

// A negative duration is logged as 0 but still counted.
void Vibration::vibrate(int milliseconds) {
    ++requests();
    Log::info("Vibrate " + std::to_string(std::max(0, milliseconds)) + " ms");
}

int Vibration::count() { return requests(); }

}  // namespace engine
