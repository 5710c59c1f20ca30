#include <cmath>
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "game/cake/PeelController.h"
#include "game/decoration/BoardFilm.h"
#include "game/decoration/DrippingPoint.h"
#include "game/decoration/EffectComponents.h"

using namespace engine;

TEST(BoardFilmTest, RingFacesUpAndMapsTheBoardOntoTheTexture) {
    auto ring = BoardFilm::makeRing(1.0f, 1.5f, 0.01f, 48);
    ASSERT_TRUE(ring->valid());
    const auto authored = ring->normals;
    // Normals worked out from the triangle winding must agree with the stored ones. If the winding
    // were reversed, the ring would still be lit as if it faced up but would be culled from above.
    ring->recalculateNormals();
    for (size_t i = 0; i < ring->normals.size(); ++i) {
        EXPECT_NEAR(ring->normals[i].y, 1.0f, 1e-4f) << "front faces point up: " << i;
        const Vec3 v = ring->vertices[i];
        const float r = std::sqrt(v.x * v.x + v.z * v.z);
        EXPECT_TRUE(std::abs(r - 1.0f) < 1e-4f || std::abs(r - 1.5f) < 1e-4f);
        // The full board spans the texture, so x = -1.5 maps to 0, the centre to 0.5 and x = 1.5
        // to 1.
        EXPECT_NEAR(ring->uv[i].x, (v.x / 1.5f + 1) / 2, 1e-5f);
        EXPECT_NEAR(ring->uv[i].y, (v.z / 1.5f + 1) / 2, 1e-5f);
        EXPECT_EQ(authored[i], Vec3(0, 1, 0));
    }

    auto texture = BoardFilm::makeFilmTexture(64, 1.0f, 1.5f, Color(0.8f, 0.9f, 1.0f, 0.5f));
    EXPECT_EQ(texture->getPixel(32, 32).a, 0.0f) << "no film under the cake";
    EXPECT_EQ(texture->getPixel(0, 0).a, 0.0f) << "nor outside the board";
    // Row 58 has its centre at (58.5 / 64 x 2 - 1) x 1.5 = 1.24, which lies between the two radii.
    EXPECT_GE(texture->getPixel(32, 58).a, 0.5f) << "film on the ring";
}

namespace {

// The film texture as its definition reads, pixel by pixel.
std::vector<Rgba8> filmPixelByPixel(int size, float innerRadius, float outerRadius, const Color& color) {
    std::vector<Rgba8> pixels(static_cast<size_t>(size * size), Rgba8{0, 0, 0, 0});
    // Takes the middle of a pixel, so the coordinates run evenly either side of the board's
    // centre.
    auto at = [&](int i) { return ((static_cast<float>(i) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f) * outerRadius; };
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const float x = at(i), z = at(j);
            const float r = std::sqrt(x * x + z * z);
            if (r < innerRadius - 0.02f || r > outerRadius + 0.02f) continue;
            // Equal to x + z, so the sheen runs in straight diagonal bands.
            const float diagonal = ((static_cast<float>(i + j) + 1.0f) / static_cast<float>(size) * 2.0f - 2.0f) * outerRadius;
            // The sine is moved into 0 to 1, and the sixth power narrows it to thin bright streaks
            // of at most 0.18.
            const float sheen = 0.18f * std::pow(0.5f + 0.5f * std::sin(diagonal * 9.0f), 6.0f);
            // The last 0.04 before the outer radius, and the margin beyond it, get extra alpha.
            const float rim = r > outerRadius - 0.04f ? 0.15f : 0.0f;
            pixels[static_cast<size_t>(j * size + i)] =
                toRgba8(Color(std::min(1.0f, color.r + sheen), std::min(1.0f, color.g + sheen),
                              std::min(1.0f, color.b + sheen), std::min(1.0f, color.a + sheen * 0.5f + rim)));
        }
    }
    return pixels;
}

}  // namespace

