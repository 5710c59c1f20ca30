#include "engine/platform/FrameCosts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine {

FrameCosts FrameCostRecorder::summary() const {
    FrameCosts c;
    c.frames = static_cast<int>(samples_.size());
    if (samples_.empty()) return c;
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    c.meanMs = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    c.p99Ms = sorted[std::max<std::size_t>(rank, 1) - 1];
    c.maxMs = sorted.back();
    return c;
}

}  // namespace engine
