// What the players read from a picture: a screen drawn here by hand, as the game lays it out.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/players/CakeSight.h"

namespace {

using engine::Rect;
using engine::Rgba8;
using engine::Vec2;

constexpr int W = 540, H = 960;
const Rgba8 kBoard{238, 226, 217, 255}, kSponge{237, 205, 152, 255}, kSide{205, 178, 132, 255};

void fill(Frame& f, const Rect& r, Rgba8 c) {
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x) f.pixels[size_t(y) * W + x] = c;
}

// A drum of half-width a, top half-height b and side height `side`, its top's middle at (cx, cy).
void drum(Frame& f, float cx, float cy, float a, float b, float side, Rgba8 top, Rgba8 band) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float u = (x - cx) / a;
            if (std::abs(u) > 1.0f) continue;
            const float rim = b * std::sqrt(1.0f - u * u);
            if (std::hypot(u, (y - cy) / b) <= 1.0f) f.pixels[size_t(y) * W + x] = top;
            else if (y < cy - rim && y >= cy - rim - side) f.pixels[size_t(y) * W + x] = band;
        }
}

// The level's screen: backdrop, board, cake, the design view, the bar 40 % full, the controls.
Look levelScreen() {
    Look look;
    look.frame.width = W;
    look.frame.height = H;
    look.frame.pixels.resize(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        fill(look.frame, {0, float(y), float(W), 1}, Rgba8{uint8_t(211 + y * 40 / H), uint8_t(186 + y * 40 / H), uint8_t(213 + y * 30 / H), 255});
    fill(look.frame, {0, 380, float(W), 110}, kBoard);
    drum(look.frame, 270, 520, 200, 60, 100, kSponge, kSide);
    fill(look.frame, {346, 672, 178, 182}, Rgba8{255, 242, 247, 255});
    drum(look.frame, 435, 773, 44, 20, 30, Rgba8{240, 140, 170, 255}, Rgba8{210, 120, 150, 255});
    fill(look.frame, {90, 830, 360, 36}, Rgba8{120, 108, 129, 255});
    fill(look.frame, {96, 836, 0.4f * 348, 24}, Rgba8{230, 90, 140, 255});
    look.ui.push_back({"ProgressBar", "Canvas/ProgressBar", {90, 830, 360, 36}});
    look.ui.push_back({"Instruction", "Canvas/Instruction", {78, 781, 190, 33}, false, false, "Add Icing!"});
    look.ui.push_back({"SpeedDown", "Canvas/SpeedDown", {16, 104, 64, 64}, true});
    return look;
}

TEST(SightTest, FindsTheDesignViewTheCakeAsADrumAndTheBarsFill) {
    const Look look = levelScreen();
    const auto preview = sight::findPreview(look.frame);
    ASSERT_TRUE(preview);
    EXPECT_NEAR(preview->x, 346, 3);
    EXPECT_NEAR(preview->width, 178, 4);
    EXPECT_NEAR(preview->height, 182, 4);

    const sight::Drum cake = sight::drumOf(sight::cake(look, preview, 4));
    ASSERT_TRUE(cake.valid());
    EXPECT_NEAR(cake.cx, 270, 6);
    EXPECT_NEAR(cake.a, 200, 8);
    EXPECT_NEAR(cake.b, 60, 8);
    EXPECT_NEAR(cake.side, 100, 10);

    const sight::Drum design = sight::drumOf(sight::previewCake(look, *preview));
    EXPECT_NEAR(design.cx, 435, 4);
    EXPECT_NEAR(design.a, 44, 4);

    EXPECT_NEAR(sight::progressFill(look), 0.4f, 0.05f);
}

TEST(SightTest, ReadsATierStandingOnAWiderOneAsItsOwnDrum) {
    Look look = levelScreen();
    drum(look.frame, 270, 620, 120, 36, 100, kSponge, kSide);
    const sight::Shape cake = sight::cake(look, sight::findPreview(look.frame), 4);
    EXPECT_EQ(sight::tierCount(cake), 2);
    const sight::Drum upper = sight::drumOf(cake, 0), lower = sight::drumOf(cake, 1);
    EXPECT_NEAR(upper.a, 120, 8);
    EXPECT_NEAR(upper.b, 36, 6);
    EXPECT_NEAR(upper.topY, 620, 6);
    EXPECT_NEAR(upper.side, 100, 12) << "as tall as the tier below";
    EXPECT_NEAR(lower.a, 200, 8);
    EXPECT_NEAR(lower.topY, 520, 10);
    EXPECT_NEAR(lower.side, 100, 12);
}

TEST(SightTest, PlacesOnADrumGoBothWays) {
    const sight::Drum d{270, 520, 200, 60, 100};
    for (const sight::Drum::Place p : {sight::Drum::Place{true, 0.3f, -0.5f}, sight::Drum::Place{false, -0.4f, 0.7f}}) {
        const auto back = d.place(d.point(p));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->top, p.top);
        EXPECT_NEAR(back->u, p.u, 1e-3f);
        EXPECT_NEAR(back->v, p.v, 1e-3f);
    }
    EXPECT_FALSE(d.place({270, 300}));  // under the side
    EXPECT_FALSE(d.place({500, 520}));  // beside it
}

