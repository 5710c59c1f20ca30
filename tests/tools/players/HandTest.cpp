// The hand feeds the engine's input as a person's finger would: late, smooth, and never a press and a
// release in one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Input.h"
#include "tools/players/Hand.h"

namespace {

using engine::Input;
using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

// What Input reports after one step of the hand. The down and up flags mark the frames of a press
// and a release, while held covers the time between.
struct Sample {
    float time;
    bool down, held, up;
    Vec2 at;
};

// Runs the hand frame by frame from `from` for `seconds`, as the app loop would.
std::vector<Sample> run(Hand& hand, float from, float seconds) {
    std::vector<Sample> out;
    for (float t = from; t < from + seconds; t += kFrame) {
        // The frame has to begin before the hand steps, so that the press and release flags read
        // below belong to this frame.
        Input::beginFrame();
        hand.step(t);
        out.push_back({t, Input::pointerDown(), Input::pointerHeld(), Input::pointerUp(), Input::pointerPosition()});
    }
    return out;
}

TEST(HandTest, AStrokeStartsAReactionTimeLateFollowsASmoothPathAndLifts) {
    // Input is static and shared by all tests, so each one clears what the last left behind.
    Input::reset();
    Hand hand({0.25f, 0.40f, 0.0f, 0.0f, 400.0f});
    hand.stroke({{100, 300}, {300, 300}}, 1.0f);
    const std::vector<Sample> s = run(hand, 1.0f, 2.0f);
    const auto down = std::find_if(s.begin(), s.end(), [](const Sample& x) { return x.down; });
    ASSERT_NE(down, s.end());
    // The first two numbers of the hand bound its reaction: a stroke asked for at 1.0 goes down
    // between 1.25 and 1.40. The upper limit gets one more frame because a press shows only at the
    // next step.
    EXPECT_GE(down->time, 1.25f - 1e-4f);
    EXPECT_LE(down->time, 1.40f + kFrame);
    EXPECT_NEAR(down->at.x, 100.0f, 1.0f);
    // Minimum jerk: slow at both ends, fastest in the middle, never back.
    float lastX = down->at.x, fastest = 0.0f, firstStep = -1.0f;
    // Follows x from the press until the finger is no longer held; a negative firstStep means that
    // no step has been taken yet.
    for (auto it = down + 1; it != s.end() && it->held; ++it) {
        const float step = it->at.x - lastX;
        EXPECT_GE(step, -1e-3f);
        if (firstStep < 0.0f) firstStep = step;
        fastest = std::max(fastest, step);
        lastX = it->at.x;
    }
    EXPECT_LT(firstStep, fastest * 0.2f);
    const auto up = std::find_if(s.begin(), s.end(), [](const Sample& x) { return x.up; });
    ASSERT_NE(up, s.end());
    EXPECT_NEAR(up->at.x, 300.0f, 1.0f);
    EXPECT_FALSE(hand.busy());
}

TEST(HandTest, TapsAreDownForAFrameAndTheNextNeverGoesDownInTheFrameOfARelease) {
    Input::reset();
    Hand hand({0.25f, 0.25f, 2.0f, 0.1f, 900.0f});
    hand.tap({50, 50}, 0.0f);
    hand.tap({80, 80}, 0.0f);  // due at once: it has to wait for a frame of its own
    const std::vector<Sample> s = run(hand, 0.0f, 1.0f);
    int downs = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_FALSE(s[i].down && s[i].up) << "at " << s[i].time;
        // Looking one frame back as well keeps at least one frame between a release and the next
        // press.
        if (i > 0) { EXPECT_FALSE(s[i].down && s[i - 1].up) << "down right after a release at " << s[i].time; }
        downs += s[i].down ? 1 : 0;
    }
    // The second tap is delayed, not dropped.
    EXPECT_EQ(downs, 2);
}

TEST(HandTest, TurnsOvershootAndAHeldFingerTrembles) {
    Input::reset();
    Hand hand({0.25f, 0.25f, 2.0f, 0.1f, 600.0f});
    hand.stroke({{100, 100}, {300, 100}, {300, 300}}, 0.0f, 0.5f);
    const std::vector<Sample> s = run(hand, 0.0f, 3.0f);
    float furthest = 0.0f, lowest = 1e9f, highest = -1e9f;
    for (const Sample& x : s) {
        if (!x.held) continue;
        furthest = std::max(furthest, x.at.x);
        // Only late frames with y within 5 of the stroke's end at 300 count, which keeps the swing
        // at the corner, near y = 100, out of the tremble.
        if (x.time > s.back().time - 2.0f && std::abs(x.at.y - 300.0f) < 5.0f) lowest = std::min(lowest, x.at.x), highest = std::max(highest, x.at.x);
    }
    // The corner is at x = 300, so the finger must run more than 10 past it.
    EXPECT_GT(furthest, 310.0f) << "runs on past the turn";
    // Had no frame matched above, the difference would be about -2e9 and this check would fail.
    EXPECT_GT(highest - lowest, 0.5f) << "a held finger is never quite still";
    EXPECT_LT(highest - lowest, 8.0f);
}

TEST(HandTest, ASlideMovesTheHeldFingerAndCancelLiftsIt) {
    Input::reset();
    Hand hand({0.25f, 0.25f, 0.0f, 0.0f, 900.0f});
    // The hold of 30 seconds outlasts the whole test, so the release further down can only come
    // from cancel().
    hand.press({200, 200}, 30.0f, 0.0f);
    run(hand, 0.0f, 1.0f);
    ASSERT_TRUE(hand.down());
    hand.slide({200, 260}, 1.0f);
    run(hand, 1.0f, 1.0f);
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_NEAR(Input::pointerPosition().y, 260.0f, 0.5f);
    hand.cancel();
    // The release shows in the frames after cancel(), so the hand has to be stepped on for it to
    // reach the input.
    const std::vector<Sample> s = run(hand, 2.0f, 0.2f);
    EXPECT_TRUE(std::any_of(s.begin(), s.end(), [](const Sample& x) { return x.up; }));
    EXPECT_FALSE(hand.busy());
}

TEST(HandTest, TimedPressesGoDownWhenPlannedWithoutAReactionAndFollowInTurn) {
    Input::reset();
    Hand hand({0.25f, 0.40f, 0.0f, 0.0f, 900.0f});
    hand.pressAt({200, 200}, 0.5f, 1.0f);
    hand.pressAt({200, 200}, 2.0f, 0.5f);
    const std::vector<Sample> s = run(hand, 0.0f, 3.0f);
    std::vector<float> downs, ups;
    for (const Sample& x : s) {
        if (x.down) downs.push_back(x.time);
        if (x.up) ups.push_back(x.time);
    }
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 2u);
    // With a reaction of at least 0.25 the press would come at 0.75 or later, far outside this
    // tolerance.
    EXPECT_NEAR(downs[0], 0.5f, kFrame + 1e-4f);
    // Planned time plus hold: 0.5 + 1.0 = 1.5. Two frames are allowed, as press and release can
    // each come a frame late.
    EXPECT_NEAR(ups[0], 1.5f, 2 * kFrame);
    EXPECT_NEAR(downs[1], 2.0f, kFrame + 1e-4f);
    EXPECT_NEAR(ups[1], 2.5f, 2 * kFrame);
}

}  // namespace
