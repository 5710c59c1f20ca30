#pragma once
#include <deque>
#include <random>

#include "engine/math/Math.h"

// A person's hand on the screen, fed into the engine's input once a frame. Plans come from the eyes and
// start only after a reaction delay; each stroke follows a minimum-jerk path with a small tremor, runs a
// little past its turns before it comes back, and the finger lifts between strokes. Pixels from the
// bottom-left corner, times in seconds of unscaled game time.
class Hand {
public:
    struct Traits {
        float reactionMin = 0.25f, reactionMax = 0.40f;  // from a look to the hand's answer
        float tremorPixels = 1.5f;                       // amplitude of the shake
        float overshoot = 0.08f;                         // of a segment's length, past its end
        float speed = 900.0f;                            // pixels a second along a stroke
    };

    explicit Hand(const Traits& traits, unsigned seed = 20270104u);

    // Down at `from`, along each point in turn, up at the last one; starts a reaction time after `seenAt`.
    // `speed` in pixels a second, the hand's own when 0: a spatula is drawn slower than a finger flicks.
    void stroke(const std::vector<engine::Vec2>& points, float seenAt, float holdAtEnd = 0.0f, float speed = 0.0f);
    // Down at `at` and held there for `seconds`, then up.
    void press(const engine::Vec2& at, float seconds, float seenAt);
    void tap(const engine::Vec2& at, float seenAt) { press(at, 0.0f, seenAt); }
    // A tap timed ahead, as to a rhythm: at `when` itself, with no reaction time on top.
    void tapAt(const engine::Vec2& at, float when) { pressAt(at, when, 0.0f); }
    // Down at `when`, timed ahead like a tap, and held there for `seconds`.
    void pressAt(const engine::Vec2& at, float when, float seconds);
    // While holding: slides the held finger to `at`, a reaction time after `seenAt`, and holds on there.
    void slide(const engine::Vec2& at, float seenAt);
    // Drops every plan not begun yet; a stroke under way ends with a lift.
    void cancel();
    // True while something is planned or under way.
    bool busy() const { return !plans_.empty(); }
    bool down() const { return down_; }
    engine::Vec2 position() const { return at_; }

    // Feeds this frame's pointer events; call at the start of every frame.
    void step(float now);

private:
    struct Segment {
        engine::Vec2 from{0.0f}, to{0.0f};
        float duration = 0.0f;
    };
    struct Plan {
        std::vector<Segment> segments;
        float start = -1.0f;  // fixed once the reaction time is drawn
        float delay = 0.0f;
        float seenAt = 0.0f;
        float hold = 0.0f;
    };
    void addPlan(std::vector<engine::Vec2> points, float seenAt, float hold, bool react = true, float speed = 0.0f);
    engine::Vec2 tremor(float now) const;

    Traits traits_;
    std::minstd_rand random_;
    std::deque<Plan> plans_;
    bool down_ = false;
    bool upThisFrame_ = false;
    engine::Vec2 at_{0.0f};
    float phase_[4] = {};
};
