#pragma once
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "tools/autoplay/CakeView.h"
#include "tools/autoplay/PhasePlayer.h"
#include "tools/autoplay/PlayerStyle.h"

class MorfMesh;
class PhaseController;

// Smooths the cream of a smoothing phase: holds the spatula still on a ring of the turning cake, side or
// top, until the ring's morph steps are done or stop advancing, then moves to the ring with the most
// smoothing left. The match does not change while smoothing, so the continue button is taken as soon as
// it shows; a last phase has none and is smoothed until its progress is full. A person goes on only once
// the cream looks smooth: the bar nearly full.
class SmoothingPlayer : public PhasePlayer {
public:
    SmoothingPlayer(PhaseController& phase, const PlayerStyle& style);

    void step(Finger& finger, const CakeView& view) override;
    bool wantsContinue() const override;

private:
    struct Spot {
        bool top = false, under = false;
        float height = 0.0f, radius = 0.0f;
        std::vector<char> reachable;  // per morph step: can the spatula advance it here
    };

    void plan(const CakeView& view);
    float bandDeficit(const Track& track) const;
    bool pickTrack();

    PlayerStyle style_;
    engine::Ref<PhaseController> phase_;
    engine::Ref<MorfMesh> mesh_;
    std::vector<Spot> spots_;
    std::vector<Track> candidates_;
    std::vector<int> resting_;  // per candidate: the pass in which it last stalled
    int pass_ = 0;
    bool planned_ = false;

    std::optional<size_t> track_;
    float turned_ = 0.0f;
    float lastCheck_ = 0.0f;      // turned_ at the last progress check
    float startDeficit_ = 0.0f;
    float checkDeficit_ = 0.0f;
    float azimuth_ = 0.0f;
    int frames_ = 0;
    int framesWithoutAim_ = 0;
};
