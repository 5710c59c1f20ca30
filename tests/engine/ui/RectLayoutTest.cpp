#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;  // canvas units on the 540 x 960 canvas
};

}  // namespace

class RectLayoutTest : public UiTest {};

TEST_F(RectLayoutTest, AnchorsPivotAndOffsetsPlaceTheRect) {
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {220, 455, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {430, 900, 100, 50}},
        {"pivot moves the rect", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {100, 50}, {270, 430, 100, 50}},
        {"stretched minus size", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -60}, {20, 30, 500, 900}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 880, 540, 80}},
        {"stretched, off-centre pivot", {0, 0}, {1, 0.5f}, {0, 0}, {5, 5}, {-10, -10}, {5, 5, 530, 470}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = place(c.name, nullptr, c.anchoredPosition, c.sizeDelta, c.anchorMin, c.pivot);
        auto* rt = g->getComponent<RectTransform>();
        rt->anchorMax = c.anchorMax;
        expectRect(rt->canvasRect(), c.expected);
        // The local rect is the same rect seen from the pivot.
        const Rect local = rt->rect();
        EXPECT_NEAR(local.x, -c.pivot.x * c.expected.width, 1e-3f);
        EXPECT_NEAR(local.width, c.expected.width, 1e-3f);
    }
}

TEST_F(RectLayoutTest, ChildrenLayOutInTheirParentsRect) {
    GameObject* panel = place("Panel", nullptr, {}, {});
    panel->getComponent<RectTransform>()->setAnchors({0, 0}, {1, 1});
    panel->getComponent<RectTransform>()->setOffsets({10, 20}, {-30, -40});
    expectRect(panel->getComponent<RectTransform>()->canvasRect(), {10, 20, 500, 900});

    GameObject* button = place("Button", panel, {0, 10}, {200, 100}, {0.5f, 0}, {0.5f, 0});
    expectRect(button->getComponent<RectTransform>()->canvasRect(), {160, 30, 200, 100});
    expectRect(button->getComponent<RectTransform>()->rect(), {-100, 0, 200, 100});

    // An object without a RectTransform fills its parent, and its children lay out in that.
    GameObject* group = world.createObject("Group", panel->transform());
    GameObject* label = place("Label", group, {0, 0}, {0, 0}, {0, 0}, {0, 0});
    label->getComponent<RectTransform>()->anchorMax = {1, 1};
    expectRect(label->getComponent<RectTransform>()->canvasRect(), {10, 20, 500, 900});
}

TEST_F(RectLayoutTest, CanvasScalesToKeepTheReferenceSizeOnScreen) {
    GameObject* corner = place("Corner", nullptr, {-10, -10}, {100, 50}, {1, 1}, {1, 1});
    auto* rt = corner->getComponent<RectTransform>();

    Screen::set(1080, 1920, 320.0f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(canvas->size().x, 540.0f);
    expectRect(rt->canvasRect(), {430, 900, 100, 50});
    expectRect(rt->screenRect(), {860, 1800, 200, 100});

    // A phone narrower than the reference keeps the width and grows taller: the corner stays on screen.
    Screen::set(1080, 2340, 420.0f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(canvas->size().x, 540.0f);
    EXPECT_FLOAT_EQ(canvas->size().y, 1170.0f);
    expectRect(rt->screenRect(), {860, 2340 - 120, 200, 100});

    // A wide screen keeps the height in canvas units and widens the canvas.
    Screen::set(1920, 1080, 160.0f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.125f);
    EXPECT_NEAR(canvas->size().x, 1706.667f, 1e-2f);
    expectRect(rt->screenRect(), {1920 - 110 * 1.125f, 1080 - 60 * 1.125f, 112.5f, 56.25f});
}

TEST_F(RectLayoutTest, TransformPoseAppliesAboutThePivot) {
    GameObject* parent = place("Parent", nullptr, {0, 0}, {200, 200});
    GameObject* child = place("Child", parent, {0, 0}, {100, 50}, {0.5f, 0.5f}, {0, 0});
    parent->transform()->setLocalScale(Vec3(2.0f));
    auto corners = child->getComponent<RectTransform>()->screenCorners();
    // The child's pivot sits on the parent's pivot, so it grows away from the screen centre (270, 480).
    EXPECT_NEAR(corners[0].x, 270.0f, 1e-3f);
    EXPECT_NEAR(corners[0].y, 480.0f, 1e-3f);
    EXPECT_NEAR(corners[2].x, 470.0f, 1e-3f);
    EXPECT_NEAR(corners[2].y, 580.0f, 1e-3f);

    parent->transform()->setLocalScale(Vec3(1.0f));
    child->transform()->setLocalEulerAngles({0, 0, 90});
    child->transform()->setLocalPosition({5, 0, 0});
    corners = child->getComponent<RectTransform>()->screenCorners();
    // Turned a quarter counter-clockwise about its pivot, which moved 5 units right.
    EXPECT_NEAR(corners[2].x, 275.0f - 50.0f, 1e-3f);
    EXPECT_NEAR(corners[2].y, 480.0f + 100.0f, 1e-3f);
    // The layout rect ignores the pose.
    expectRect(child->getComponent<RectTransform>()->canvasRect(), {270, 480, 100, 50});
}
