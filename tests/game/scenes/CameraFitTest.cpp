// The cake on every screen: the largest cake the levels build, seen from the side and from the top
// poses of the stage's camera, projected through the camera at each screen size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/scenes/Stage.h"
#include "tools/cakebake/CakeTiers.h"

namespace {

using engine::Vec2;
using engine::Vec3;

struct Extent {
    Vec2 low{1e9f}, high{-1e9f};
};

// The smoothed shells of all three layers, a ring of points at the foot and the top of each.
Extent projectCake(const engine::Camera& camera) {
    Extent e;
    for (int k = 0; k < cakebake::MAX_LAYERS; ++k) {
        const cakebake::Tier t = cakebake::tier(k);
        for (const float y : {t.base, t.shellTop()})
            for (int s = 0; s < 64; ++s) {
                const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / 64.0f;
                const Vec3 p(std::cos(a) * t.shellRadius(), y, std::sin(a) * t.shellRadius());
                const Vec2 at(camera.worldToScreenPoint(p));
                e.low = glm::min(e.low, at);
                e.high = glm::max(e.high, at);
            }
    }
    return e;
}

TEST(CameraFitTest, TheCakeLiesInsideTheScreenAtEveryGallerySizeFromTheSideAndTheTop) {
    engine::World world;
    const Stage stage = Stage::build(world);
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{540, 960}, {720, 1280}, {1080, 2340}, {1536, 2048}, {2048, 1536}};
    const engine::Transform* poses[] = {stage.turntable->camPos1.get(), stage.turntable->camPos2.get()};
    for (const Size& size : sizes) {
        engine::Screen::set(size.width, size.height, 160.0f);
        const float narrower = static_cast<float>(std::min(size.width, size.height));
        for (const engine::Transform* pose : poses) {
            stage.camera->transform()->setLocalPosition(pose->localPosition());
            stage.camera->transform()->setLocalRotation(pose->localRotation());
            const Extent e = projectCake(*stage.camera);
            const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                                      pose->gameObject()->name();
            const float margin = 0.02f * narrower;
            EXPECT_GT(e.low.x, margin) << where;
            EXPECT_GT(e.low.y, margin) << where;
            EXPECT_LT(e.high.x, size.width - margin) << where;
            EXPECT_LT(e.high.y, size.height - margin) << where;
            EXPECT_GT(e.high.x - e.low.x, 0.45f * narrower) << where << ": still a cake to work on";
        }
    }
    engine::Screen::set(540, 960, 160.0f);
}

}  // namespace
