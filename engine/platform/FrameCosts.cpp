/*
 * Turns per-frame figures into fixed-size running totals that can be summarised at any point.
 * Frame times also land in logarithmic buckets, which is what lets a percentile be read without
 * keeping the samples. Both recorders follow the same path: add() once a frame, then summary(),
 * which changes nothing and may be called mid-run.
 */
#include "engine/platform/FrameCosts.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GpuResources.h"

namespace engine {

// Bucket 0 takes times up to 0.001 ms and, through the negated test, NaN. Above that the index
// grows with the logarithm: 16 ms gives ln(16000) / ln(1.01) = 972.9, so bucket 973. Longer times
// than the table covers share the last bucket.
int FrameCostRecorder::bucketOf(double ms) {
    constexpr double smallest = 0.001;
    if (!(ms > smallest)) return 0;
    const double step = std::log(ms / smallest) / std::log(1.01);
    return std::min(kBuckets - 1, 1 + static_cast<int>(step));
}

void FrameCostRecorder::add(double ms) {
    const int b = bucketOf(ms);
    ++counts_[b];
    largest_[b] = std::max(largest_[b], ms);
    ++frames_;
    sum_ += ms;
    max_ = std::max(max_, ms);
}

FrameCosts FrameCostRecorder::summary() const {
    FrameCosts c;
    c.frames = static_cast<int>(frames_);
    if (frames_ == 0) return c;
    c.meanMs = sum_ / static_cast<double>(frames_);
    c.maxMs = max_;
    // Nearest rank, counted from 1: 250 frames give ceil(247.5) = 248, so the walk stops in the
    // bucket holding the 248th smallest time.
    const auto rank = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::ceil(0.99 * static_cast<double>(frames_))));
    std::uint64_t seen = 0;
    for (int b = 0; b < kBuckets; ++b) {
        seen += counts_[b];
        if (seen >= rank) {
            c.p99Ms = largest_[b];
            break;
        }
    }
    return c;
}

void RenderCostRecorder::add(const RenderStats& frame, FrameStage stage) {
    ++frames_;
    drawCalls_ += static_cast<std::uint64_t>(frame.drawCalls);
    drawCallsMax_ = std::max(drawCallsMax_, frame.drawCalls);
    drawCallsLast_ = frame.drawCalls;
    uploadMax_ = std::max(uploadMax_, frame.uploadedBytes);
    if (stage == FrameStage::Play) uploadPlayMax_ = std::max(uploadPlayMax_, frame.uploadedBytes);
    if (stage == FrameStage::Settled) uploadSettledMax_ = std::max(uploadSettledMax_, frame.uploadedBytes);
}

RenderCosts RenderCostRecorder::summary() const {
    RenderCosts c;
    c.frames = static_cast<int>(frames_);
    if (frames_ == 0) return c;
    c.drawCallsMax = drawCallsMax_;
    c.drawCallsMean = static_cast<double>(drawCalls_) / static_cast<double>(frames_);
    c.uploadKBMax = static_cast<double>(uploadMax_) / 1024.0;
    c.drawCallsLast = drawCallsLast_;
    c.uploadKBPlayMax = static_cast<double>(uploadPlayMax_) / 1024.0;
    c.uploadKBSettledMax = static_cast<double>(uploadSettledMax_) / 1024.0;
    return c;
}

}  // namespace engine
