/*
 * Tests the generator's parts one at a time, without a full bake. Meshes, target textures and
 * drop-rig animations are built in memory and measured against the constants and formulas the
 * generator uses. PNG and controller files are written and read back through the engine's loaders.
 * The output tree is run three times over one temporary folder, since its rules concern what an
 * earlier run left behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/Texture.h"
#include "engine/store/TempFolder.h"
#include "game/decoration/DropRig.h"
#include "tools/cakebake/CakeMeshes.h"
#include "tools/cakebake/ControllerJson.h"
#include "game/decoration/DropRig.h"
#include "tools/cakebake/OutputTree.h"
#include "tools/cakebake/PngFile.h"
#include "tools/cakebake/TargetArt.h"

using namespace cakebake;
using engine::Vec3;

namespace {

// Highest vertex of the shell among those at the rim, for the sides and for the top separately.
std::pair<float, float> rimHeights(const engine::Mesh& cream, const engine::Mesh& shell, float rimRadius) {
    // Vertex heights are not negative, so a part without any rim vertex would show up as -1.
    float side = -1.0f, top = -1.0f;
    for (size_t i = 0; i < shell.vertices.size(); ++i) {
        const Vec3& v = shell.vertices[i];
        if (std::hypot(v.x, v.z) < rimRadius - 0.005f) continue;
        // Index i means the same vertex in both meshes. The unsmoothed cream's normal tells
        // whether it belongs to the top or the side, while the height is taken from the shell.
        float& h = cream.normals[i].y > 0.5f ? top : side;
        h = std::max(h, v.y);
    }
    return {side, top};
}

}  // namespace

TEST(CakeMeshes, EachTierSmoothsToAClosedShellThatTheNextTierStandsOn) {
    // Goes through the tiers from the bottom up; each is also compared with the one above it.
    for (int k = 0; k < MAX_LAYERS; ++k) {
        const Tier t = tier(k);
        const TierMeshes m = buildTierMeshes(t);
        ASSERT_EQ(m.cream->morphTargets.size(), 2u);
        // Checked before rimHeights below, which uses the shell's indices to read the cream's
        // normals.
        ASSERT_EQ(m.shell->vertexCount(), m.cream->vertexCount()) << "the preview is scored vertex by vertex";
        ASSERT_TRUE(m.cream->valid());
        EXPECT_TRUE(m.cream->colors.empty()) << "painted at run time";
        // The cream starts inside the sponge and ends a cream's thickness outside it.
        EXPECT_NEAR(m.cream->bounds().max.x, t.radius - CREAM_INSET, 1e-3f) << k;
        EXPECT_NEAR(m.shell->bounds().max.x, t.shellRadius(), 1e-3f) << k;
        EXPECT_NEAR(m.shell->bounds().max.y, t.shellTop(), 1e-3f) << k;
        EXPECT_NEAR(m.cream->bounds().min.y, t.base, 1e-4f) << k;
        EXPECT_NEAR(m.icingSurface->bounds().min.y, t.base, 1e-4f) << k;
        EXPECT_NEAR(m.sponge->bounds().min.y, 0.0f, 1e-4f) << "the sponge's object is moved into place";
        // The sides' top row meets the lifted top: no gap round the rim of the smoothed cream.
        const auto [side, top] = rimHeights(*m.cream, *m.shell, t.shellRadius());
        // Both parts have their own vertices along the rim, so equal heights are what closes the
        // surface there.
        EXPECT_NEAR(side, top, 1e-4f) << k;
        // The last tier has nothing above it. For the others, the next must start exactly at this
        // shell's top and be narrower.
        if (k + 1 < MAX_LAYERS) {
            EXPECT_NEAR(tier(k + 1).base, t.shellTop(), 1e-5f);
            EXPECT_LT(tier(k + 1).shellRadius(), t.shellRadius());
        }
    }
}

TEST(CakeMeshes, BakedCreamCoversEachColoursPartAndNothingElse) {
    const TierMeshes m = buildTierMeshes(tier(0));
    const Design halves{DesignKind::Halves};
    // Gives each cream vertex the number of the colour the design wants there, in vertex order.
    const std::vector<int> channels = designChannels(*m.cream, halves, 2, 1.0f);
    ASSERT_EQ(channels.size(), m.cream->vertices.size());
    size_t triangles = 0;
    for (int c = 0; c < 2; ++c) {
        const auto baked = bakedCream(*m.cream, channels, c);
        ASSERT_TRUE(baked) << c;
        ASSERT_TRUE(baked->valid());
        triangles += static_cast<size_t>(baked->triangleCount());
        // Halves split at angle 0.5 (z = 0): colour 0 has z >= 0, colour 1 z <= 0; seam triangles straddle.
        int wrongSide = 0;
        // The 0.1 margin leaves room for triangles that straddle the seam: a vertex of colour 0 at
        // z = -0.05 passes, one at -0.2 does not.
        for (const Vec3& v : baked->vertices)
            if ((c == 0 && v.z < -0.1f) || (c == 1 && v.z > 0.1f)) ++wrongSide;
        EXPECT_EQ(wrongSide, 0) << c;
        // Stands out from the cream towards the shell, never past a little above it.
        EXPECT_GT(baked->bounds().max.y, tier(0).height);
        EXPECT_LT(baked->bounds().max.y, tier(0).shellTop() + 0.02f);
    }
    // The two parts add up to the whole cream, so no triangle is dropped at the seam or baked
    // under both colours.
    EXPECT_EQ(triangles, static_cast<size_t>(m.cream->triangleCount())) << "every triangle goes to one colour";
    EXPECT_FALSE(bakedCream(*m.cream, channels, 2)) << "a colour the design never asks for has no cream";
}

TEST(TargetArt, TexelsAskForTheirColourWhereTheGameLooksThemUp) {
    const auto texture = targetTexture({DesignKind::TopSide}, 2, 1.0f);
    ASSERT_EQ(texture->width(), TARGET_TEXTURE_SIZE);
    ASSERT_EQ(texture->height(), TARGET_TEXTURE_SIZE);
    // The game reads texel (round(u * 512), round(v * 512)) and wants channel c where c has its texel.
    EXPECT_EQ(texture->getPixel(256, 384), channelTexel(0)) << "centre of the top";
    // Texel (100, 100) is at u and v of about 0.2. The sides fill the lower half of the texture,
    // while the top is centred at v = 0.75.
    EXPECT_EQ(texture->getPixel(100, 100), channelTexel(1)) << "a side";
    EXPECT_EQ(channelTexel(3), engine::Color(0, 0, 0, 1));
    // Channels follow the order of the colour's components: channel 3 is alpha alone, and channel
    // 1 is green with alpha at zero.
    EXPECT_EQ(channelTarget(3), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(channelTarget(1), engine::Color(0, 1, 0, 0));
}

// Halves in two colours meet along the top's middle and down the side at u = 0 (the seam) and u = 0.5:
// the marks darken the sponge there, softly, and leave it white elsewhere and along the cake's own edge.
TEST(TargetArt, MarksLieOnTheBordersOfTheDesignsParts) {
    const auto halves = markTexture({DesignKind::Halves}, 2, tier(0));
    // Red stands for the brightness of the mark: 1 is the untouched white sponge, and lower values
    // are darker.
    auto shade = [&](int x, int y) { return halves->getPixel(x, y).r; };
    EXPECT_LT(shade(256, 100), 0.85f) << "side, u = 0.5";
    EXPECT_LT(shade(0, 100), 0.85f) << "side, at the seam";
    // Columns 0 and 511 are neighbours when the texture wraps round the cake, so a mark on the
    // seam has to show on both.
    EXPECT_LT(shade(511, 100), 0.85f) << "and across it";
    EXPECT_LT(shade(320, 384), 0.85f) << "top, along the middle";
    // One texel away from the border is already lighter than the border itself, which tells a soft
    // mark from a hard line.
    EXPECT_GT(shade(257, 100), shade(256, 100)) << "fading away from the border";
    // Places away from every border: the middle of one half's side, a point on the top off the
    // middle line, and the side's last row below the rim.
    for (const auto& [x, y] : {std::pair{128, 100}, {256, 470}, {200, 255}}) EXPECT_EQ(shade(x, y), 1.0f) << x << "," << y;
    // The alpha names the part for the colour aid's patterns: each half its own, the same along it.
    EXPECT_NE(halves->getPixel(128, 100).a, halves->getPixel(384, 100).a);
    // The same column at another height: the part's alpha must not change along the side.
    EXPECT_EQ(halves->getPixel(128, 100).a, halves->getPixel(128, 20).a);
    // Taking the smaller and the larger leaves open which half is which part. The tolerance of
    // 1/255 is one step of an 8-bit channel.
    const float halfA = halves->getPixel(128, 100).a, halfB = halves->getPixel(384, 100).a;
    EXPECT_NEAR(std::min(halfA, halfB), markPartAlpha(1), 1.0f / 255);
    EXPECT_NEAR(std::max(halfA, halfB), markPartAlpha(0), 1.0f / 255);
    const auto topSide = markTexture({DesignKind::TopSide}, 2, tier(0));
    // Rows 255 and 257 lie on either side of v = 0.5, where side and top meet. The two colours of
    // this design border each other just there, yet the rim gets no mark.
    EXPECT_EQ(topSide->getPixel(256, 255).r, 1.0f) << "the rim is the cake's own edge";
    EXPECT_EQ(topSide->getPixel(256, 257).r, 1.0f);
}

// Many colours make an RGBA file, few (a design, with a translucent colour) a palette file of as few
// bits as they need; all read back exactly.
TEST(PngFile, ReadsBackPixelForPixelThroughTheEnginesLoader) {
    struct Case {
        int colours;  // 0: a gradient, every pixel its own colour
        char colourType, bits;
    };
    // The counts sit at the limits of the palette sizes: 2 colours fit 1 bit, 3 need 2, 16 fit 4,
    // 17 need 8, and 257 are too many for a palette. In PNG, colour type 3 is a palette and 6 is
    // RGBA.
    for (const Case c : {Case{0, 6, 8}, Case{2, 3, 1}, Case{3, 3, 2}, Case{16, 3, 4}, Case{17, 3, 8}, Case{256, 3, 8},
                         Case{257, 6, 8}}) {
        // 37 * 19 = 703 pixels, enough for all 257 colours to occur. The odd width leaves rows of
        // 1, 2 or 4 bits a pixel ending inside a byte: 37 pixels at 1 bit take 5 bytes with 3 bits
        // spare.
        engine::Texture t(37, 19, engine::Color(0.0f));
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                // Numbers the pixels row by row and wraps at the colour count, so each colour is
                // used.
                const int k = c.colours ? (x + y * t.width()) % c.colours : 0;
                // The digits of k in base 7 become red, green and blue, so no two values of k
                // share a colour: 256 = 5 * 49 + 1 * 7 + 4 gives 4/6, 1/6 and 5/6. Colour 1 is
                // half transparent, which makes the palette carry alpha too.
                t.setPixel(x, y,
                           c.colours ? engine::Color(static_cast<float>(k % 7) / 6.0f, static_cast<float>(k / 7 % 7) / 6.0f,
                                                     static_cast<float>(k / 49) / 6.0f, k == 1 ? 0.5f : 1.0f)
                                     : engine::Color(static_cast<float>(x) / 36.0f, static_cast<float>(y) / 18.0f,
                                                     static_cast<float>((x * y) % 7) / 6.0f, x % 2 ? 1.0f : 0.5f));
            }
        const std::string png = encodePng(t);
        // Guards the two reads below. In a PNG the signature, chunk header, width and height fill
        // bytes 0 to 23, so the bit depth is byte 24 and the colour type byte 25.
        ASSERT_GT(png.size(), 25u) << c.colours;
        EXPECT_EQ(png[24], c.bits) << c.colours << " colours";
        EXPECT_EQ(png[25], c.colourType) << c.colours << " colours";
        EXPECT_EQ(png, encodePng(t)) << "same pixels, same bytes";
        const auto back = engine::Texture::decodePng(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
        ASSERT_TRUE(back) << c.colours;
        ASSERT_EQ(back->width(), t.width());
        ASSERT_EQ(back->height(), t.height());
        int differing = 0;
        // The comparison is on stored 8-bit values, so rounding from the float colours has already
        // happened on both sides and equality can be exact.
        for (size_t i = 0; i < t.pixels().size(); ++i) {
            const engine::Rgba8 a = t.pixels()[i], b = back->pixels()[i];
            differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
        }
        EXPECT_EQ(differing, 0) << c.colours << " colours; row 0 stays the bottom row";
    }
}

TEST(ControllerJson, DropRigControllersReadBackWithEveryStateTransitionAndEvent) {
    DropRigOptions options;
    for (const auto& original : {DropRig::dropAnimation(options), DropRig::swingAnimation(options)}) {
        const std::string text = controllerJson(*original);
        const auto back = engine::AnimatorController::fromJson(text, "test");
        ASSERT_TRUE(back) << text;
        // Writing the read-back controller again must give the same text. That alone would miss
        // something the writer leaves out altogether, hence the comparison of counts with the
        // original below.
        EXPECT_EQ(controllerJson(*back), text);
        ASSERT_EQ(back->states.size(), original->states.size());
        EXPECT_EQ(back->defaultState, original->defaultState);
        EXPECT_EQ(back->transitions.size(), original->transitions.size());
        EXPECT_EQ(back->parameters.size(), original->parameters.size());
    }
    const auto drop = DropRig::dropAnimation(options);
    // A set, because the same event may occur in several states; what matters is which method
    // names are called at all.
    std::set<std::string> events;
    for (const engine::AnimatorState& s : drop->states)
        for (const engine::AnimationEvent& e : s.clip.events) events.insert(e.method);
    EXPECT_EQ(events, (std::set<std::string>{"OnDropPositioningComplete", "OnDropSuccess", "OnDropFail"}));
}

TEST(ControllerJson, SwingStartsAtTheEndOfItsStrokeWherePositioningLeavesIt) {
    DropRigOptions options;
    const auto swing = DropRig::swingAnimation(options);
    const auto drop = DropRig::dropAnimation(options);
    const engine::AnimationTrack& stroke = swing->states.at(0).clip.tracks.at(0);
    // The stroke begins at +amplitude and is at -amplitude half a period later, so it starts at a
    // turning point and not in the middle.
    EXPECT_FLOAT_EQ(stroke.sample(0.0f).x, options.swingAmplitude);
    EXPECT_NEAR(stroke.sample(options.swingPeriod * 0.5f).x, -options.swingAmplitude, 1e-4f);
    // The state is looked up by name, so the order of states in the drop controller does not
    // matter here.
    const engine::AnimationClip& positioning = drop->states.at(static_cast<size_t>(drop->stateIndex("positioning"))).clip;
    int swingTracks = 0;
    for (const engine::AnimationTrack& t : positioning.tracks) {
        if (t.path != "holder/swing") continue;
        // The last position of the positioning clip must equal the first of the swing, or the
        // holder would jump when one takes over from the other.
        EXPECT_FLOAT_EQ(t.sample(positioning.duration()).x, options.swingAmplitude);
        ++swingTracks;
    }
    // Makes sure the check in the loop ran: with no track on that path it would have been skipped
    // in silence.
    EXPECT_EQ(swingTracks, 1);
}

TEST(OutputTree, KeepsUnchangedFilesRefusesClashesAndClearsWhatIsGone) {
    TempFolder folder;
    std::string error;
    {
        // Each run has its own OutputTree in its own block. The later ones know what the earlier
        // made only through what is left in the folder.
        OutputTree out(folder.path());
        ASSERT_TRUE(out.write("Area 1/a.txt", std::string_view("one"), error)) << error;
        ASSERT_TRUE(out.write("Area 1/b.txt", std::string_view("two"), error)) << error;
        ASSERT_TRUE(out.write("Area 1/b.txt", std::string_view("two"), error)) << "the same again is fine";
        // The same path with other bytes is a clash between two sources, so it is refused and the
        // first contents stay.
        EXPECT_FALSE(out.write("Area 1/b.txt", std::string_view("other"), error));
        EXPECT_NE(error.find("twice"), std::string::npos);
        // Paths may not climb out of the output folder.
        EXPECT_FALSE(out.write("../outside.txt", std::string_view("x"), error));
        ASSERT_TRUE(out.finish(error)) << error;
    }
    std::ofstream(folder / "mine.txt") << "not the generator's";
    // Read between the runs: if the second run wrote the file again, its time would change even
    // with equal bytes.
    const auto stamp = std::filesystem::last_write_time(folder / "Area 1/a.txt");
    {
        OutputTree out(folder.path());
        ASSERT_TRUE(out.write("Area 1/a.txt", std::string_view("one"), error));
        // Clearing happens in finish, once the run has named everything it makes; b.txt was not
        // named this time and goes.
        ASSERT_TRUE(out.finish(error)) << error;
    }
    EXPECT_EQ(std::filesystem::last_write_time(folder / "Area 1/a.txt"), stamp) << "unchanged bytes are not rewritten";
    EXPECT_FALSE(std::filesystem::exists(folder / "Area 1/b.txt")) << "the last run's file that this one didn't make";
    EXPECT_TRUE(std::filesystem::exists(folder / "mine.txt")) << "files the generator never made stay";
    {
        OutputTree out(folder.path());
        // A run that writes nothing removes the last generated file, and with it the folder that
        // held it.
        ASSERT_TRUE(out.finish(error));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "Area 1")) << "emptied folders go too";
}
