#pragma once
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/players/CakeSight.h"
#include "tools/players/Hand.h"
#include "tools/players/Look.h"

// A player who knows only the screen: about four looks a second at the rendered picture and the
// interface's elements, and a hand that answers a quarter to four tenths of a second later. It plays
// levels A to B from the selection screen, the way a person would:
//   ScreenPlayer player(1, 20, ScreenPlayer::Style::careful());
//   each frame: player.step(now); if (player.wantsLook(now)) ... player.see(look);
class ScreenPlayer {
public:
    struct Style {
        std::string name;
        Hand::Traits hand;
        float ringGap = 12.0f;         // pixels between neighbouring strands, on average
        float leftOver = 0.02f;        // share of the cake still wrong at which the cream is good enough
        float enoughMatch = 0.94f;     // bar fill (the match) at which piping is good enough
        bool secondLook = true;        // goes over the cake again before moving on
        float smoothEnough = 0.97f;    // bar fill at which smoothing is done
        float smoothSpeed = 170.0f;    // pixels a second the spatula is drawn, on a 960-pixel-high screen
        int swingCrossings = 4;        // of the drop's swing watched before tapping
        float tapSpread = 0.04f;       // seconds a tap comes early or late
        float leastHold = 4.0f;        // seconds a ring is held at least

        static Style careful();
        static Style casual();
        static Style rough();
        // "careful", "casual" or "rough".
        static std::optional<Style> named(std::string_view name);
    };

    ScreenPlayer(int firstLevel, int lastLevel, Style style);

    static constexpr float LOOK_INTERVAL = 0.25f;
    // Game seconds in one level after which the player counts as stuck and stops.
    static constexpr float LEVEL_PATIENCE = 240.0f;

    void step(float now) { hand_.step(now); }
    bool wantsLook(float now) const { return !finished_ && now >= nextLook_; }
    void see(const Look& look);

    bool finished() const { return finished_; }
    const std::string& error() const { return error_; }  // why it stopped early; empty otherwise

    struct PhaseTime {
        int level = 0;
        std::string kind;  // "icing", "smoothing" or "drop"
        float seconds = 0.0f;
    };
    const std::vector<PhaseTime>& phaseTimes() const { return phaseTimes_; }

private:
    struct Swatch {
        engine::Rect rect;
        engine::Rgba8 colour;
        bool selected = false;
    };
    bool dismissWindows(const Look& look);
    void chooseLevel(const Look& look);
    void playLevel(const Look& look);
    void notePhase(const Look& look, const std::string& kind);
    void pipe(const Look& look);
    // The colours the design wants round one ring of the cake (the top's at radius `along`, the
    // side's at that depth below the rim), at kAngles angles from the right, counter-clockwise.
    static constexpr int kAngles = 180;
    static std::vector<int> designRing(const std::function<int(sight::Drum::Place)>& wantAt, bool top, float along);
    // The cake as the last few looks in this view read it: strands and the tool sway a single reading.
    sight::Drum steady(const sight::Drum& seen);
    void readSpin(const std::vector<int>& ring, float now);
    float spin() const;         // the turn read so far, radians a second; 0 when not seen
    float turnSeconds() const;  // one turn of the turntable, a guess until it is seen
    // Plans a press at `finger` while the next part of `ring` that wants `colour` passes under the
    // nozzle; false (nothing planned) when the whole ring wants it or the turn is not known yet.
    bool pressWhereWanted(const std::vector<int>& ring, int colour, engine::Vec2 finger, float now);
    void smooth(const Look& look);
    void drop(const Look& look);
    void tap(const engine::UiElement& e, float seenAt);
    std::vector<Swatch> swatches(const Look& look) const;
    float toolLift(const Look& look) const { return look.frame.height * 0.125f; }

    int last_, next_;
    Style style_;
    Hand hand_;
    std::minstd_rand random_;
    float nextLook_ = 0.0f;
    bool finished_ = false;
    std::string error_;

    // The level and phase under way, as the labels show them.
    int level_ = 0;
    float levelSince_ = 0.0f;
    std::string phase_;
    float phaseSince_ = 0.0f;
    std::vector<PhaseTime> phaseTimes_;

    // Piping: how much was wrong after each strand, to see when more strands stop helping.
    std::vector<int> wrongHistory_;
    bool holding_ = false;  // a ring under way
    bool timed_ = false;    // piped in presses timed to the turn, not held
    int holdRing_ = -1, holdColour_ = 0;
    float holdSince_ = 0.0f;
    std::vector<int> holdWrong_;
    std::vector<signed char> previousClasses_;  // each cake cell's colour at the last look
    // The design's top round a ring at the last look, and the turntable's turns read from it (radians a
    // second, counter-clockwise on the screen).
    std::vector<int> designTurn_;
    float designTurnAt_ = -1.0f;
    std::vector<float> spins_;
    // The cake as read at the last look, to see the view hold still, and since when the player waits.
    std::optional<sight::Drum> lastDrum_;
    std::vector<sight::Drum> recentDrums_;
    float waitSince_ = -1.0f;
    // Smoothing: strokes drawn so far, and what the bar showed a round of strokes ago.
    int smoothRow_ = 0;
    float smoothFillBefore_ = -1.0f;
    // Drop: when the swinging layer crossed the cake's middle, and whether the tap is on its way.
    std::vector<float> crossings_;
    float lastSwingOffset_ = 0.0f;
    float lastSwingAt_ = -1.0f;
    float droppedAt_ = -1.0f;
};