TEST(SightTest, FindsTheDesignViewThroughOtherEyes) {
    // Seen without any hue, the view's background is a light grey like the backdrop's top.
    Look look = levelScreen();
    for (Rgba8& p : look.frame.pixels) p.r = p.g = p.b = std::uint8_t((p.r * 3 + p.g * 6 + p.b) / 10);
    const auto preview = sight::findPreview(look.frame);
    ASSERT_TRUE(preview);
    EXPECT_NEAR(preview->x, 346, 3);
    EXPECT_NEAR(preview->width, 178, 4);
    const sight::Shape design = sight::previewCake(look, *preview);
    EXPECT_NEAR(design.box.x + design.box.width * 0.5f, 435, 4);
    EXPECT_NEAR(design.box.width, 88, 6);
    // Where the view is hidden, as during a drop, a band of the backdrop's gradient is no view.
    for (int y = 0; y < H; ++y)
        for (int x = W / 2; x < W; ++x) look.frame.pixels[size_t(y) * W + x] = look.frame.pixels[size_t(y) * W + 2];
    EXPECT_FALSE(sight::findPreview(look.frame));
}

TEST(SightTest, TheBoardsFilmIsSeenAndIsNoPartOfTheCake) {
    Look look = levelScreen();
    const Rgba8 film{216, 221, 228, 255};
    EXPECT_FALSE(sight::filmAt(look.frame, {40, 430}));
    const int bare = sight::cake(look, sight::findPreview(look.frame), 4).count;
    // The film on the board in front of the cake and beside it, in cool grey and a lighter sheen.
    fill(look.frame, {0, 380, float(W), 20}, film);
    fill(look.frame, {0, 400, 60, 90}, Rgba8{234, 238, 240, 255});
    EXPECT_TRUE(sight::filmAt(look.frame, {270, 390}));
    EXPECT_TRUE(sight::filmAt(look.frame, {30, 440}));
    EXPECT_NEAR(sight::cake(look, sight::findPreview(look.frame), 4).count, bare, bare * 0.02f);
    // White cream in shade and the bare board are no film.
    fill(look.frame, {0, 400, 60, 90}, Rgba8{214, 214, 214, 255});
    EXPECT_FALSE(sight::filmAt(look.frame, {30, 440}));
    fill(look.frame, {0, 400, 60, 90}, kBoard);
    EXPECT_FALSE(sight::filmAt(look.frame, {30, 440}));
}

TEST(SightTest, LightAndShadeOfOneColourAreAlike) {
    EXPECT_LT(sight::hueGap(kSponge, kSide), 6.0f);
    EXPECT_GT(sight::hueGap(kSponge, Rgba8{240, 140, 170, 255}), 30.0f);
    EXPECT_GT(sight::hueGap(kSponge, kBoard), 20.0f);
}

}  // namespace
