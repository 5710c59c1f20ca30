/*
 * Covers the path from recipe text to what the game loads: palette and level lines are parsed,
 * areas are checked against each other, levels become catalogue rows, and designs answer which
 * colour belongs at a point. The catalogue test reads its rows back through the game's CSVReader
 * and LevelDefinition, so a change of format on either side shows up here. The design tests work
 * on a SurfacePoint, whose coordinates are shares of the layer and not scene units. The last test
 * ties those coordinates to the real cake mesh, without which the colour checks would say nothing
 * about the finished cake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/store/TempFolder.h"
#include "game/cake/CakeMeshBuilder.h"
#include "game/flow/CSVReader.h"
#include "game/flow/LevelDefinition.h"
#include "tools/cakebake/Catalogue.h"
#include "tools/cakebake/Recipe.h"

using namespace cakebake;

namespace {

// The names the tests below may use. Some refusals depend on what is missing here: "teal" and
// "marzipan" fail because no colour or sponge has that name. A parse failure is reported but the
// palette is still returned, so the calling test goes on.
Palette palette() {
    Palette p;
    std::string error;
    EXPECT_TRUE(readPalette("colour pink #F48FB1\ncolour mint #80CBC4\ncolour lemon #FFF176\ncolour cocoa #8D6E63\n"
                            "sponge vanilla #F3D9A4\nsponge chocolate #6D4C41\n",
                            p, error))
        << error;
    return p;
}

// Creates missing parent folders first, since opening a stream for areas/area01.txt fails without
// its folder. The temporary stream closes at the end of the statement, so the text is on disk
// before readContent looks for it.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The angle is a share of a turn from +X towards +Z, so 0.25 is +Z and 0.75 is -Z; height runs
// from 0 at the layer's foot to 1 at its top edge. The other fields keep their defaults.
SurfacePoint side(float angle, float height) {
    SurfacePoint p;
    p.angle = angle;
    p.height = height;
    return p;
}

// Here the radius is a share too: 0 is the centre of the top and 1 its rim, whatever the tier's
// size.
SurfacePoint top(float angle, float radius) {
    SurfacePoint p;
    p.top = true;
    p.angle = angle;
    p.radius = radius;
    return p;
}

}  // namespace

TEST(Recipe, LevelLineReadsBackFromItsFormattedForm) {
    std::string error;
    const auto level = parseLevelLine(
        "level 12 \"Mint, Lemon & Cocoa\" time=64 spin=150 film | smooth checker:8:2 lemon,#8D6E63 sponge=chocolate | "
        "ice rings:3 pink,mint drips=6",
        palette(), error);
    // The layer checks below index the result, so a failed parse must end the test here.
    ASSERT_TRUE(level) << error;
    EXPECT_EQ(level->title, "Mint, Lemon & Cocoa");
    ASSERT_EQ(level->layers.size(), 2u);
    EXPECT_TRUE(level->layers[0].preIced);
    EXPECT_FALSE(level->layers[1].preIced);
    EXPECT_EQ(level->layers[1].drips, 6);
    EXPECT_EQ(level->layers[0].design, (Design{DesignKind::Checker, 8, 2}));
    // The second colour was given as a hex value in the line, not by name, and has to come through
    // unchanged.
    EXPECT_EQ(hexColour(level->layers[0].colours[1]), "#8D6E63");

    // The baked form names colours by value, so it reads without the palette.
    const auto again = parseLevelLine(formatLevelLine(*level), Palette{}, error);
    ASSERT_TRUE(again) << error;
    // Comparing the two texts shows that nothing drifts in a second pass, but a field the
    // formatter dropped would be missing from both. The swing grade and the film flag are
    // therefore checked on the reread level itself.
    EXPECT_EQ(formatLevelLine(*again), formatLevelLine(*level));
    EXPECT_EQ(again->swingGrade(), 1);
    EXPECT_TRUE(again->film);
}

TEST(Recipe, BadLinesAreRefusedWithTheReason) {
    // Each reason is a fragment of the expected message. Matching it shows that the line was
    // refused by the intended rule and not by some other one.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"level 1 \"A\" time=20", "at least one layer"},
        {"level 1 \"A\" | ice solid pink", "time="},
        {"level 1 A time=20 | ice solid pink", "level <number>"},
        {"level 1 \"A\" time=20 | bake solid pink", "\"ice\" or \"smooth\""},
        {"level 1 \"A\" time=20 | ice swirl pink,mint", "unknown design"},
        {"level 1 \"A\" time=20 | ice rings:9 pink,mint", "numbers run from 2 to 6"},
        {"level 1 \"A\" time=20 | ice halves pink", "at least 2 colours"},
        {"level 1 \"A\" time=20 | ice halves teal,pink", "unknown colour"},
        {"level 1 \"A\" time=20 | ice stripes:4 pink,mint,lemon,cocoa,pink", "at most four"},
        // Two bands and the top are three parts: a fourth colour would never be asked for.
        {"level 1 \"A\" time=20 | ice bands:2 pink,mint,lemon,cocoa", "shows only 3 of its 4"},
        {"level 1 \"A\" time=20 | ice solid pink | ice solid pink | ice solid pink | ice solid pink", "one to three"},
        {"level 1 \"A\" time=20 | ice solid pink sponge=marzipan", "bad layer option"},
        {"level 1 \"A\" time=20 film film | ice solid pink", "bad level option"},
        {"level 1 \"A|B\" time=20 | ice solid pink", "can't hold \"|\""},
        {"level 1 \"A\" time=20 | ice solid pink | smooth halves pink,mint", "not on a pre-iced layer"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message from an earlier line can't satisfy this one's search.
        std::string error;
        EXPECT_FALSE(parseLevelLine(c.line, palette(), error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(Recipe, ContentFolderChecksNumberingAndStars) {
    // Raw text for palette.txt; inside this test the name hides the palette() helper.
    const std::string palette = "colour pink #F48FB1\ncolour mint #80CBC4\n";
    // The first area ends at level 2, so the second has to be area 2 and begin with level 3. The
    // two levels also set the star limit: stars=4 is accepted and stars=7 refused.
    const std::string area1 = "area 1 stars=0\nlevel 1 \"One\" time=20 | ice solid pink\nlevel 2 \"Two\" time=20 | ice halves pink,mint\n";
    const struct {
        std::string area2;
        const char* reason;  // empty: fine
    } cases[] = {
        {"area 2 stars=4\nlevel 3 \"Three\" time=20 | ice solid mint\n", ""},
        {"area 2 stars=4\nlevel 4 \"Three\" time=20 | ice solid mint\n", "level 4 where level 3 comes next"},
        {"area 3 stars=4\nlevel 3 \"Three\" time=20 | ice solid mint\n", "area 3 where area 2 comes next"},
        {"area 2 stars=7\nlevel 3 \"Three\" time=20 | ice solid mint\n", "more stars than the earlier levels can give"},
        {"area 2 downloadable stars=4\nlevel 3 \"Three\" time=20 | ice solid mint\n", "must not be downloadable"},
        {"area 2\nlevel 3 \"Three\" time=20 | ice solid mint\n", "needs stars="},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no area file from the case before is read along with this
        // one.
        TempFolder folder;
        writeFile(folder / "palette.txt", palette);
        writeFile(folder / "areas/area01.txt", area1);
        writeFile(folder / "areas/area02.txt", c.area2);
        std::string error;
        const auto content = readContent(folder.path(), error);
        if (std::string(c.reason).empty()) {
            ASSERT_TRUE(content) << error;
            EXPECT_EQ(content->areas.size(), 2u);
        } else {
            EXPECT_FALSE(content) << c.area2;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            // Only the second area file varies, so the message has to point there and not at the
            // first area or the palette.
            EXPECT_NE(error.find("area02.txt"), std::string::npos) << "the file is named: " << error;
        }
    }
}

TEST(Catalogue, RowsGiveTheGameplayTypeAndLayerCountThroughTheGamesReader) {
    std::string error;
    const auto area = parseArea(
        "area 3 stars=10\n"
        "level 21 \"Plain, Simple\" time=20 | ice solid pink\n"
        "level 22 \"Ready\" time=15 | smooth halves pink,mint\n"
        "level 23 \"Tall\" time=90 | smooth rings:2 pink,mint | ice solid mint | ice halves pink,mint\n"
        "level 24 \"Again\" time=20 | ice solid mint\n",
        palette(), error);
    ASSERT_TRUE(area) << error;
    // The slots come in the order of the level lines; the table rows and the expected values are
    // matched to them by index.
    const std::vector<LevelSlot> slots = slotsOf(*area);
    ASSERT_EQ(slots.size(), 4u);

    // An iced layer appears in the folder name as IceFlat and a pre-iced one as Flat, joined by
    // Drop when tiers are stacked. Level 23 starts pre-iced, but its upper layers are iced, so its
    // type is "ice & smooth"; "smooth" alone is for level 22, with nothing to ice. The design part
    // gives name, number and colour count: rings:2 in two colours is Rings2c2.
    const struct {
        const char* type;
        int layers;
        const char* path;
    } expected[] = {
        {"ice & smooth", 1, "Area 3/S_IceFlat/Solidc1v1"},
        {"smooth", 1, "Area 3/S_Flat/Halvesc2v1"},
        {"ice & smooth", 3, "Area 3/T_FlatDropIceFlatDropIceFlat/Rings2c2-Solidc1-Halvesc2v1"},
        // Same folder as the first level: the next colour variant.
        {"ice & smooth", 1, "Area 3/S_IceFlat/Solidc1v2"},
    };
    // Read back the way the game reads its level tables, "|" standing for a comma.
    const std::vector<CSVRow> rows = CSVReader::ReadCSVText(levelTable(slots), '|');
    // One row for each level, with no heading row, so row i belongs to slot i.
    ASSERT_EQ(rows.size(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const CSVRow& row = rows[i];
        const LevelDefinition d(row, 2, static_cast<int>(i));
        EXPECT_EQ(d.GetGamePlayType(), expected[i].type) << i;
        EXPECT_EQ(d.GetLayerCount(), expected[i].layers) << i;
        EXPECT_EQ(d.resourcePath, expected[i].path) << i;
        EXPECT_EQ(d.resourcePath_dataFolder, slots[i].dataFolder()) << i;
    }
    // The comma in the title survives because "|" separates the columns. That is also why
    // parseLevelLine refuses a title containing "|".
    EXPECT_EQ(LevelDefinition(rows[0], 2, 0).title, "Plain, Simple");
}

TEST(Design, PartsLandWhereTheDesignSaysForEachColourCount) {
    // Each point can be placed by hand. An angle of 0.3 falls in the second of four stripes (0.3 *
    // 4 = 1.2), which is colour 1. An angle of 0.7 is in the last of three sectors (2.1), colour
    // 2. With three bands in two colours, the middle band is colour 1, and the top, counted as a
    // fourth part, comes round to colour 1 again.
    const struct {
        Design design;
        int colours;
        SurfacePoint at;
        int colour;
    } cases[] = {
        {{DesignKind::Solid}, 1, side(0.3f, 0.5f), 0},
        {{DesignKind::TopSide}, 2, top(0.3f, 0.5f), 0},
        {{DesignKind::TopSide}, 3, side(0.3f, 0.9f), 2},  // the sides in bands of the other colours
        {{DesignKind::Halves}, 2, side(0.6f, 0.5f), 1},
        {{DesignKind::Halves}, 3, top(0.7f, 0.5f), 2},  // thirds
        {{DesignKind::Bands, 3}, 2, side(0.1f, 0.5f), 1},
        {{DesignKind::Bands, 3}, 2, top(0.1f, 0.5f), 1},
        {{DesignKind::Rings, 2}, 2, top(0.1f, 0.2f), 0},
        {{DesignKind::Rings, 2}, 2, top(0.1f, 0.8f), 1},
        {{DesignKind::Stripes, 4}, 2, side(0.3f, 0.2f), 1},
        {{DesignKind::Checker, 8, 2}, 2, side(0.01f, 0.9f), 1},
        {{DesignKind::Dots, 8}, 2, side(1.0f / 16.0f, 0.5f), 1},  // a dot's centre
        {{DesignKind::Dots, 8}, 2, side(0.0f, 0.5f), 0},          // between two dots
        {{DesignKind::Dots, 8}, 3, top(0.0f, 0.0f), 1},           // the centre dot
        {{DesignKind::Heart}, 2, top(0.75f, 0.3f), 1},
        {{DesignKind::Heart}, 2, top(0.25f, 0.9f), 0},
        {{DesignKind::Heart}, 3, side(0.5f, 0.5f), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourAt(c.design, c.colours, c.at), c.colour)
            << formatDesign(c.design) << " with " << c.colours << " at top=" << c.at.top << " angle " << c.at.angle;
}

TEST(Design, DotsStayRoundOnSmallerLayers) {
    // A dot on a small tier covers the same scene width, so a larger share of the turn.
    const Design dots{DesignKind::Dots, 8};
    // An offset of 0.022 turns is 0.022 * 2 * pi = 0.138 at radius 1 but only 0.075 at radius
    // 0.54. The dot's edge lies between those distances, so the same angle is outside the dot on
    // the big tier and inside it on the small one.
    SurfacePoint p = side(1.0f / 16.0f + 0.022f, 0.5f);  // 0.138 scene units off centre on the big tier
    p.layerRadius = 1.0f;
    EXPECT_EQ(colourAt(dots, 2, p), 0);
    p.layerRadius = 0.54f;  // 0.075 off centre
    EXPECT_EQ(colourAt(dots, 2, p), 1);
    // The same dots look different on each tier size, so their tags must differ or the two would
    // share one name. Rings scale with the layer, and their tag holds no size even at 0.54.
    EXPECT_NE(designTag(dots, 2, 1.0f), designTag(dots, 2, 0.54f));
    EXPECT_EQ(designTag({DesignKind::Rings, 3}, 2, 0.54f), "Rings3c2");
}

TEST(Design, TextureCoordinatesOfTheCakeMeshesMapToTheirPlaceOnTheLayer) {
    // The designs read the layout CakeMeshBuilder gives its meshes: if either changes, targets and
    // cakes stop lining up.
    const auto mesh = CakeMeshBuilder::cylinder(0.99f, 0.39f, 0.03f);
    int checked = 0, misplaced = 0;
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        const engine::Vec3& v = mesh->vertices[i];
        const SurfacePoint p = surfaceAtUv(mesh->uv[i]);
        // The normal tells top from sides independently of the texture coordinate, which is what
        // surfaceAtUv is being checked on.
        const bool onTop = mesh->normals[i].y > 0.5f;
        ++checked;
        // The layout puts the top's rim point nearest -Z on the sides' top row: one coordinate, two places.
        if (p.top != onTop) {
            // The radius and height checks below would compare different surfaces for such a
            // vertex, so it is counted and left out.
            ++misplaced;
            continue;
        }
        // Dividing by the mesh's own radius 0.99 and height 0.39 turns scene units into the shares
        // a SurfacePoint uses: a side vertex at y = 0.195 must read as height 0.5.
        const float r = std::hypot(v.x, v.z);
        if (onTop) {
            EXPECT_NEAR(p.radius, r / 0.99f, 0.01f) << i;
        } else {
            EXPECT_NEAR(p.height, v.y / 0.39f, 0.01f) << i;
        }
        // Close to the axis the direction is poorly defined, and at the centre there is none, so
        // no angle is compared there.
        if (r > 0.05f) {
            // atan2 gives -0.5 to 0.5 turns; adding 1 to the negative half matches the 0 to 1
            // range of SurfacePoint. A vertex towards -Z gives -0.25 and becomes 0.75.
            float expectedAngle = std::atan2(v.z, v.x) / (2.0f * 3.14159265f);
            if (expectedAngle < 0.0f) expectedAngle += 1.0f;
            // Angles meet at the ends of the range: 0.9995 and 0.0005 differ by 0.999 as numbers
            // but by only 0.001 of a turn, so the shorter way round is used.
            const float d = std::fabs(p.angle - expectedAngle);
            EXPECT_LT(std::min(d, 1.0f - d), 0.002f) << i;
        }
    }
    EXPECT_LE(misplaced, 1);
    // Guards against the loop passing because the mesh had few or no vertices to look at.
    EXPECT_GT(checked, 6000);
}
