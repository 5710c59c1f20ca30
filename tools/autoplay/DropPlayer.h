#pragma once
#include <optional>
#include <random>

#include "engine/math/Math.h"
#include "tools/autoplay/PhasePlayer.h"
#include "tools/autoplay/PlayerStyle.h"

// Drops the swinging layer: taps the play area when the layer, one frame on, will hang nearly straight
// over its landing spot (where the indicator shows strongest). After a miss it waits for the next swing.
// A person decides by where the swing will be after their reaction time and taps that much later, a
// little early or late.
class DropPlayer : public PhasePlayer {
public:
    explicit DropPlayer(const PlayerStyle& style) : style_(style) {}

    void step(Finger& finger, const CakeView& view) override;
    bool wantsContinue() const override { return false; }

private:
    PlayerStyle style_;
    std::optional<engine::Vec3> last_;  // the layer's position a frame ago, while the drop window is open
    float lastTime_ = 0.0f;
    std::optional<float> tapAt_;        // game time of a decided tap
    std::minstd_rand random_{7u};
};
