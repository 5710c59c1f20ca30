// Reading the turntable's turn from the design and timing presses to the parts of a ring.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/players/Turn.h"

namespace {

constexpr int N = 180;

// Halves: colour 0 from `from` (radians) for half a turn, colour 1 on the rest.
std::vector<int> halves(float from) {
    std::vector<int> ring(N);
    for (int k = 0; k < N; ++k) {
        float a = turn::FULL * k / N - from;
        a -= turn::FULL * std::floor(a / turn::FULL);
        ring[k] = a < turn::FULL / 2 ? 0 : 1;
    }
    return ring;
}

TEST(TurnTest, ReadsHowFarAPatternTurnedAndNothingFromOneWithoutParts) {
    for (const float moved : {0.3f, -0.5f, 0.0f}) {
        const std::optional<float> t = turn::turned(halves(1.0f), halves(1.0f + moved));
        ASSERT_TRUE(t) << moved;
        EXPECT_NEAR(*t, moved, turn::FULL / N) << moved;
    }
    EXPECT_FALSE(turn::turned(std::vector<int>(N, 0), std::vector<int>(N, 0)));  // one colour all round
    EXPECT_FALSE(turn::turned(halves(0.0f), std::vector<int>(N, -1)));           // nothing shows
    EXPECT_FALSE(turn::turned(halves(0.0f), std::vector<int>(N / 2, 0)));        // not the same ring
}

TEST(TurnTest, APressSpansThePartOfTheColourAsItPassesTheFront) {
    // Colour 0 on the right half (-90 to 90 degrees), colour 1 on the left, a turn in 4 s. Turning
    // counter-clockwise the left half passes the front first, for half a turn, then the right half.
    const float spin = turn::FULL / 4.0f;
    const std::vector<int> ring = halves(-turn::FULL / 4);
    auto expectSpan = [&](int colour, float spinning, float from, float to) {
        const std::optional<turn::Span> s = turn::nextSpan(ring, colour, spinning, 0.4f, 0.25f);
        ASSERT_TRUE(s) << colour;
        EXPECT_NEAR(s->from, from, 0.05f) << colour;
        EXPECT_NEAR(s->to, to, 0.05f) << colour;
    };
    expectSpan(1, spin, 0.4f, 2.0f);
    expectSpan(0, spin, 2.0f, 4.0f);
    // Turning the other way the right half comes first.
    expectSpan(0, -spin, 0.4f, 2.0f);
    expectSpan(1, -spin, 2.0f, 4.0f);
    // A colour the ring does not want, or a sliver too short to press, gives no press.
    EXPECT_FALSE(turn::nextSpan(ring, 2, spin, 0.4f, 0.25f));
    std::vector<int> sliver(N, 1);
    sliver[N * 3 / 4] = 0;
    EXPECT_FALSE(turn::nextSpan(sliver, 0, spin, 0.4f, 0.25f));
}

}  // namespace
