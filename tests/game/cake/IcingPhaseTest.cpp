/*
 * Checks the icing phase from its target map to the hand-over to flattening. A target texture is
 * sampled once per body vertex into four-channel target colours, which are shown on a preview copy
 * and compared with the cream's painted vertex colours to give the match score. Moving to the next
 * phase then picks the flattening base colour from what was piped or from a fixed index. The last
 * test starts with icing switched off, so the flatten phase has to load its cream meshes and
 * colours from files.
 */
#include <gtest/gtest.h>

#include "CakeFixture.h"
#include "engine/assets/Gltf.h"
#include "engine/assets/Resources.h"
#include "engine/store/TempFolder.h"
#include "game/cake/CakeTypes.h"
#include "game/cake/OperationController.h"

using namespace cakefixture;
using engine::Color;
using engine::Vec3;

namespace {

struct IcingPhaseTest : CakeTest {};

// Left half red, right half black: a black texel asks for the fourth colour.
std::shared_ptr<engine::Texture> halfRed() {
    // Alpha is 1 over the whole map, so the fourth channel of a target depends on the texel's red,
    // green and blue alone.
    auto t = std::make_shared<engine::Texture>(512, 512, Color(0, 0, 0, 1));
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 256; ++x) t->setPixel(x, y, Color(1, 0, 0, 1));
    return t;
}

}  // namespace

TEST_F(IcingPhaseTest, TargetTexelsBecomeTargetColoursShownOnAPreviewCopy) {
    Cake cake = buildCake(world, {.cols = {Color(1, 0, 0, 1), Color(0, 0, 1, 1)}, .target = halfRed()});
    ASSERT_TRUE(cake.icing->vcolorTargets());
    const std::vector<Color>& targets = *cake.icing->vcolorTargets();
    const engine::Mesh& body = *cake.body->mesh;
    ASSERT_EQ(targets.size(), body.vertices.size());
    for (size_t j = 0; j < targets.size(); ++j) {
        // The coordinate is rounded, not cut off: u = 0.499 gives 255.5 and so texel 255, still
        // red, while u = 0.4995 gives 255.7 and so texel 256, the first black column.
        const bool red = engine::roundToInt(body.uv[j].x * 512) < 256;
        EXPECT_EQ(targets[j], red ? Color(1, 0, 0, 0) : Color(0, 0, 0, 1)) << "vertex " << j;
    }
    engine::GameObject* preview = cake.icing->targetPreview.get();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->layer(), engine::Layers::nameToLayer("SecondaryOnly"));
    EXPECT_EQ(preview->transform()->parent(), cake.body->transform()->parent()->parent());
    auto* renderer = preview->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->mesh->colors, targets);
    // The preview holds the targets as vertex colours, so sharing the body's mesh would recolour
    // the body as well.
    EXPECT_NE(renderer->mesh, cake.body->mesh) << "its own mesh";
    const auto& creamMat = cake.cream->gameObject()->getComponent<engine::MeshRenderer>()->sharedMaterial;
    EXPECT_EQ(renderer->sharedMaterial, creamMat);
    EXPECT_EQ(creamMat->getColor("_Color2"), Color(0, 0, 1, 1));
}

TEST_F(IcingPhaseTest, TargetsReadASmallerMapClampedToItsEdgesWithPartialCoverage) {
    // 300 x 200, every texel its own mix: coordinates past the map read its last row or column.
    auto map = std::make_shared<engine::Texture>(300, 200);
    // Red, green and blue stay below 255 and alpha stays above 0, so no factor of the coverage
    // product is zero and an error in any of them shows. Texel (100, 0), for example, holds 3, 0,
    // 39 and 155.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            map->pixels()[static_cast<size_t>(y * 300 + x)] = {static_cast<std::uint8_t>(x % 97), static_cast<std::uint8_t>(y),
                                                                static_cast<std::uint8_t>((x + y) % 61),
                                                                static_cast<std::uint8_t>(255 - x % 200)};
    Cake cake = buildCake(world, {.target = map});
    ASSERT_TRUE(cake.icing->vcolorTargets());
    const std::vector<Color>& targets = *cake.icing->vcolorTargets();
    const engine::Mesh& body = *cake.body->mesh;
    ASSERT_EQ(targets.size(), body.vertices.size());
    int pastTheMap = 0;
    for (size_t j = 0; j < targets.size(); ++j) {
        // Coordinates are scaled by 512 whatever the size of the map. With u = 0.8 the column is
        // 410, past the last one of this map, so getPixel has to answer with column 299.
        const int x = std::clamp(engine::roundToInt(body.uv[j].x * 512), 0, 511);
        const int y = std::clamp(engine::roundToInt(body.uv[j].y * 512), 0, 511);
        pastTheMap += x >= 300 || y >= 200;
        const Color t = map->getPixel(x, y);
        // The fourth channel is the part that the other three leave open: a pure red texel gives
        // 0, an opaque black one gives 1, and mixed texels fall between.
        ASSERT_EQ(targets[j], Color(t.r, t.g, t.b, t.a * (1.0f - t.r) * (1.0f - t.g) * (1.0f - t.b))) << "vertex " << j;
    }
    // Guards the test itself: without a vertex past the map's edge, the clamping would go
    // unchecked.
    EXPECT_GT(pastTheMap, 0);
}

