/*
 * Formats a number of seconds as minutes and seconds: 74.5 rounds to 74 and gives "1:14".
 */
#include "game/flow/TimeString.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

std::string TimeString::FromSeconds_0toMAX(float seconds) {
    if (std::isnan(seconds)) seconds = 0;
    const float clamped = std::clamp(seconds, 0.0f, std::numeric_limits<float>::max());
    const double whole = std::nearbyint(static_cast<double>(clamped));  // ties to even in the default mode
    // The cap stays below 2^64, since converting a larger double would be undefined.
    const auto total = static_cast<unsigned long long>(std::min(whole, 1.8e19));
    return fmt::format("{0}:{1:02}", total / 60, total % 60);
}
