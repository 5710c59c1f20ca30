/*
 * Checks the math helpers against values worked out by hand, mostly at their edges: halves,
 * infinities and NaN in rounding, factors outside 0 to 1, zero-length vectors, opposite
 * directions, and rotations where Euler angles are not unique. Exact comparison is used where a
 * function promises an exact result and a tolerance where float error is expected. Rotations are
 * compared through sameRotation(), since a quaternion and its negative turn alike. The larger
 * input sets come from fixed seeds, so a failure repeats.
 */
#include "engine/math/Math.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace engine {
namespace {

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// q and -q are the same rotation.
bool sameRotation(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

// Adding 0.5 and cutting off would turn 2.5 into 3; here a tie goes to the even neighbour, 2.
// Values beyond the int range, infinities included, stop at its limits.
TEST(MathRound, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float in;
        int out;
    };
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // before the minus is applied. 2147483520 is the largest float below 2^31 and must come
    // through unchanged.
    const Case cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2},    {3.5f, 4},   {-0.5f, 0},
                          {-1.5f, -2}, {-2.5f, -2}, {-3.5f, -4},  {2.4999998f, 2}, {2.5000002f, 3},
                          {-2.6f, -3}, {0.0f, 0},   {8388607.5f, 8388608}, {1e10f, 2147483647},
                          {-1e10f, -2147483647 - 1}, {2147483520.0f, 2147483520}, {2147483648.0f, 2147483647},
                          {-2147483648.0f, -2147483647 - 1}, {std::numeric_limits<float>::infinity(), 2147483647},
                          {-std::numeric_limits<float>::infinity(), -2147483647 - 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
        // Beyond this the int result may have been limited, so it no longer matches the float one.
        if (std::abs(c.in) < 1e9f) {
            EXPECT_EQ(round(c.in), static_cast<float>(c.out)) << c.in;
        }
    }
    // NaN has no nearest integer and converting it directly is undefined in C++, so it is pinned
    // to 0.
    EXPECT_EQ(roundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    // Floats of every size, with fractions down to sixteenths and up past 2^24, agree with round().
    std::uint32_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        // Unsigned overflow wraps, which makes this a simple repeatable generator.
        seed = seed * 1664525u + 1013904223u;
        const float unit = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f;  // [-1, 1)
        // The exponent runs from -4 to 26, so values stay below 2^26 in size and the cast to int
        // in the next check is in range.
        const float v = std::ldexp(unit, static_cast<int>(seed % 31u) - 4);
        ASSERT_EQ(roundToInt(v), static_cast<int>(round(v))) << v;
    }
    // Rounding down and cutting off differ below zero: a cast would give 0 here.
    EXPECT_EQ(floorToInt(-0.5f), -1);
    EXPECT_EQ(ceilToInt(-0.5f), 0);
}