TEST_F(IcingPhaseTest, MatchScoresTheTargetsDominantChannelWithinAHalf) {
    Cake cake = buildCake(world);
    struct Case {
        Color target, painted;
        bool matches;
    };
    // Only the target's strongest channel is compared, and the difference must be under a half. In
    // the first row 1 - 0.6 = 0.4 matches; in the second 1 - 0.5 = 0.5 does not. The tied rows
    // compare G, where 0.5 - 0.4 = 0.1 matches and 0.5 - 0 = 0.5 does not.
    const std::vector<Case> cases{
        {{1, 0, 0, 0}, {0.6f, 0, 0, 0}, true},
        {{1, 0, 0, 0}, {0.5f, 0, 0, 0}, false},
        {{0.5f, 0.5f, 0, 0}, {0, 0.4f, 0, 0}, true},   // a tie falls to G
        {{0.5f, 0.5f, 0, 0}, {0.5f, 0, 0, 0}, false},  // R would have matched
        {{0, 0, 0, 0}, {1, 1, 1, 0.4f}, true},         // all zero counts as A
        {{0, 0, 0, 0}, {0, 0, 0, 0.5f}, false},
    };
    for (const Case& c : cases) {
        // Targets and painted colours are both cut to one entry, so the score can only be 1 or 0
        // and each case stands alone.
        cake.icing->setTargets(std::vector<Color>{c.target});
        cake.cream->vcolors = {c.painted};
        EXPECT_EQ(cake.icing->CalculateIcingMatch(), c.matches ? 1.0f : 0.0f)
            << "target " << c.target.r << " " << c.target.g << ", painted " << c.painted.r << " " << c.painted.g;
    }
}

TEST_F(IcingPhaseTest, WithoutTargetsTheMatchIsAHalfAndNothingIsPreviewed) {
    Cake cake = buildCake(world);
    EXPECT_FALSE(cake.icing->vcolorTargets());
    EXPECT_FALSE(cake.icing->targetPreview);
    EXPECT_EQ(cake.icing->CalculateIcingMatch(), 0.5f);
}

TEST_F(IcingPhaseTest, StartMakesOneMaterialPerColour) {
    const std::vector<Color> cols{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    Cake cake = buildCake(world, {.cols = cols});
    ASSERT_EQ(cake.icing->mats.size(), 3u);
    for (size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cake.icing->mats[i]->color(), cols[i]);
        // Each colour needs a material object of its own, since tinting the sample itself would
        // change it for everything that uses it.
        EXPECT_NE(cake.icing->mats[i], cake.manager->sampleMat);
    }
}

TEST_F(IcingPhaseTest, FlattenBaseColourFollowsWhatWasPipedUnlessTheLevelFixesIt) {
    const std::vector<Color> cols{Color(1, 0, 0, 1), Color(0, 1, 0, 1)};
    // Both runs expect the second colour as base but reach it differently: -1 leaves the choice to
    // the piped colours, 1 names the index outright. Whether _Color1 is set tells the two apart.
    for (int fixed : {-1, 1}) {
        Cake cake = buildCake(world, {.cols = cols});
        cake.icing->defaultColorIndex = fixed;
        // Everything piped in the second colour (channel G).
        for (Color& c : cake.cream->vcolors) c = Color(0, 1, 0, 0);
        // The painted colours and the fixed index both have to be in place before MoveToNextPhase,
        // because the base colour is settled during that move.
        cake.cream->writeColors();
        cake.manager->MoveToNextPhase();
        const engine::Material& m = *cake.cream->gameObject()->getComponent<engine::MeshRenderer>()->sharedMaterial;
        EXPECT_EQ(m.getColor("_Color0"), cols[1]);
        EXPECT_EQ(m.hasColor("_Color1"), fixed < 0) << "a fixed base colour leaves the cream colours alone";
        if (fixed < 0) { EXPECT_EQ(m.getColor("_Color2"), cols[1]); }
    }
}

