#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

// The share of a cream's vertices whose painted value of their target's dominant channel lies within
// 0.5 of the target's, kept up to date vertex by vertex as the cream is painted, so that reading it
// every frame costs nothing. The cream's MorfMesh reports its painting; whatever else rewrites the
// colours makes the next read score every vertex again.
class IcingMatch {
public:
    // The dominant channel of each target and its value, worked out once. Ties fall to the later
    // channel, so an all-zero target counts as A.
    void setTargets(const std::vector<engine::Color>& targets);
    size_t targetCount() const { return value_.size(); }

    // Matching vertices over all painted ones; 0 with none painted.
    float value(const std::vector<engine::Color>& painted);
    // Vertex i now has the painted colour c.
    void vertexPainted(size_t i, const engine::Color& c);
    // The colours changed in ways not reported vertex by vertex.
    void invalidate() { stale_ = true; }

private:
    bool matches(size_t i, const engine::Color& c) const { return std::abs(c[channel_[i]] - value_[i]) < 0.5f; }
    void rescore(const std::vector<engine::Color>& painted);

    std::vector<std::uint8_t> channel_;
    std::vector<float> value_;
    std::vector<std::uint8_t> matched_;  // per vertex scored
    size_t matching_ = 0;
    bool stale_ = true;
};