TEST(BoardFilmTest, FilmTextureIsThePixelByPixelRingExactly) {
    // The cases cover both ordinary sizes and degenerate rings. With inner 1.2 and outer 1.0 a
    // pixel would need a radius of at least 1.18 and at most 1.02, and with outer -1 no radius is
    // small enough, so both pictures stay empty.
    struct Case {
        int size;
        float inner, outer;
        Color color;
    } cases[] = {
        {512, 1.05f, 1.5f, Color(0.80f, 0.90f, 1.0f, 0.55f)},  // the game's film
        {97, 1.0f, 1.5f, Color(0.8f, 0.9f, 1.0f, 0.5f)},       // odd size: a middle column on the centre
        {64, 0.0f, 1.0f, Color(1.0f, 0.2f, 0.2f, 0.05f)},      // a disc; faint film counts only on the sheen
        {40, 1.45f, 1.5f, Color(0.5f)},                         // narrower than the rim band
        {33, 0.5f, 2.0f, Color(0.3f, 0.3f, 0.3f, 0.9f)},       // rim margin past the texture's edge
        {16, 1.2f, 1.0f, Color(0.5f)},                          // inner past outer: nothing
        {24, 0.2f, -1.0f, Color(0.5f)},                         // negative radius: a mirrored board
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.inner << " " << c.outer);
        // Starts at a value no count can equal, so a builder that leaves it unwritten fails the
        // test.
        int counted = -1;
        auto texture = BoardFilm::makeFilmTexture(c.size, c.inner, c.outer, c.color, &counted);
        const std::vector<Rgba8> expected = filmPixelByPixel(c.size, c.inner, c.outer, c.color);
        ASSERT_EQ(texture->pixels().size(), expected.size());
        int mismatches = 0, film = 0;
        for (size_t p = 0; p < expected.size(); ++p) {
            const Rgba8 a = texture->pixels()[p], b = expected[p];
            mismatches += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
            // Film counts as present above alpha 25 of 255. A base alpha of 0.05 is about 13 and
            // does not count alone, but the rim's 0.15 lifts it to about 51.
            film += b.a > 25;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(counted, film);
    }
}

namespace {

// A board seen from above at an angle, a cake standing in its middle, and the film around the cake.
struct BoardFilmPlayTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        Input::reset();
        Screen::set(540, 960, 160);
        registerRenderComponents();  // the film's default strip is a template
        GameObject* camObject = world.createObject("camera");
        camObject->transform()->setPosition({0, 4, -4});
        camObject->transform()->lookAt({0, 0, 0});
        cam = camObject->addComponent<Camera>();

        GameObject* cake = world.createObject("cake");
        cake->transform()->setPosition({0, 0.4f, 0});
        // The box reaches from the board up to 0.8 and 0.9 to each side, and it is what stops a
        // touch from reaching the film behind the cake.
        cake->addComponent<BoxCollider>()->size = Vec3(1.8f, 0.8f, 1.8f);

        film = world.createObject("film")->addComponent<BoardFilm>();
        // The film builds its peel controller by the end of this tick. The camera is already
        // there, as the film is never handed one.
        world.tick(1.0f / 60.0f);
    }
    void TearDown() override { Input::reset(); }
    // Holds the pointer down along a straight line in world space, both ends included, then lifts
    // it in a tick of its own so that the release is handled before the caller checks anything.
    // The frame count must be above zero, because it divides the step.
    void drag(Vec3 from, Vec3 to, int frames) {
        for (int i = 0; i <= frames; ++i) {
            Input::beginFrame();
            const Vec3 p = cam->worldToScreenPoint(from + (to - from) * (static_cast<float>(i) / frames));
            Input::feedPointerButton({p.x, p.y}, true);
            world.tick(1.0f / 60.0f);
        }
        Input::beginFrame();
        Input::feedPointerButton(Input::pointerPosition(), false);
        world.tick(1.0f / 60.0f);
    }

    World world;
    Camera* cam = nullptr;
    BoardFilm* film = nullptr;
};

}  // namespace

TEST_F(BoardFilmPlayTest, PeelsOffTheRingButNotThroughTheCake) {
    ASSERT_NE(film->peel(), nullptr);
    // No test sets this camera, so the film must have found it by itself.
    EXPECT_EQ(film->peel()->cam.get(), cam);
    EXPECT_EQ(film->peel()->gameObject()->layer(), Layers::nameToLayer("Board"));
    EXPECT_EQ(film->peel()->transform()->parent(), film->transform());
    EXPECT_FLOAT_EQ(film->remainingFraction(), 1.0f);

    // Across the cake top, from front to back: the cake hides the film behind it.
    drag({0, 0.8f, -0.5f}, {0, 0.8f, 0.5f}, 20);
    // Carried on past the cake top, these sight lines would meet the board between z = 0.375 and z
    // = 1.625, so only the cake's collider keeps the film there intact.
    EXPECT_FLOAT_EQ(film->remainingFraction(), 1.0f);

    // Along the front of the ring.
    drag({-0.8f, 0, -1.25f}, {0.8f, 0, -1.25f}, 30);
    // The drag stays between 1.25 and about 1.48 from the centre, inside the film, and clears only
    // a part of the ring.
    EXPECT_LT(film->remainingFraction(), 0.97f);
    EXPECT_GT(film->remainingFraction(), 0.5f);
    Transform* ribbons = film->transform()->find("PeeledFilm");
    ASSERT_NE(ribbons, nullptr);
    EXPECT_EQ(ribbons->childCount(), 1) << "the released ribbon stays with the film";

    // The default strip faces outward on every side, or culling would hide it.
    auto* strip = ribbons->child(0)->gameObject()->getComponentInChildren<MeshRenderer>();
    ASSERT_TRUE(strip && strip->mesh);
    // Works on a clone, so the strip's stored normals stay as they were for the comparison.
    auto recomputed = strip->mesh->clone();
    recomputed->recalculateNormals();
    for (size_t i = 0; i < recomputed->normals.size(); ++i)
        EXPECT_NEAR(glm::distance(recomputed->normals[i], strip->mesh->normals[i]), 0.0f, 1e-4f) << i;
}

