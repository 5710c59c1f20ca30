/*
 * Checks how a stored speed level becomes the turntable's spin, how the two buttons step that
 * level, how a brake and its release fade the spin, and how the camera eases toward a pose. The
 * fixture wires the controls by hand and runs one frame before a test begins. The level lives in
 * static storage, so direct writes, button presses and the speed queries all meet in the same
 * value.
 */
#include <limits>
#include <gtest/gtest.h>

#include "CakeFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cake/RotationSpeedLevel.h"

using namespace cakefixture;
using engine::Vec3;

namespace {

struct Counter : LevelHooks {
    int changes = 0;
    void SpeedChanged() override { ++changes; }
};

struct RotationSpeedTest : CakeTest {
    void SetUp() override {
        CakeTest::SetUp();
        // The hook points at a fixture member, and gtest builds a fresh fixture for each test, so
        // the count starts from zero each time.
        LevelHooks::install(&counter);
        turntable = buildTurntable(world);
        auto control = [&](const char* name) { return world.createObject(name); };
        turntable->plus = control("plus")->addComponent<engine::Button>();
        turntable->minus = control("minus")->addComponent<engine::Button>();
        turntable->plusMainImage = turntable->plus->gameObject()->addComponent<engine::Image>();
        turntable->minusMainImage = turntable->minus->gameObject()->addComponent<engine::Image>();
        turntable->speedText = control("speed")->addComponent<engine::Text>();
        cake = buildCake(world, {.steps = 1, .spacing = 0.1f});
        frame();
    }
    // Stores the level, then steps up and back down so that the label and buttons refresh through
    // the normal path. The two steps cancel out only where there is room to go up, as from 0 or 3,
    // and they add two to the change counter.
    void setLevel(int level) {
        RotationSpeedManager::savedSpeedLevel->setValue(level);
        turntable->OnChoiceChanged(true);
        turntable->OnChoiceChanged(false);
    }

    Counter counter;
    RotationSpeedManager* turntable = nullptr;
    Cake cake;
};

}  // namespace

TEST_F(RotationSpeedTest, SpeedLevelsScaleTheLevelsBaseSpeed) {
    struct Case {
        int level;
        float degrees;
        const char* label;
    };
    // The base speed is 135 degrees, so level 0 gives 135 x 0.5 = 67.5. Level 7 is outside the
    // table and reads as x1.
    const std::vector<Case> cases{{0, 67.5f, "Speed x0.5"}, {1, 101.25f, "Speed x0.75"}, {2, 135, "Speed x1"},
                                  {3, 202.5f, "Speed x1.5"}, {4, 270, "Speed x2"},     {7, 135, "Speed x1"}};
    for (const Case& c : cases) {
        RotationSpeedManager::savedSpeedLevel->setValue(c.level);
        EXPECT_FLOAT_EQ(turntable->ChosenSpeed().y, c.degrees) << c.label;
        EXPECT_FLOAT_EQ(RotationSpeedManager::ChosenRPM(), c.degrees / 360.0f);
        EXPECT_EQ(turntable->speedString(), c.label);
    }
    RotationSpeedManager::savedSpeedLevel->setValue(4);
    const engine::Quat before = turntable->rotationTarget->rotation();
    frame();
    // At 270 degrees per second, one frame of a sixtieth turns the table 4.5 degrees.
    EXPECT_NEAR(engine::angle(before, turntable->rotationTarget->rotation()), 270.0f / 60.0f, 1e-3f);
    turntable->dampingRatio = 1.0f;
    EXPECT_EQ(RotationSpeedManager::ChosenRPM(), 0.0f) << "a full brake stops it";
}

TEST_F(RotationSpeedTest, ButtonsStepTheStoredLevelAndDisableThemselvesAtTheEnds) {
    EXPECT_EQ(turntable->speedText->text, "Speed x1");
    setLevel(3);
    turntable->plus->press();
    EXPECT_EQ(RotationSpeedManager::savedSpeedLevel->value(), 4);
    EXPECT_EQ(turntable->speedText->text, "Speed x2");
    EXPECT_FALSE(turntable->plus->interactable);
    EXPECT_EQ(turntable->plusMainImage->color, turntable->disabledColor);
    EXPECT_TRUE(turntable->minus->interactable);
    EXPECT_EQ(turntable->minusMainImage->color, turntable->enabledColor);
    setLevel(0);
    EXPECT_FALSE(turntable->minus->interactable);
    EXPECT_EQ(turntable->minusMainImage->color, turntable->disabledColor);
    // Two steps from each setLevel call and one from the plus button make five.
    EXPECT_EQ(counter.changes, 5) << "every press is reported";

    // Adding one to this value would overflow, so it has to be read as level 2 before the step,
    // which gives 3.
    RotationSpeedManager::savedSpeedLevel->setValue(std::numeric_limits<int>::max());  // an edited file
    turntable->OnChoiceChanged(true);
    EXPECT_EQ(RotationSpeedManager::savedSpeedLevel->value(), 3) << "steps on from x1";
}

TEST_F(RotationSpeedTest, BrakeRampsOverItsTimeAndEndsTheFrameAfterItArrives) {
    turntable->BreakRotation(0.5f, false);
    int frames = 0;
    // The cap of 100 frames keeps a brake that never arrives from hanging the test.
    while (turntable->dampingRatio < 1.0f && frames < 100) {
        frame();
        ++frames;
    }
    // Half a second at 60 frames per second is 30 frames, with one frame of slack for rounding.
    EXPECT_NEAR(frames, 30, 1);
    EXPECT_TRUE(turntable->rotationBreaker.running());
    frame();
    EXPECT_FALSE(turntable->rotationBreaker.running());

    // A release ramps from a full stop down, even when a brake was half done.
    turntable->dampingRatio = 0.0f;
    turntable->BreakRotation(0.5f, false);
    for (int i = 0; i < 10; ++i) frame();
    turntable->BreakRotation(0.5f, true);
    // Read before another frame runs, so the jump to 1 comes from the call itself.
    EXPECT_EQ(turntable->dampingRatio, 1.0f);
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(turntable->dampingRatio, 0.0f);
    EXPECT_FALSE(turntable->rotationBreaker.running());
}

TEST_F(RotationSpeedTest, CameraEasesTowardItsTargetPose) {
    engine::GameObject* far = world.createObject("camPos2", turntable->transform());
    far->transform()->setLocalPosition(Vec3(0, 4, -3));
    turntable->camPos2 = far->transform();
    RotationSpeedManager::SetNewTargets(3.0f, 1.0f);  // beyond 1 counts as 1
    EXPECT_EQ(turntable->posTarget, Vec3(0, 4, -3));
    const Vec3 from = turntable->camTrans->localPosition();
    frame();
    // With a rate of 1, a frame covers the fraction kFrame of the way to the target.
    EXPECT_NEAR(glm::length(turntable->camTrans->localPosition() - engine::lerp(from, Vec3(0, 4, -3), kFrame)), 0.0f, 1e-5f);
    RotationSpeedManager::SetNewTargets(0.5f, 10.0f);
    // The blend starts from the pose the camera had at first, not from where the last frame left
    // it.
    EXPECT_NEAR(glm::length(turntable->posTarget - engine::lerp(from, Vec3(0, 4, -3), 0.5f)), 0.0f, 1e-5f);
    EXPECT_EQ(turntable->rateMultiplier, 10.0f);
}
