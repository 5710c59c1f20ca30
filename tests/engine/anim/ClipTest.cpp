/*
 * Samples animation clips directly, with no world or animator, and compares the values with ones
 * worked out by hand. The first test covers key order, interpolation, stepping and clip length.
 * The second checks the ready-made pop, shake and fade clips at the times that define their shape.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimationClips.h"

using namespace engine;

namespace {

void expectNear(const Vec4& a, const Vec4& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

}  // namespace

TEST(ClipTest, TracksHoldAtTheEndsAndInterpolateBetweenKeys) {
    AnimationClip clip;
    // Added out of order on purpose: the track keeps its keys by time.
    clip.key("", AnimatedProperty::Position, 3, {2, 4, 0, 0})
        .key("", AnimatedProperty::Position, 0, {0, 0, 0, 0})
        .key("", AnimatedProperty::Position, 1, {2, 0, 0, 0})
        .key("arm", AnimatedProperty::Active, 0, {1, 0, 0, 0})
        .key("arm", AnimatedProperty::Active, 1, {0, 0, 0, 0});
    // Five keys make two tracks, since keys with the same path and property are gathered into one.
    ASSERT_EQ(clip.tracks.size(), 2u);
    const AnimationTrack& position = clip.tracks[0];
    const AnimationTrack& active = clip.tracks[1];

    // The times lie before, on, between and after the keys. At 0.99 s the position is 0.99 * 2 =
    // 1.98 while the active flag still reads 1, and it drops to 0 exactly at 1 s.
    struct Case {
        float time;
        Vec4 position;
        float active;
    } cases[] = {
        {-1.0f, {0, 0, 0, 0}, 1}, {0.0f, {0, 0, 0, 0}, 1}, {0.5f, {1, 0, 0, 0}, 1}, {0.99f, {1.98f, 0, 0, 0}, 1},
        {1.0f, {2, 0, 0, 0}, 0},  {2.0f, {2, 2, 0, 0}, 0}, {3.0f, {2, 4, 0, 0}, 0}, {10.0f, {2, 4, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        expectNear(position.sample(c.time), c.position);
        EXPECT_EQ(active.sample(c.time).x, c.active) << "active flags step, never blend";
    }
    EXPECT_EQ(clip.duration(), 3.0f);
    clip.event(4.5f, "late");
    EXPECT_EQ(clip.duration(), 4.5f) << "an event past the last key lengthens the clip";
    // A length set by hand wins over the keys and events, even when it is shorter than both.
    clip.length = 2.0f;
    EXPECT_EQ(clip.duration(), 2.0f);
}

TEST(ClipTest, ReadyMadeClips) {
    const AnimationClip pop = AnimationClips::pop(0.5f);
    ASSERT_EQ(pop.tracks.size(), 1u);
    EXPECT_EQ(pop.tracks[0].property, AnimatedProperty::Scale);
    expectNear(pop.tracks[0].sample(0.0f), {0, 0, 0, 0});
    // The scale overshoots to 1.15 at 0.3 s before it settles at 1.
    expectNear(pop.tracks[0].sample(0.3f), {1.15f, 1.15f, 1.15f, 0});
    expectNear(pop.tracks[0].sample(0.5f), {1, 1, 1, 0});

    const AnimationClip shake = AnimationClips::shake(0.6f, 10.0f, "label");
    EXPECT_EQ(shake.tracks[0].path, "label");
    float widest = 0;
    // The peak is searched for in steps of 0.01 s, so the test does not depend on which key holds
    // it.
    for (float t = 0; t <= 0.6f; t += 0.01f) widest = std::max(widest, std::abs(shake.tracks[0].sample(t).z));
    EXPECT_NEAR(widest, 10.0f, 1e-4f);
    expectNear(shake.tracks[0].sample(0.6f), {0, 0, 0, 0});

    const Color red(1, 0, 0, 0.8f);
    const AnimationClip out = AnimationClips::fadeOut(1.0f, red, "", "_EmissionColor");
    EXPECT_EQ(out.tracks[0].colorProperty, "_EmissionColor");
    expectNear(out.tracks[0].sample(0.0f), red);
    // The colour stays red while alpha goes from 0.8 to half of that.
    expectNear(out.tracks[0].sample(0.5f), {1, 0, 0, 0.4f});
    expectNear(AnimationClips::fadeIn(1.0f, red).tracks[0].sample(1.0f), red);
}
