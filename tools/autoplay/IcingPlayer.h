#pragma once
#include <bitset>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "tools/autoplay/CakeView.h"
#include "tools/autoplay/PhasePlayer.h"
#include "tools/autoplay/PlayerStyle.h"

class PhaseController_Icing;

// Pipes the design of a cream phase. The turntable turns the cake under a still finger, so the bot sweeps
// rings, on the side at a height and on the top at a radius, at most 0.09 apart, and holds the finger
// down only while the tool is over cream that wants the colour in hand: bands and rings come out whole,
// stripes, spirals and dots in pieces. A ring is done once the tool has passed all of it.
// The colours go one after the other, each first putting right what others spilled onto its part, and
// the spots deepest inside each colour's part are kept bare until everything else is right.
// Once the design is done it may paint surface the design leaves empty, which costs no match, until the
// continue button shows (or, in a last phase, until the phase is full).
// Played as a person (careful, rough), it sees only the design and the cake: it lays each ring of a
// colour's part once at its style's spacing, the finger down wherever the design under the nozzle wants
// that colour, then (careful) goes over the spots that still look bare or wrong, then covers bare cake.
// Where the finger would go down on board film (a touch that peels pipes nothing), it peels first.
class IcingPlayer : public PhasePlayer {
public:
    IcingPlayer(PhaseController_Icing& phase, const PlayerStyle& style);

    void step(Finger& finger, const CakeView& view) override;
    bool wantsContinue() const override { return designDone_; }

private:
    // One vertex of the cream surface with the colour the design wants there.
    struct Spot {
        engine::Vec3 at{0.0f};
        enum class Face { Side, Top, Under } face = Face::Side;
        float height = 0.0f, radius = 0.0f;
        int channel = 3;     // the design's dominant channel
        float value = 0.0f;  // its value there
        bool gaveUp = false;      // out of reach: left alone
        bool reserved = false;    // kept bare for the end
        bool gaveUpLast = false;  // out of reach even at the end
        bool laid = false;        // a person's ring has passed it
        bool mended = false;      // a person's second look has passed it
    };
    // Painting one channel over the spots that want it: only those another colour spilled onto, when
    // `spilt`; the patch kept for last too, when `reserve`. The filler paints empty surface.
    struct Job {
        int channel = 0;
        bool filler = false;
        bool spilt = false;
        bool reserve = false;
        bool mend = false;  // a person's second look at what is bare or wrong
    };

    void plan(const CakeView& view);
    void chooseReserve();
    bool wanted(size_t i, const Job& job) const;
    bool harmed(size_t i, int channel) const;
    bool bare(size_t i) const;
    bool choose(const Job& job);
    std::optional<Track> ringFor(const Job& job) const;
    bool pickNext();
    void begin(const Job& job, const Track& ring);
    bool inBand(const Spot& s, const Track& track) const;
    void giveUpBand();
    bool pickNextAsPerson();
    bool pipeHere(const engine::Vec3& tool) const;
    bool paysHere(const engine::Vec3& tool, const Job& job) const;
    void runTrack(Finger& finger, const CakeView& view);
    // Marks the ring's angles from `from` to `to` (degrees round the axis) as passed.
    void cover(float from, float to);

    PlayerStyle style_;
    engine::Ref<PhaseController_Icing> phase_;
    std::vector<Spot> spots_;
    std::vector<int> colours_;  // the channels the design uses
    int filler_ = 0;
    bool hasColours_ = false;
    Job job_;
    bool planned_ = false;
    bool designDone_ = false;

    std::optional<Track> track_;
    float turned_ = 0.0f;        // degrees the turntable turned since the track began
    std::bitset<72> covered_;    // 5-degree pieces of the ring the tool has passed
    std::optional<float> lastAngle_;
    float azimuth_ = 0.0f;
    int framesWithoutAim_ = 0;
    int pickerWait_ = 0;
    int fillRounds_ = 0;
    std::optional<engine::Vec2> peelAt_;  // where the finger peels the film before it pipes there
    float peelTurned_ = 0.0f;
};
