/*
 * Populates an Image into a bare UiGeometry and checks the triangles it emits. The tests set
 * fields on the fixture's 100 x 100 image, pass populate a node holding the rect to fill, and
 * reduce the result with measure to area, centroid, bounds and triangle count. The image lives for
 * a whole test, so a field set for one draw still holds for the next unless it is set again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiGeometry.h"

using namespace engine;

namespace {

struct Shape {
    float area = 0;
    Vec2 centroid{0.0f};  // area-weighted
    Vec2 min{1e9f}, max{-1e9f};
    Vec2 uvMin{1e9f}, uvMax{-1e9f};
    int triangles = 0;
};

// Takes half the absolute cross product as each triangle's area, so winding does not matter and
// overlapping triangles count twice. The bounds come from the vertex list, so a vertex that no
// triangle uses still widens them; with no vertices they stay inverted at 1e9 and -1e9.
Shape measure(const UiGeometry& g) {
    Shape s;
    const auto& v = g.vertices();
    const auto& idx = g.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vec2 a = v[idx[i]].position, b = v[idx[i + 1]].position, c = v[idx[i + 2]].position;
        const float area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        s.area += area;
        // Weighting by area makes the result independent of how a shape is cut up. A 100 x 100
        // square split on its diagonal gives (66.7, 33.3) and (33.3, 66.7) with equal weights,
        // hence (50, 50).
        s.centroid += (a + b + c) / 3.0f * area;
        ++s.triangles;
    }
    if (s.area > 0) s.centroid /= s.area;
    for (const UiVertex& vertex : v) {
        s.min = glm::min(s.min, vertex.position);
        s.max = glm::max(s.max, vertex.position);
        s.uvMin = glm::min(s.uvMin, vertex.uv);
        s.uvMax = glm::max(s.uvMax, vertex.uv);
    }
    return s;
}

UiNode nodeFor(const Rect& rect) {
    UiNode n;
    n.rect = rect;
    return n;
}

const Rect kSquare{0, 0, 100, 100};

}  // namespace

class ImageGeometryTest : public UiTest {
protected:
    // Base classes are constructed first, so the canvas already exists when place hangs the image
    // on it.
    Image* image = place("Image", nullptr, {}, {100, 100})->addComponent<Image>();

    Shape draw(const Rect& rect = kSquare) {
        UiGeometry g;
        image->populate(g, nodeFor(rect));
        return measure(g);
    }
};

TEST_F(ImageGeometryTest, FilledImagesCoverTheirFraction) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float area;      // of the 100 x 100 square
        Vec2 centroid;
    };
    // Y runs upwards. An eighth clockwise from the bottom is the triangle (50, 50), (50, 0), (0,
    // 0): area 1250, centroid (100/3, 100/6).
    const Case cases[] = {
        {"horizontal from left", FillMethod::Horizontal, 0, true, 0.25f, 2500, {12.5f, 50}},
        {"horizontal from right", FillMethod::Horizontal, 1, true, 0.25f, 2500, {87.5f, 50}},
        {"vertical from top", FillMethod::Vertical, 1, true, 0.5f, 5000, {50, 75}},
        {"amount above 1 is full", FillMethod::Vertical, 0, true, 1.5f, 10000, {50, 50}},
        {"radial quarter from top, clockwise", FillMethod::Radial360, 2, true, 0.25f, 2500, {75, 75}},
        {"radial quarter from top, counter-clockwise", FillMethod::Radial360, 2, false, 0.25f, 2500, {25, 75}},
        {"radial eighth from bottom", FillMethod::Radial360, 0, true, 0.125f, 1250, {100.0f / 3, 100.0f / 6}},
        {"radial seven eighths from right", FillMethod::Radial360, 1, true, 0.875f, 8750, {0, 0}},
        {"radial full", FillMethod::Radial360, 3, true, 1.0f, 10000, {50, 50}},
    };
    image->type = ImageType::Filled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->fillAmount = c.amount;
        const Shape s = draw();
        EXPECT_NEAR(s.area, c.area, 0.5f);
        // A zero centroid in the table means it is not compared, as in the seven eighths case;
        // area and texture coordinates still are.
        if (c.centroid != Vec2(0.0f)) {
            EXPECT_NEAR(s.centroid.x, c.centroid.x, 0.05f);
            EXPECT_NEAR(s.centroid.y, c.centroid.y, 0.05f);
        }
        // Texture coordinates follow the positions across the square.
        EXPECT_NEAR(s.uvMin.x, s.min.x / 100.0f, 1e-4f);
        EXPECT_NEAR(s.uvMax.y, s.max.y / 100.0f, 1e-4f);
    }

    // The radial method of the last case is still set. Nothing to show must mean no triangles, not
    // flat ones.
    image->fillAmount = 0.0f;
    EXPECT_EQ(draw().triangles, 0);
    image->fillAmount = -1.0f;
    EXPECT_EQ(draw().triangles, 0);
}

TEST_F(ImageGeometryTest, SlicedImagesKeepTheirCorners) {
    // 64 px texture with a 16 px border at 2 px per unit: 8-unit corners at any size.
    image->sprite = std::make_shared<Sprite>(std::make_shared<Texture>(64, 64), Vec4(16.0f), 2.0f);
    image->type = ImageType::Sliced;

    UiGeometry g;
    image->populate(g, nodeFor({0, 0, 200, 60}));
    // The nine cells share no vertices, so the first four belong to one cell and index 2 is its
    // inner corner.
    ASSERT_EQ(g.vertices().size(), 9u * 4u);
    // The bottom-left cell: 8 x 8 units showing the texture's first quarter.
    EXPECT_EQ(g.vertices()[2].position, Vec2(8, 8));
    EXPECT_EQ(g.vertices()[2].uv, Vec2(0.25f, 0.25f));
    EXPECT_NEAR(measure(g).area, 200.0f * 60.0f, 0.01f);

    image->fillCenter = false;
    EXPECT_EQ(draw({0, 0, 200, 60}).triangles, 8 * 2);

    // Smaller than both borders: the borders shrink together and no cell turns inside out.
    image->fillCenter = true;
    UiGeometry small;
    image->populate(small, nodeFor({0, 0, 10, 6}));
    // Each border shrinks to half the rect, 5 and 3 units. Areas are absolute, so a cell turned
    // inside out would push the sum above 60.
    EXPECT_NEAR(measure(small).area, 60.0f, 1e-3f);
    EXPECT_EQ(small.vertices()[2].position, Vec2(5, 3));
}

TEST_F(ImageGeometryTest, PreserveAspectFitsTheSpriteCentred) {
    image->sprite = std::make_shared<Sprite>(std::make_shared<Texture>(200, 100));
    image->preserveAspect = true;
    // The 200 x 100 sprite scales by 0.5 to 100 x 50, which leaves 25 units free above and below.
    const Shape s = draw();
    EXPECT_EQ(s.min, Vec2(0, 25));
    EXPECT_EQ(s.max, Vec2(100, 75));

    image->preserveAspect = false;
    EXPECT_EQ(draw().max, Vec2(100, 100));
}
