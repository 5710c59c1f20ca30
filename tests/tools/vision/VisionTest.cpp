/*
 * Pins the colour-vision code to known numbers and then to itself. The colour difference is
 * compared with reference pairs, and the single-colour simulation with fixed results for red and
 * with greys that must stay put. That simulation then serves as the yardstick for the filter that
 * works on whole frames of bytes. The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include "tools/vision/Vision.h"

namespace {

using vision::Vision;

// Published CIEDE2000 test pairs (Sharma, Wu and Dalal 2005).
TEST(Ciede2000, MatchesThePublishedPairs) {
    struct Case {
        vision::Lab x, y;
        float expected;
    };
    const Case cases[] = {
        {{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}, 2.0425f},
        {{50.0f, 0.0f, 0.0f}, {50.0f, -1.0f, 2.0f}, 2.3669f},
        {{50.0f, 2.49f, -0.001f}, {50.0f, -2.49f, 0.0011f}, 7.2195f},  // hues on either side of 0/360
        {{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}, 27.1492f},
        {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644f},
        {{2.0776f, 0.0795f, -1.135f}, {0.9033f, -0.0636f, -0.5514f}, 0.9082f},
    };
    for (const Case& c : cases) {
        // The expected values carry four decimals, so the tolerance leaves room for their rounding
        // and for float error.
        EXPECT_NEAR(vision::ciede2000(c.x, c.y), c.expected, 2e-4f);
        EXPECT_NEAR(vision::ciede2000(c.y, c.x), c.expected, 2e-4f);  // symmetric
    }
}

TEST(Vision, RedTurnsIntoTheKnownSimulatedColours) {
    struct Case {
        Vision v;
        int r, g, b;
    };
    // Pure red through each full-strength simulation, as 8-bit sRGB.
    const Case cases[] = {{Vision::Deutan, 163, 144, 0}, {Vision::Protan, 109, 95, 0}, {Vision::Tritan, 255, 0, 15}};
    for (const Case& c : cases) {
        // The half alpha goes in only to show that the simulation hands it back exactly, whatever
        // it does to the colour.
        const engine::Color s = vision::simulate({1, 0, 0, 0.5f}, c.v);
        EXPECT_NEAR(s.r * 255.0f, c.r, 1.0f) << vision::visionName(c.v);
        EXPECT_NEAR(s.g * 255.0f, c.g, 1.0f) << vision::visionName(c.v);
        EXPECT_NEAR(s.b * 255.0f, c.b, 1.0f) << vision::visionName(c.v);
        EXPECT_EQ(s.a, 0.5f);
    }
}

TEST(Vision, GreysLookTheSameToEveryone) {
    for (Vision v : vision::ALL_VISIONS)
        for (float grey : {0.0f, 0.2f, 0.5f, 1.0f}) {
            const engine::Color s = vision::simulate({grey, grey, grey, 1}, v);
            EXPECT_NEAR(s.r, grey, 2e-3f);
            EXPECT_NEAR(s.g, grey, 2e-3f);
            EXPECT_NEAR(s.b, grey, 2e-3f);
        }
}

// The same pair must be far apart for normal sight and close for Deutan, so a simulation that
// changed nothing would fail the second check.
TEST(Vision, RedAndGreenCloseUpForRedGreenBlindness) {
    const engine::Color red{0.8f, 0.3f, 0.3f, 1}, green{0.45f, 0.5f, 0.3f, 1};
    EXPECT_GT(vision::distance(red, green, Vision::Normal), 20.0f);
    EXPECT_LT(vision::distance(red, green, Vision::Deutan), 8.0f);
}

TEST(Vision, FrameFilterAgreesWithTheColourSimulation) {
    std::vector<std::uint8_t> frame;
    // The factors keep each channel within a byte while the three run at different rates: pixel 0
    // is 0, 255, 40 and pixel 63 is 252, 66, 166.
    for (int i = 0; i < 64; ++i) frame.insert(frame.end(), {std::uint8_t(i * 4), std::uint8_t(255 - i * 3), std::uint8_t(i * 2 + 40), 200});
    for (Vision v : vision::ALL_VISIONS) {
        std::vector<std::uint8_t> seen = frame;
        // The filter overwrites its buffer, hence the fresh copy for each vision. Its count is in
        // pixels: 64 stands for 256 bytes.
        vision::PixelFilter(v).apply(seen.data(), 64);
        for (size_t p = 0; p < 64; ++p) {
            const std::uint8_t* in = &frame[p * 4];
            const engine::Color s = vision::simulate({in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, 1}, v);
            // Rounding to a whole byte can be off by up to 0.5; the extra 0.01 absorbs float
            // error.
            EXPECT_NEAR(seen[p * 4 + 0], s.r * 255.0f, 0.51f);
            EXPECT_NEAR(seen[p * 4 + 1], s.g * 255.0f, 0.51f);
            EXPECT_NEAR(seen[p * 4 + 2], s.b * 255.0f, 0.51f);
            EXPECT_EQ(seen[p * 4 + 3], 200);
        }
    }
}

TEST(Vision, NamesReadBack) {
    for (Vision v : vision::ALL_VISIONS) EXPECT_EQ(vision::parseVision(vision::visionName(v)), v);
    EXPECT_FALSE(vision::parseVision("deuteranopia"));
}

}  // namespace
