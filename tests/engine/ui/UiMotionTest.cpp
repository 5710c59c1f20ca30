/*
 * Plays tweens and a particle burst frame by frame and checks how they start, move and come to
 * rest. Each call to frame advances the world by 1/60 second, so a duration turns into a fixed
 * number of calls and no test waits in real time. The tests start an effect, run more frames than
 * it needs, then check that the object is back in its resting state.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleBurst.h"
#include "engine/ui/UiTween.h"

using namespace engine;

class UiMotionTest : public UiTest {};

TEST_F(UiMotionTest, PopOvershootsAndSettlesWhilePaused) {
    EXPECT_FLOAT_EQ(UiTween::popCurve(0.0f, 1.15f), 0.0f);
    // The curve peaks at 0.6 of its time, where it equals the overshoot passed in, then settles to
    // 1.
    EXPECT_FLOAT_EQ(UiTween::popCurve(0.6f, 1.15f), 1.15f);
    EXPECT_FLOAT_EQ(UiTween::popCurve(1.0f, 1.15f), 1.0f);

    GameObject* star = place("Star", nullptr, {0, 0}, {80, 80});
    star->transform()->setLocalScale(Vec3(0.8f));
    auto* tween = star->addComponent<UiTween>();
    frame();
    // With game time stopped the pop must still advance, as it would over a paused game.
    Time::setTimeScale(0.0f);
    tween->pop();
    // The first value applies inside pop itself, so the object does not flash at full size for a
    // frame.
    EXPECT_FLOAT_EQ(star->transform()->localScale().x, 0.0f);
    float highest = 0;
    for (int i = 0; i < 20; ++i) {
        frame();
        highest = std::max(highest, star->transform()->localScale().x);
    }
    // The curve multiplies the object's own scale: 0.8 * 1.15 = 0.92. Frames may fall just beside
    // the peak, hence the tolerance.
    EXPECT_NEAR(highest, 0.8f * 1.15f, 0.02f);
    EXPECT_FLOAT_EQ(star->transform()->localScale().x, 0.8f);  // back to its own scale
    EXPECT_FALSE(tween->isPlaying());

    // A pop cut short by hiding the object leaves it at its own scale too.
    tween->pop();
    frame();
    star->setActive(false);
    EXPECT_FLOAT_EQ(star->transform()->localScale().x, 0.8f);
    Time::setTimeScale(1.0f);
}

TEST_F(UiMotionTest, ShakeAndFadeReturnToRest) {
    GameObject* label = place("Instruction", nullptr, {0, 0}, {300, 60});
    auto* group = label->addComponent<CanvasGroup>();
    auto* tween = label->addComponent<UiTween>();
    frame();

    tween->shake();
    bool moved = false;
    for (int i = 0; i < 30; ++i) {
        frame();
        // Remembers any movement, because a swing can pass through zero and the final position is
        // zero again.
        moved = moved || label->transform()->localPosition().x != 0.0f;
    }
    EXPECT_TRUE(moved);
    EXPECT_FLOAT_EQ(label->transform()->localPosition().x, 0.0f);

    tween->fadeOut(0.2f, true);
    // 0.2 seconds is 12 frames; the other three are slack.
    for (int i = 0; i < 15; ++i) frame();
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(label->activeSelf());

    label->setActive(true);
    tween->fadeIn(0.2f);
    // Starting the fade must not jump ahead: alpha is still 0 until a frame runs.
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    for (int i = 0; i < 15; ++i) frame();
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
}

TEST_F(UiMotionTest, ConfettiFliesFallsAndEnds) {
    GameObject* spot = place("Confetti", nullptr, {0, 0}, {100, 20});
    auto* burst = spot->addComponent<ParticleBurst>();
    burst->count = 50;
    frame();

    // Notes the first number after the seed, then seeds again. If play drew from this generator,
    // the last check would read a later number and fail.
    Random::seed(7);
    const float expected = Random::range(0.0f, 1.0f);
    Random::seed(7);
    burst->play();
    EXPECT_TRUE(burst->isPlaying());
    EXPECT_EQ(burst->aliveCount(), 50);

    UiGeometry first;
    UiNode node;
    burst->populate(first, node);
    // Each piece is a quad with four vertices of its own.
    EXPECT_EQ(first.vertices().size(), 50u * 4u);

    for (int i = 0; i < 60; ++i) frame();
    UiGeometry later;
    burst->populate(later, node);
    float lowest = 1e9f;
    for (const UiVertex& v : later.vertices()) lowest = std::min(lowest, v.position.y);
    EXPECT_LT(lowest, 0.0f);  // some pieces fell below where they started

    // With the 60 frames above this makes 210, or 3.5 seconds, by which time the last piece must
    // be gone.
    for (int i = 0; i < 150; ++i) frame();
    EXPECT_FALSE(burst->isPlaying());
    // The game's random sequence is untouched.
    EXPECT_FLOAT_EQ(Random::range(0.0f, 1.0f), expected);
}
