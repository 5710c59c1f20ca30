#pragma once
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "tools/autoplay/PhasePlayer.h"

class PhaseController;

// Smooths as a person does, from what the screen shows: the cake's outline. Strokes run up and then down
// the outline at a person's pace, a little left or right of its middle each time, with the finger lifted
// for a moment between them. Goes on once the bar is nearly full, where there is a continue button.
class SweepPlayer : public PhasePlayer {
public:
    explicit SweepPlayer(PhaseController& phase) : phase_(&phase) {}

    void step(Finger& finger, const CakeView& view) override;
    bool wantsContinue() const override;

    static constexpr float PIXELS_PER_SECOND = 170.0f;  // on a 960-pixel-high screen
    static constexpr float PAUSE_SECONDS = 0.35f;

private:
    engine::Ref<PhaseController> phase_;
    int stroke_ = 0;
    float along_ = 0.0f;  // 0..1 of the current stroke
    float paused_ = 0.0f;
};
