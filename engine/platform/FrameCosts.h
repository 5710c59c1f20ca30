#pragma once
#include <vector>

namespace engine {

struct FrameCosts {
    int frames = 0;
    double meanMs = 0, p99Ms = 0, maxMs = 0;
};

// Collects the CPU time of each frame's work and sums it up for the report.
class FrameCostRecorder {
public:
    void add(double ms) { samples_.push_back(ms); }
    FrameCosts summary() const;  // p99 by nearest rank; all zero when empty

private:
    std::vector<double> samples_;
};

}  // namespace engine
