/*
 * Exercises peeling at two levels: static brush, gap-filling and hit functions on hand-made data,
 * and a PeelController driven through a small scene. The fixture builds a camera, a half-red film
 * with a mesh collider and a ribbon template, and gives them to the controller before the first
 * tick. Tests then feed pointer frames or call OnTouch directly, and look for erased pixels in the
 * working texture, ribbon segments by name and rigid bodies on released ribbons. Time, Input and
 * Screen are global, so SetUp puts them into a known state first.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Template.h"
#include "engine/assets/Texture.h"
#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "game/cake/PeelController.h"

using namespace engine;

namespace {

const Color RED{1, 0, 0, 1}, BLUE{0, 0, 1, 1}, FAINT{0, 1, 0, 0.05f}, CLEAR{0, 0, 0, 0};

TEST(PeelBrushTest, ErasesTheDiscAndAveragesOnlyWhatItErased) {
    // Left half opaque (red above the middle row, blue below), right half a faint wash that is not layer.
    Texture texture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texture.setPixel(x, y, x >= 32 ? FAINT : (y >= 32 ? RED : BLUE));
    // Pixels are stored with 8 bits a channel, so 0.05 * 255 = 12.75 cannot come back exactly.
    // Reading it back keeps that rounding out of the expected opacity.
    const float faint = texture.getPixel(40, 32).a;

    Color erased;
    // Opacity averages over the whole disc, the colour over the erased pixels alone. The 331
    // pixels in the centre column and right of it stay, but still add their faint alpha to the
    // opacity.
    const float opacity = PeelController::EraseDisc(texture, {0.5f, 0.5f}, 200.0f, erased);
    // A disc of squared radius 200 holds 633 pixels: 302 left of the centre column, 158 of them red.
    EXPECT_NEAR(opacity, (302.0f + 331.0f * faint) / 633.0f, 1e-5f);
    // The centre row belongs to the red half: 144 pixels above it and its own 14 make 158 red,
    // against 144 blue below.
    EXPECT_NEAR(erased.r, 158.0f / 302.0f, 1e-4f);
    EXPECT_NEAR(erased.g, 0.0f, 1e-6f);
    EXPECT_NEAR(erased.b, 144.0f / 302.0f, 1e-4f);
    EXPECT_EQ(erased.a, 1.0f);
    EXPECT_EQ(texture.getPixel(31, 32), CLEAR);
    // The disc is centred on pixel 32 and reaches a squared distance of 200: pixel 18 is at 14 *
    // 14 = 196, pixel 17 at 15 * 15 = 225.
    EXPECT_EQ(texture.getPixel(18, 32), CLEAR) << "14 pixels out is inside the disc";
    EXPECT_EQ(texture.getPixel(17, 32), RED) << "15 pixels out is not";
    EXPECT_EQ(texture.getPixel(40, 32).g, 1.0f) << "faint pixels stay";

    // Already erased: the opaque half reads 0 now.
    Texture bare(64, 64, RED);
    PeelController::EraseDisc(bare, {0.5f, 0.5f}, 200.0f, erased);
    // The output colour still holds red from the first pass, so a pass that erases nothing has to
    // overwrite it with clear.
    EXPECT_EQ(PeelController::EraseDisc(bare, {0.5f, 0.5f}, 200.0f, erased), 0.0f);
    EXPECT_EQ(erased, CLEAR);
}

TEST(PeelBrushTest, AtTheEdgeOnlyPixelsOfTheTextureCountUnlessItRepeats) {
    Texture texture(64, 64, RED);
    Color erased;
    EXPECT_EQ(PeelController::EraseDisc(texture, {0, 0}, 200.0f, erased), 1.0f);
    EXPECT_EQ(texture.getPixel(63, 63), RED);
    int cleared = 0;
    for (const Rgba8& p : texture.pixels()) cleared += p.a == 0;
    // The corner pixel, 14 along each axis and 144 between the axes: 1 + 28 + 144 = 173.
    EXPECT_EQ(cleared, 173) << "the quarter of the disc inside the texture";

    Texture wrapping(64, 64, RED);
    wrapping.repeat = true;
    PeelController::EraseDisc(wrapping, {0, 0}, 200.0f, erased);
    EXPECT_EQ(wrapping.getPixel(63, 63), CLEAR);
}

TEST(PeelRetouchTest, FillsInEveryTenPixelsFromTheCurrentPositionBack) {
    const Vec3 current{135, 100, 0};
    const auto points = PeelController::RetouchPoints({100, 100, 0}, current);
    const std::vector<Vec3> expected = {{135, 100, 0}, {125, 100, 0}, {115, 100, 0}, {105, 100, 0}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(glm::distance(points[i], expected[i]), 0.0f, 1e-4f) << i;
    // The number of points is the distance divided by 10, rounded up: 35 gives 4, 10 gives 1, and
    // the distance of 20 to (12, 16) gives 2. The previous position is not among them.
    EXPECT_EQ(PeelController::RetouchPoints({100, 100, 0}, {110, 100, 0}).size(), 1u) << "10 pixels need no filling";
    EXPECT_EQ(PeelController::RetouchPoints({0, 0, 0}, {12, 16, 0}).size(), 2u);
}

// A 2 x 2 peelable square facing a camera 5 units away, its layer opaque red on the left half and bare
// on the right, and a controller peeling it.
struct PeelTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        Input::reset();
        Screen::set(540, 960, 160);

        GameObject* camObject = world.createObject("camera");
        camObject->transform()->setPosition({0, 0, -5});
        cam = camObject->addComponent<Camera>();

        auto square = std::make_shared<Mesh>();
        square->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        square->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // This winding makes the cross product of the edges point along -z, towards the camera at
        // z = -5.
        square->indices = {0, 2, 1, 0, 3, 2};
        square->recalculateNormals();
        tex0 = std::make_shared<Texture>(128, 128, CLEAR);
        // The uv run from 0 to 1 over a width of 2, so a film point x lands in texel column (x +
        // 1) * 64. Columns 0 to 63 are therefore x from -1 to 0.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 64; ++x) tex0->setPixel(x, y, RED);
        mat = std::make_shared<Material>();
        GameObject* film = world.createObject("film");
        film->setLayer(Layers::nameToLayer("Board"));
        auto* renderer = film->addComponent<MeshRenderer>();
        renderer->mesh = square;
        renderer->setSharedMaterial(mat);
        film->addComponent<MeshCollider>()->setMesh(square);

        registerRenderComponents();  // the strip becomes a template
        GameObject* strip = world.createObject("strip");
        strip->addComponent<MeshRenderer>()->setSharedMaterial(std::make_shared<Material>());
        auto stripTemplate = Template::fromObject(strip);
        world.destroyImmediate(strip);

        peel = world.createObject("peel")->addComponent<PeelController>();
        peel->cam = cam;
        peel->mat = mat;
        peel->tex0 = tex0;
        peel->hitLayer = Layers::getMask("Board");
        peel->peelPrefab = stripTemplate;
        // The controller's fields must be set before this tick, because tests read its working
        // texture straight after SetUp.
        world.tick(1.0f / 60.0f);
    }
    void TearDown() override { Input::reset(); }

    // The screen point over a point of the square.
    Vec3 screenAt(float x, float y) const {
        const Vec3 s = cam->worldToScreenPoint({x, y, 0});
        return {s.x, s.y, 0};
    }
    void frame(Vec3 pointer, bool held = true) {
        // The input frame has to open before the pointer is fed, and the tick comes last so that
        // it sees this frame's pointer.
        Input::beginFrame();
        Input::feedPointerButton(Vec2(pointer), held);
        world.tick(1.0f / 60.0f);
    }
    int count(const char* name) const {
        int n = 0;
        for (Transform* t : everything()) n += t->gameObject()->name() == name;
        return n;
    }
    // Walks down from the roots with an explicit stack, so segments are found however deep they
    // hang on one another. Active state is not checked.
    std::vector<Transform*> everything() const {
        std::vector<Transform*> out;
        std::vector<Transform*> open;
        for (GameObject* r : world.roots()) open.push_back(r->transform());
        while (!open.empty()) {
            Transform* t = open.back();
            open.pop_back();
            out.push_back(t);
            for (Transform* c : t->children()) open.push_back(c);
        }
        return out;
    }
    // The scene has no Rigidbody of its own, so any found here was added by releasing a ribbon.
    int fallingRibbons() const { return static_cast<int>(world.findObjectsOfType<Rigidbody>().size()); }

    World world;
    Camera* cam = nullptr;
    std::shared_ptr<Texture> tex0;
    std::shared_ptr<Material> mat;
    PeelController* peel = nullptr;
};

}  // namespace

TEST_F(PeelTest, DraggingPeelsACurlingRibbonThatFallsWhenLifted) {
    ASSERT_TRUE(peel->workingTexture());
    EXPECT_EQ(mat->mainTexture, peel->workingTexture());
    // Eleven held frames take x from -0.9 to -0.1, about 5 texels a step, without leaving the red
    // half. At y = 0.2 the stroke follows texel row 1.2 * 64 = 76, the row whose pixels are
    // checked below.
    for (int i = 0; i <= 10; ++i) frame(screenAt(-0.9f + 0.08f * static_cast<float>(i), 0.2f));
    ASSERT_TRUE(peel->currentPeel);
    ASSERT_TRUE(peel->oldPeel);
    ASSERT_TRUE(peel->olderPeel);
    EXPECT_GT(count("PeelMain"), 3);
    EXPECT_EQ(tex0->getPixel(20, 76), RED) << "the source image is never changed";
    EXPECT_EQ(peel->workingTexture()->getPixel(20, 76), CLEAR);

    // The segment before last hangs from the last closed one, on a hinge turned 10 degrees.
    Transform* hinge = peel->oldPeel->axis.get();
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(peel->olderPeel->mainTransform->parent(), hinge);
    EXPECT_NEAR(angle(hinge->localRotation(), angleAxis(-10.0f, {0, 1, 0})), 0.0f, 0.01f);
    auto* strip = peel->currentPeel->peelVisTrans->gameObject()->getComponent<MeshRenderer>();
    EXPECT_EQ(strip->sharedMaterial->color(), RED) << "the ribbon has the colour it took off";
    EXPECT_FLOAT_EQ(peel->currentPeel->peelVisTrans->localScale().y, 0.18f);

    frame(screenAt(-0.1f, 0.2f), false);
    EXPECT_FALSE(peel->currentPeel);
    EXPECT_FALSE(peel->oldPeel);
    EXPECT_EQ(fallingRibbons(), 1) << "one body carries the whole chain";
    const float top = world.findObjectsOfType<Rigidbody>()[0]->transform()->position().y;
    for (int i = 0; i < 30; ++i) frame(screenAt(-0.1f, 0.2f), false);
    EXPECT_LT(world.findObjectsOfType<Rigidbody>()[0]->transform()->position().y, top - 0.5f);
}

TEST_F(PeelTest, LeavingTheSurfaceReleasesAndBareSurfaceStartsNothing) {
    frame(screenAt(-0.5f, 0));
    frame(screenAt(-0.4f, 0));
    ASSERT_TRUE(peel->currentPeel);
    frame(screenAt(-0.4f, 3.0f));  // off the square
    // The button is still held, so missing the film is enough by itself to let the ribbon go.
    EXPECT_FALSE(peel->currentPeel);
    EXPECT_EQ(fallingRibbons(), 1);
    const int segments = count("PeelMain");

    // Pressing again where the layer is gone, or on the bare half, grows no ribbon.
    frame(screenAt(-0.5f, 0), false);
    // The press follows a frame with the button up, so it begins a new stroke, and lasts two
    // frames like the one that grew a ribbon above.
    frame(screenAt(-0.5f, 0));
    frame(screenAt(-0.5f, 0));
    frame(screenAt(0.5f, 0), false);
    frame(screenAt(0.5f, 0));
    frame(screenAt(0.5f, 0));
    EXPECT_FALSE(peel->currentPeel);
    EXPECT_EQ(count("PeelMain"), segments);
}

TEST_F(PeelTest, SevenBareTouchesInARowReleaseTheRibbon) {
    Log::Capture log;
    const Vec3 layer = screenAt(-0.5f, 0.5f), bare = screenAt(0.6f, 0.5f);
    Input::feedPointerButton(Vec2(bare), true);
    peel->OnTouch(layer);
    for (int i = 0; i < 4; ++i) peel->OnTouch(bare);
    EXPECT_EQ(peel->deadMovementCounter, 4);
    peel->OnTouch(screenAt(-0.5f, -0.5f));  // some layer in between
    EXPECT_EQ(peel->deadMovementCounter, 0);
    for (int i = 0; i < 6; ++i) peel->OnTouch(bare);
    EXPECT_TRUE(peel->currentPeel);
    // Ten lines are the 4 bare touches before the reset plus the 6 after it. The next bare touch,
    // the seventh in a row, drops the ribbon and clears the counter.
    EXPECT_EQ(log.countContaining("________"), 10);
    EXPECT_TRUE(log.contains("________6"));
    peel->OnTouch(bare);
    EXPECT_FALSE(peel->currentPeel);
    EXPECT_EQ(peel->deadMovementCounter, 0);
    EXPECT_EQ(log.countContaining("cleaned!"), 1);
}

TEST_F(PeelTest, AnOccluderInFrontHidesTheLayer) {
    GameObject* cake = world.createObject("cake");
    cake->transform()->setPosition({-0.5f, 0, -1});
    // The box fills z from -1.25 to -0.75, between camera and film. At z = -1 the ray to (-0.5, 0)
    // passes x = -0.4, inside the box, while the ray to (-0.5, 0.6) passes y = 0.48, above its top
    // at 0.25.
    cake->addComponent<BoxCollider>()->size = Vec3(0.5f);
    peel->occludingLayers = Layers::getMask("Default");
    peel->OnTouch(screenAt(-0.5f, 0));
    EXPECT_FALSE(peel->currentPeel);
    EXPECT_EQ(peel->workingTexture()->getPixel(32, 64), RED);
    peel->OnTouch(screenAt(-0.5f, 0.6f));
    EXPECT_TRUE(peel->currentPeel) << "beside the occluder the layer peels";
}

TEST_F(PeelTest, OnlyTexturedMeshCollidersArePeeled) {
    GameObject* box = world.createObject("box");
    box->addComponent<BoxCollider>();
    auto* r = box->addComponent<MeshRenderer>();
    r->setSharedMaterial(std::make_shared<Material>());
    r->sharedMaterial->mainTexture = std::make_shared<Texture>(16, 16, RED);
    RaycastHit hit;
    hit.collider = box->getComponent<BoxCollider>();
    hit.textureCoord = {0.5f, 0.5f};
    Color erased;
    EXPECT_EQ(PeelController::PeelColorAtPoint(hit, 200.0f, erased), 0.0f) << "not a mesh collider";
    auto* meshCollider = box->addComponent<MeshCollider>();
    hit.collider = meshCollider;
    // This needs a whole texture, so the rejected hit above must not have erased anything. The
    // farthest pixel is 8 * 8 + 8 * 8 = 128 from the centre in squared distance, under 200, so the
    // disc covers all of the 16 x 16 texture.
    EXPECT_GT(PeelController::PeelColorAtPoint(hit, 200.0f, erased), 0.9f);
    r->sharedMaterial->mainTexture = nullptr;
    EXPECT_EQ(PeelController::PeelColorAtPoint(hit, 200.0f, erased), 0.0f) << "no texture";
    GameObject* plain = world.createObject("plain");
    hit.collider = plain->addComponent<MeshCollider>();
    EXPECT_EQ(PeelController::PeelColorAtPoint(hit, 200.0f, erased), 0.0f) << "no renderer";
}
