#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

struct RenderStats;

struct FrameCosts {
    int frames = 0;
    double meanMs = 0, p99Ms = 0, maxMs = 0;
};

// Collects the CPU time of each frame's work and sums it up for the report. Memory stays the same
// however long the run: frame times go into buckets 1 % wide, each remembering its largest time.
class FrameCostRecorder {
public:
    void add(double ms);
    FrameCosts summary() const;  // p99 by nearest rank (the largest time in its bucket); all zero when empty

private:
    static constexpr int kBuckets = 2048;  // 1 µs to over ten minutes
    static int bucketOf(double ms);

    std::array<std::uint32_t, kBuckets> counts_{};
    std::array<double, kBuckets> largest_{};
    std::uint64_t frames_ = 0;
    double sum_ = 0, max_ = 0;
};

// What a frame is part of, as the game tells it: play, the time after play, or anything else (menus,
// loads). Render figures keep the largest upload of play and of the settled frames apart.
enum class FrameStage { Other, Play, Settled };

struct RenderCosts {
    int frames = 0;
    int drawCallsMax = 0;
    double drawCallsMean = 0;
    double uploadKBMax = 0;
    int drawCallsLast = 0;          // of the final frame
    double uploadKBPlayMax = 0;     // the largest upload among the frames of play
    double uploadKBSettledMax = 0;  // the largest upload among the frames marked settled
};

// Draw calls and bytes sent to the GPU, frame by frame, summed up the same way.
class RenderCostRecorder {
public:
    void add(const RenderStats& frame, FrameStage stage = FrameStage::Other);
    RenderCosts summary() const;

private:
    std::uint64_t frames_ = 0, drawCalls_ = 0;
    int drawCallsMax_ = 0, drawCallsLast_ = 0;
    std::size_t uploadMax_ = 0, uploadPlayMax_ = 0, uploadSettledMax_ = 0;
};

}  // namespace engine
