/*
 * Keeps one offscreen App open for a whole test suite and lets a test fill a World of its own,
 * render it and compare single pixels. A test builds its scene from the mesh, material, renderer
 * and camera helpers, calls draw, then checks the picture with at and near. The App sits in a
 * static pointer that has to be set before the first test of a suite and is deleted after the last
 * one, while the clock is reset before each test.
 */
#pragma once
// A small offscreen GL context and scene helpers for renderer tests: a camera at the origin looking
// along +Z and quads facing it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace frosting_test {

using namespace engine;

constexpr int kSize = 64;

// Clockwise as the camera sees it (front facing) unless `reversed`; normals toward the camera.
inline std::shared_ptr<Mesh> quad(float halfSize, float z, bool reversed = false) {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{-halfSize, -halfSize, z}, {-halfSize, halfSize, z}, {halfSize, halfSize, z}, {halfSize, -halfSize, z}};
    // With x to the right and y up, 0, 1, 3 runs bottom left, top left, bottom right, which is
    // clockwise; the reversed list swaps two corners of each triangle.
    m->indices = reversed ? std::vector<std::uint32_t>{0, 3, 1, 3, 2, 1} : std::vector<std::uint32_t>{0, 1, 3, 3, 1, 2};
    m->recalculateNormals();
    m->markChanged(MeshAll);
    return m;
}

inline std::shared_ptr<Material> material(const char* shader, Color color, int queue = 2000) {
    auto m = std::make_shared<Material>();
    m->shader = shader;
    m->setColor(color);
    m->renderQueue = queue;
    return m;
}

inline MeshRenderer* addRenderer(World& world, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                                 const char* layer = "Default") {
    GameObject* o = world.createObject("Item");
    o->setLayer(Layers::nameToLayer(layer));
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->setSharedMaterial(std::move(mat));
    return r;
}

inline Camera* addCamera(World& world, Color clear, Vec3 position = Vec3(0.0f)) {
    GameObject* o = world.createObject("Camera");
    o->transform()->setPosition(position);
    auto* c = o->addComponent<Camera>();
    c->clearColor = clear;
    // In a square picture 60 degrees shows 5 * tan 30 = 2.89 units each way at z 5, so one unit
    // there is about 11 pixels.
    c->fieldOfView = 60.0f;
    return c;
}

class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openApp({}); }
    // An offscreen app of kSize × kSize with the other options as given.
    static void openApp(AppOptions o) {
        // Set after the caller's options are copied in, so a suite can choose its samples but not
        // the size that the pixel positions count on.
        o.mode = AppMode::Offscreen;
        o.width = kSize;
        o.height = kSize;
        app_ = new App(o);
        ASSERT_TRUE(app_->open());
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
    }

    Renderer& renderer() { return *app_->renderer(); }
    // Renders the world and returns the picture.
    std::shared_ptr<Texture> draw(World& world) {
        renderer().render(world, kSize, kSize);
        return renderer().capture();
    }
    static Rgba8 at(const Texture& t, int x, int y) { return t.pixels()[static_cast<size_t>(y) * t.width() + x]; }

    static App* app_;
};

inline App* GlTest::app_ = nullptr;

inline ::testing::AssertionResult near(Rgba8 got, Color want, int tolerance = 3) {
    // Rounds to the nearest step of 0 to 255: 0.75 becomes 191 and, with the default tolerance,
    // 188 to 194 pass. Alpha is not compared.
    const int w[3] = {int(want.r * 255 + 0.5f), int(want.g * 255 + 0.5f), int(want.b * 255 + 0.5f)};
    const int g[3] = {got.r, got.g, got.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(g[i] - w[i]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << g[0] << "," << g[1] << "," << g[2] << ") want (" << w[0]
                                                 << "," << w[1] << "," << w[2] << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace frosting_test
