/*
 * Scores painted colours against their targets and keeps a running count of matches. New targets
 * only mark the score stale; the next read recounts everything, and from then on each reported
 * vertex adjusts the count by itself.
 */
#include "game/cake/IcingMatch.h"

#include <algorithm>

using engine::Color;

void IcingMatch::setTargets(const std::vector<Color>& targets) {
    channel_.resize(targets.size());
    value_.resize(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const Color& t = targets[i];
        // For (0.2, 0.8, 0.8, 0) red loses, green does not exceed blue, and blue exceeds alpha,
        // giving channel 2.
        const int c = t.r > t.g && t.r > t.b && t.r > t.a ? 0 : t.g > t.b && t.g > t.a ? 1 : t.b > t.a ? 2 : 3;
        channel_[i] = static_cast<std::uint8_t>(c);
        value_[i] = t[c];
    }
    stale_ = true;
}

void IcingMatch::rescore(const std::vector<Color>& painted) {
    matched_.assign(std::min(painted.size(), value_.size()), 0);
    matching_ = 0;
    for (size_t i = 0; i < matched_.size(); ++i) {
        matched_[i] = matches(i, painted[i]) ? 1 : 0;
        matching_ += matched_[i];
    }
    stale_ = false;
}

float IcingMatch::value(const std::vector<Color>& painted) {
    if (painted.empty()) return 0.0f;
    if (stale_ || matched_.size() != std::min(painted.size(), value_.size())) rescore(painted);
    // Painted vertices beyond the last target are never scored but still count in the divisor, so
    // they lower the share.
    return static_cast<float>(matching_) / static_cast<float>(painted.size());
}

void IcingMatch::vertexPainted(size_t i, const Color& c) {
    // A stale score is recounted in full at the next read, so nothing needs adjusting now.
    if (stale_ || i >= matched_.size()) return;
    const std::uint8_t now = matches(i, c) ? 1 : 0;
    matching_ += now;
    matching_ -= matched_[i];
    matched_[i] = now;
}
