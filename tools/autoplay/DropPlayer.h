#pragma once
#include <optional>
#include <random>

#include "engine/math/Math.h"
#include "tools/autoplay/PhasePlayer.h"
#include "tools/autoplay/PlayerStyle.h"

// Drops the swinging layer: taps the play area when the layer, one frame on, will hang nearly straight
// over its landing spot (where the indicator shows strongest). After a miss it waits for the next swing.
// A person watches the swing pass its spot twice to get its rhythm, then taps in time with the next
// pass at least a reaction time ahead, a little early or late.
class DropPlayer : public PhasePlayer {
public:
    explicit DropPlayer(const PlayerStyle& style) : style_(style) {}

    void step(Finger& finger, const CakeView& view) override;
    bool wantsContinue() const override { return false; }

private:
    void watchAsPerson(float now, float distance);

    PlayerStyle style_;
    std::optional<engine::Vec3> last_;  // the layer's position a frame ago, while the drop window is open
    // A person's watch: the distance from the spot over the last two frames, and the last two passes.
    float nearer_ = -1.0f, nearest_ = -1.0f;
    std::optional<float> passed_, passedBefore_;
    std::optional<float> tapAt_;  // game time of a decided tap
    std::minstd_rand random_{7u};
};