TEST(MathLerp, ClampsTheFactor) {
    EXPECT_EQ(lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_EQ(lerp(2.0f, 4.0f, 2.0f), 4.0f);
    EXPECT_EQ(lerp(2.0f, 4.0f, 0.25f), 2.5f);
    // The unclamped form goes on along the line: 2 + 2 * 2 = 6.
    EXPECT_EQ(lerpUnclamped(2.0f, 4.0f, 2.0f), 6.0f);
    expectNear(lerp(Vec3(0.0f), Vec3(1.0f, 2.0f, 3.0f), 5.0f), Vec3(1.0f, 2.0f, 3.0f));
    expectNear(lerp(Vec3(0.0f), Vec3(1.0f, 2.0f, 3.0f), -5.0f), Vec3(0.0f));
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(lerpColor(red, clear, 3.0f), clear);
    EXPECT_EQ(lerp(red, clear, -3.0f), red);

    // Equal ends would divide by zero; the answer is 0.
    EXPECT_EQ(inverseLerp(1.0f, 1.0f, 5.0f), 0.0f);
    EXPECT_EQ(inverseLerp(0.0f, 10.0f, 15.0f), 1.0f);
    EXPECT_EQ(inverseLerp(0.0f, 10.0f, -5.0f), 0.0f);
    // The ends may be given in falling order: (2.5 - 10) / (0 - 10) = 0.75.
    EXPECT_EQ(inverseLerp(10.0f, 0.0f, 2.5f), 0.75f);
    // The first two arguments are the ends and the third the factor, unlike GLSL's smoothstep.
    // Factor 2 is clamped to 1 and gives the far end.
    EXPECT_EQ(smoothStep(0.0f, 10.0f, 2.0f), 10.0f);
}

TEST(MathScalar, WrapsAndSigns) {
    // Zero counts as positive, and so does negative zero.
    EXPECT_EQ(sign(0.0f), 1.0f);
    EXPECT_EQ(sign(-0.0f), 1.0f);
    EXPECT_EQ(sign(-3.0f), -1.0f);
    // The result stays in [0, length) for negative input too, where fmod would give -1.
    EXPECT_FLOAT_EQ(repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_FLOAT_EQ(repeat(725.0f, 360.0f), 5.0f);
    // Goes up to 2 and back down over a period of 4, so 3 is one step back from the top; -1
    // mirrors to 1.
    EXPECT_FLOAT_EQ(pingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(pingPong(-1.0f, 2.0f), 1.0f);
    // The shorter way round: 10 - 350 = -340, plus a full turn is 20. An exact half turn comes out
    // as +180.
    EXPECT_FLOAT_EQ(deltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(deltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(deltaAngle(0.0f, 180.0f), 180.0f);
    // A step longer than the distance stops at the target.
    EXPECT_EQ(moveTowards(0.0f, 1.0f, 5.0f), 1.0f);
    EXPECT_EQ(moveTowards(0.0f, -1.0f, 0.25f), -0.25f);
    EXPECT_EQ(clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_TRUE(approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(approximately(1.0f, 1.001f));
}

TEST(MathAngle, ParallelOppositeAndZeroVectors) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> component(-10.0f, 10.0f);
    for (int i = 0; i < 500; ++i) {
        const Vec3 v(component(random), component(random), component(random));
        // Compared exactly on purpose. Rounding can leave the cosine just under 1, and acos(1 -
        // 6e-8) is already about 0.02 degrees.
        ASSERT_EQ(angle(v, v), 0.0f) << i;
        ASSERT_EQ(angle(v, v * 2.0f), 0.0f) << i;
        ASSERT_EQ(angle(v, -v), 180.0f) << i;
    }
    // A zero vector has no direction, so the angle is defined as 0 and not NaN.
    EXPECT_EQ(angle(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f)), 0.0f);
    EXPECT_EQ(angle(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f)), 0.0f);
    EXPECT_FLOAT_EQ(angle(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 3.0f)), 90.0f);
    EXPECT_FLOAT_EQ(angle(Vec3(1.0f, 0.0f, 0.0f), Vec3(1.0f, 1.0f, 0.0f)), 45.0f);
    // Seen about +Y, turning from +Z to +X is positive, the same sense as a positive Y angle in
    // eulerDegrees().
    EXPECT_FLOAT_EQ(signedAngle(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)), 90.0f);
    EXPECT_FLOAT_EQ(signedAngle(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)), -90.0f);
}

TEST(MathVector, SafeNormalizeAndPlanes) {
    EXPECT_EQ(safeNormalize(Vec3(0.0f)), Vec3(0.0f));
    // A very short vector is treated as zero, so that noise does not become a direction.
    EXPECT_EQ(safeNormalize(Vec3(9e-6f, 0.0f, 0.0f)), Vec3(0.0f));
    EXPECT_EQ(safeNormalize(Vec3(std::numeric_limits<float>::quiet_NaN())), Vec3(0.0f));
    expectNear(safeNormalize(Vec3(3.0f, 4.0f, 0.0f)), Vec3(0.6f, 0.8f, 0.0f));
    // The normal need not have length 1: 10 / 4 = 2.5 times (0, 2, 0) takes away exactly the 5.
    expectNear(projectOnPlane(Vec3(1.0f, 5.0f, 2.0f), Vec3(0.0f, 2.0f, 0.0f)), Vec3(1.0f, 0.0f, 2.0f));
    // A zero normal defines no plane, so the vector comes back unchanged.
    expectNear(projectOnPlane(Vec3(1.0f, 5.0f, 2.0f), Vec3(0.0f)), Vec3(1.0f, 5.0f, 2.0f));
    expectNear(reflect(Vec3(1.0f, -1.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f)), Vec3(1.0f, 1.0f, 0.0f));
    expectNear(moveTowards(Vec3(0.0f), Vec3(10.0f, 0.0f, 0.0f), 3.0f), Vec3(3.0f, 0.0f, 0.0f));
    // The target is closer than the step, so it must be hit exactly.
    EXPECT_EQ(moveTowards(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 3.0f), Vec3(1.0f, 0.0f, 0.0f));
}

TEST(MathRotation, NlerpTakesTheShorterArc) {
    const Quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    const Vec3 up(0.0f, 1.0f, 0.0f);
    // Same 90 degree turn stored as -q: the halfway point is still 45 degrees, not 135.
    const Quat quarterNegated = -angleAxis(90.0f, up);
    EXPECT_TRUE(sameRotation(nlerp(identity, quarterNegated, 0.5f), angleAxis(45.0f, up)));
    EXPECT_TRUE(sameRotation(slerp(identity, quarterNegated, 0.5f), angleAxis(45.0f, up)));
    // 270 degrees one way is 90 the other way.
    EXPECT_TRUE(sameRotation(nlerp(identity, angleAxis(270.0f, up), 0.5f), angleAxis(-45.0f, up)));
    // Factors are clamped, so 3 gives the end rotation and -3 the start.
    EXPECT_TRUE(sameRotation(nlerp(identity, quarterNegated, 3.0f), angleAxis(90.0f, up)));
    EXPECT_TRUE(sameRotation(nlerp(identity, quarterNegated, -3.0f), identity));
    // A straight blend of two quaternions is shorter than 1, so the result has to be normalised
    // again.
    EXPECT_FLOAT_EQ(glm::length(nlerp(identity, angleAxis(170.0f, up), 0.3f)), 1.0f);
    EXPECT_NEAR(angle(rotateTowards(identity, angleAxis(90.0f, up), 30.0f), identity), 30.0f, 1e-3f);
    // Stops at the target and does not turn past it.
    EXPECT_TRUE(sameRotation(rotateTowards(identity, angleAxis(90.0f, up), 500.0f), angleAxis(90.0f, up)));
}

TEST(MathRotation, LookRotation) {
    const Vec3 forward(0.0f, 0.0f, 1.0f);
    const Vec3 up(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(sameRotation(lookRotation(forward, up), Quat(1.0f, 0.0f, 0.0f, 0.0f)));
    // Without a direction to look in, the result is no rotation.
    EXPECT_TRUE(sameRotation(lookRotation(Vec3(0.0f), up), Quat(1.0f, 0.0f, 0.0f, 0.0f)));

    const Quat back = lookRotation(-forward, up);
    EXPECT_TRUE(sameRotation(back, angleAxis(180.0f, up)));
    // Turning back is done about the up axis, so +X flips. A turn about X would leave it alone and
    // put the view upside down.
    expectNear(back * Vec3(1.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f));

    const Quat right = lookRotation(Vec3(2.0f, 0.0f, 0.0f), up);
    // Only the direction of forward counts, not its length of 2.
    expectNear(right * forward, Vec3(1.0f, 0.0f, 0.0f));
    expectNear(right * up, up);

    // Forward along up: no NaN, +Z really points up and the frame stays a rotation.
    for (const Vec3& f : {up, -up, Vec3(1.0f, 0.0f, 0.0f)}) {
        // Passing the same vector twice leaves their cross product zero, so another side axis has
        // to be picked.
        const Quat q = lookRotation(f, f);
        ASSERT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        expectNear(q * forward, f);
    }
    expectNear(lookRotation(up, up) * up, -forward);  // tipped back, like a camera pitched up

    const Vec3 tilted(0.3f, 0.8f, -0.5f);
    const Quat q = lookRotation(tilted, up);
    expectNear(q * forward, safeNormalize(tilted));
    // Up cannot be matched exactly when looking at a slant, but the rotated up must still lean
    // towards it.
    EXPECT_GT(glm::dot(q * up, up), 0.0f);
    // The side axis stays level: there is no roll.
    EXPECT_NEAR(glm::dot(q * Vec3(1.0f, 0.0f, 0.0f), up), 0.0f, 1e-5f);
}

TEST(MathRotation, EulerOrderIsZThenXThenY) {
    expectNear(eulerDegrees(Vec3(0.0f, 90.0f, 0.0f)) * Vec3(0.0f, 0.0f, 1.0f), Vec3(1.0f, 0.0f, 0.0f));
    // X is applied before Y: +Z goes to -Y, which the Y turn leaves alone. The other order would
    // end at +X.
    expectNear(eulerDegrees(Vec3(90.0f, 90.0f, 0.0f)) * Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, -1.0f, 0.0f));
    // Z comes first: +X goes to +Y and stays there. With Y first it would end at -Z.
    expectNear(eulerDegrees(Vec3(0.0f, 90.0f, 90.0f)) * Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
}

TEST(MathRotation, EulerRoundTrips) {
    // X stays within 90 degrees of zero (300 is -60, 271 is -89); outside that range a different
    // triple describes the same rotation.
    const Vec3 angles[] = {{0, 0, 0},      {10, 20, 30},  {45, 180, 270}, {300, 5, 359},
                           {89, 10, 20},   {271, 350, 1}, {0, 359.5f, 0}, {30, 0, 180}};
    for (const Vec3& a : angles) {
        const Quat q = eulerDegrees(a);
        const Vec3 back = toEulerDegrees(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            // Compared around the circle, so 359.999 counts as close to 0.
            EXPECT_NEAR(std::abs(deltaAngle(back[i], a[i])), 0.0f, 2e-3f) << a.x << " " << a.y << " " << a.z;
        }
        EXPECT_TRUE(sameRotation(eulerDegrees(back), q));
    }
    // At the poles Y and Z share an axis: the angles change, the rotation must not.
    for (const Vec3& pole : {Vec3(90.0f, 30.0f, 40.0f), Vec3(-90.0f, 10.0f, 0.0f), Vec3(270.0f, 0.0f, 15.0f)}) {
        const Vec3 back = toEulerDegrees(eulerDegrees(pole));
        EXPECT_FALSE(std::isnan(back.x) || std::isnan(back.y) || std::isnan(back.z));
        // Compares rotations and not angles, as many pairs of Y and Z describe this one.
        EXPECT_TRUE(sameRotation(eulerDegrees(back), eulerDegrees(pole)));
    }
}

TEST(MathColor, FromHex) {
    const std::optional<Color> orange = colorFromHex("#FF8000");
    ASSERT_TRUE(orange.has_value());
    // Hex 80 is 128, so the channel is 128 / 255 and not quite a half. Six digits leave alpha at
    // 1.
    EXPECT_EQ(*orange, Color(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    const std::optional<Color> faint = colorFromHex("#00ff0080");
    ASSERT_TRUE(faint.has_value());
    // With eight digits the last two are alpha, and lower case is accepted.
    EXPECT_EQ(*faint, Color(0.0f, 1.0f, 0.0f, 128.0f / 255.0f));
    // Empty or bare "#", no "#", 5, 7 or 10 digits, letters past F, and a space, which
    // strtol-style parsing would skip.
    for (const char* bad : {"", "#", "FF8000", "#FF800", "#GG0000", "#FF8000F", "#FF8000FF00", "#FF 000"})
        EXPECT_FALSE(colorFromHex(bad).has_value()) << bad;
}

}  // namespace
}  // namespace engine