TEST(EffectTemplateTest, DripPointsAndFilmsComeOutOfTemplates) {
    Time::reset();
    Time::useVirtualClock(true);
    registerRenderComponents();
    registerPhysicsComponents();
    registerEffectComponents();
    for (const char* name : {"DrippiesController", "DrippingPoint", "PeelController", "BoardFilm", "InputManager",
                             "DragManager", "hapticSoundSource", "OverlapDetection", "AutoDamper", "HDRColorBlink"})
        EXPECT_TRUE(ComponentRegistry::has(name)) << name;

    World world;
    world.beginConstruction();
    GameObject* point = world.createObject("drip");
    GameObject* marker = world.createObject("marker", point->transform());
    marker->transform()->setLocalScale({0.6f, 0.1f, 0.1f});
    auto* drip = point->addComponent<DrippingPoint>();
    drip->speed = 2.5f;
    drip->visualMesh = marker->addComponent<MeshRenderer>();
    auto* boardFilm = point->addComponent<BoardFilm>();
    boardFilm->outerRadius = 1.8f;
    world.endConstruction();

    const std::string json = Template::fromObject(point)->toJson();
    auto parsed = Template::parse(json);
    ASSERT_TRUE(parsed);
    GameObject* copy = parsed->instantiate(world);
    auto* copied = copy->getComponent<DrippingPoint>();
    ASSERT_NE(copied, nullptr);
    EXPECT_FLOAT_EQ(copied->speed, 2.5f);
    ASSERT_TRUE(copied->visualMesh);
    EXPECT_EQ(copied->visualMesh->gameObject()->transform()->parent(), copy->transform());
    EXPECT_FLOAT_EQ(copied->maxRange, 0.3f);
    EXPECT_FALSE(copied->visualMesh->enabled());
    EXPECT_FLOAT_EQ(copy->getComponent<BoardFilm>()->outerRadius, 1.8f);
    // The copied film reuses its copied children rather than growing a second set.
    EXPECT_EQ(copy->transform()->childCount(), 3);
    EXPECT_EQ(copy->transform()->find("Film")->gameObject()->getComponents<MeshRenderer>().size(), 1u);

    // The film shows its peelable copy from the moment it is made, before any frame: it reaches the
    // GPU with the level's load, and the source stays as it was.
    const PeelController* peel = copy->getComponent<BoardFilm>()->peel();
    ASSERT_TRUE(peel && peel->workingTexture());
    EXPECT_EQ(peel->mat->mainTexture, peel->workingTexture());
    EXPECT_NE(peel->workingTexture(), peel->tex0);
    EXPECT_EQ(peel->workingTexture()->pixels().size(), peel->tex0->pixels().size());
}

// The film going while a finger is on it (the level ends under the finger): with no film left to ask
// each frame, a later touch must still pipe.
TEST_F(BoardFilmPlayTest, AFilmGoneUnderTheFingerLeavesLaterTouchesToPipe) {
    auto press = [&](Vec3 at, bool down) {
        Input::beginFrame();
        const Vec3 p = cam->worldToScreenPoint(at);
        Input::feedPointerButton({p.x, p.y}, down);
        world.tick(1.0f / 60.0f);
    };
    const Vec3 onFilm{0, 0, -1.25f}, onCake{0, 0.8f, 0};
    press(onFilm, true);
    ASSERT_TRUE(PeelController::touchPeels());
    world.destroy(film->gameObject());
    press(onFilm, true);
    press(onFilm, false);  // lifted with nothing asking
    press(onCake, true);
    EXPECT_FALSE(PeelController::touchPeels());
    EXPECT_FALSE(PeelController::filmAt(Vec2(cam->worldToScreenPoint(onFilm))));
}