TEST_F(IcingPhaseTest, PreIcedCakeLoadsBakedCreamMeshesAndColours) {
    TempFolder folder;
    // The resource root is shared by the whole process, so the old one is kept and put back at the
    // end.
    const std::filesystem::path previousRoot = engine::Resources::root();
    engine::Resources::setRoot(folder.path());
    registerCakeTypes();
    struct Data : LevelHooks {
        std::string dataFolder() const override { return "Area 1/B_P/S"; }
    } data;
    LevelHooks::install(&data);

    // Baked cream for R and G only, and baked colours: everything in R.
    std::filesystem::create_directories(folder / "Area 1/B_P/S");
    // A thin disc of cream lying on the top.
    auto blob = CakeMeshBuilder::cylinder(0.5f, 0.02f, 0.05f);
    for (Vec3& v : blob->vertices) v.y += kHeight - 0.01f;
    ASSERT_TRUE(engine::Gltf::save(*blob, folder / "Area 1/B_P/S/p1_R.glb"));
    ASSERT_TRUE(engine::Gltf::save(*blob, folder / "Area 1/B_P/S/p1_G.glb"));
    // This mesh is built only to be counted: the baked list needs one colour per cream vertex, so
    // the arguments must agree with the cream that buildCake makes.
    const int creamVertices = CakeMeshBuilder::cream(kRadius, kHeight, 0.05f, 0.01f, 0.03f)->vertexCount();
    FlattenPhaseDataLoader baked;
    baked.meshColKeeps.emplace_back(std::vector<Color>(creamVertices, Color(1, 0, 0, 0)));
    ASSERT_TRUE(baked.save(folder / "Area 1/B_P/S/p1_fd.asset.json"));

    buildTurntable(world);
    Cake cake = buildCake(world, {.cols = {Color(1, 0, 0, 1), Color(0, 1, 0, 1)}, .icingEnabled = false});
    ASSERT_EQ(PhaseManager::CurrentPhaseController(), cake.flatten);
    EXPECT_EQ(cake.flatten->phaseSetID, 1);
    const auto& list = cake.flatten->meshList;
    // The list keeps one slot per channel, in the order R, G, B, A. A channel without a baked file
    // leaves its slot null and does not move the others up.
    ASSERT_EQ(list.size(), 4u);
    ASSERT_TRUE(list[0] && list[1]);
    EXPECT_FALSE(list[2]);
    EXPECT_FALSE(list[3]);
    EXPECT_EQ(list[0]->gameObject()->name(), "R");
    EXPECT_EQ(list[1]->gameObject()->getComponent<engine::MeshRenderer>()->sharedMaterial->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(cake.cream->vcolors[0], Color(1, 0, 0, 0)) << "the baked colours replace the painted ones";
    EXPECT_FLOAT_EQ(PhaseManager::GetStarProgress(), 1.0f) << "scored against the same baked colours";

    // The spatula presses the baked cream it reaches.
    world.tick(kFrame);
    engine::RaycastHit hit;
    // Straight down at 0.2 from the axis, well inside the disc of radius 0.5, so the tool lands
    // where baked cream lies.
    const Vec3 above(0.2f, 3.0f, 0.013f);
    ASSERT_TRUE(castAt(above, Vec3(0.2f, 0.0f, 0.013f), hit));
    const engine::Mesh& r = *list[0]->m;
    // A copy, because the tool edits the mesh in place and r would already show the pressed
    // vertices.
    const std::vector<Vec3> before = r.vertices;
    OperationController::instance()->OnToolUpdate(hit, engine::Ray{above, Vec3(0, -1, 0)}, true);
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) moved += r.vertices[i] != before[i];
    EXPECT_GT(moved, 0);

    // The hook points at the local data object, so it must be removed before the test returns. The
    // cache is emptied because it may hold assets read from the temporary folder.
    LevelHooks::install(nullptr);
    engine::Resources::clearCache();
    engine::Resources::setRoot(previousRoot);
}
