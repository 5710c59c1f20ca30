#pragma once
#include <optional>

#include "engine/math/Math.h"
#include "tools/autoplay/PhasePlayer.h"

// Drops the swinging layer: taps the play area when the layer, one frame on, will hang nearly straight
// over its landing spot (where the indicator shows strongest). After a miss it waits for the next swing.
class DropPlayer : public PhasePlayer {
public:
    void step(Finger& finger, const CakeView& view) override;
    bool wantsContinue() const override { return false; }

private:
    std::optional<engine::Vec3> last_;  // the layer's position a frame ago, while the drop window is open
};
