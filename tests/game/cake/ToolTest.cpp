/*
 * Drives the cake tool from simulated touches and checks where it goes, what it pipes and how the
 * camera and the board film react. A press or drag is fed to the input and one frame is ticked;
 * the pointer controller turns the finger into a canvas position, and the tool controller casts it
 * onto the cake. Some tests skip the finger and call the tool controller with a screen point
 * instead. Whether a touch began in the play area is a static flag shared by the whole process, so
 * the fixture clears it before and after each test, and tests that touch the cake through the
 * finger set it before pressing.
 */
#include <gtest/gtest.h>

#include "CakeFixture.h"
#include "engine/anim/Animator.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/cake/DropController.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/LaggingEdgePointerController.h"
#include "game/cake/PeelController.h"
#include "game/cake/ToolBehaviourController.h"
#include "game/cake/TriggerAreaDetector.h"
#include "game/decoration/BoardFilm.h"
#include "game/decoration/DropRig.h"

using namespace cakefixture;
using engine::Vec2;
using engine::Vec3;

namespace {

// The finger's side of the tool on a 540 x 960 screen whose canvas is as high as the screen.
struct ToolTest : CakeTest {
    // The base set-up comes first because the turntable and cake are built into its world. The
    // closing frame runs with every reference wired, and the first test reads the saved rest point
    // straight after it.
    void SetUp() override {
        CakeTest::SetUp();
        engine::Screen::set(540, 960, 160.0f);
        engine::Input::reset();
        turntable = buildTurntable(world);
        cake = buildCake(world);
        // This is the camera on the turntable's rig, so screen points taken through it follow the
        // rig as it turns.
        cam = turntable->camTrans->gameObject()->getComponent<engine::Camera>();

        engine::GameObject* toolObject = world.createObject("tool target");
        tool = toolObject->addComponent<ToolBehaviourController>();
        tool->cam = cam;
        // Target and visual are separate transforms: the target is placed by the touch logic,
        // while the visual, which carries both tool models, eases after it.
        tool->targetTrans = toolObject->transform();
        tool->visualTrans = world.createObject("tool")->transform();
        tool->creamerObject = world.createObject("piping bag", tool->visualTrans.get());
        tool->spatulaObject = world.createObject("spatula", tool->visualTrans.get());

        engine::GameObject* canvas = world.createObject("canvas");
        auto* c = canvas->addComponent<engine::Canvas>();
        // With the reference equal to the screen size, one canvas unit is one pixel, so the
        // expected positions below need no scaling.
        c->referenceResolution = Vec2(540, 960);
        engine::GameObject* rest = world.createObject("rest", canvas->transform());
        // Measured from the canvas centre at (270, 480), this is screen point (270, 180).
        rest->addComponent<engine::RectTransform>()->anchoredPosition = Vec2(0, -300);
        engine::GameObject* point = world.createObject("tool point", canvas->transform());
        rect = point->addComponent<engine::RectTransform>();
        engine::GameObject* edge = world.createObject("edge", point->transform());
        pointer = point->addComponent<LaggingEdgePointerController>();
        pointer->knifeEdgeTrans = edge->addComponent<engine::RectTransform>();
        pointer->knifeModelControllerRef = tool;
        // At 60 frames a second this allows 10 canvas units a frame, the step the walking tests
        // expect.
        pointer->maxSpeedLimit = 600.0f;
        pointer->canvScaler = c;
        pointer->intialMousePosRef = rest->getComponent<engine::RectTransform>();
        TriggerAreaDetector::pressedOn = false;
        frame();
    }
    void TearDown() override {
        TriggerAreaDetector::pressedOn = false;
        engine::Input::reset();
        CakeTest::TearDown();
    }
    // Puts the finger down and ticks one frame. The button stays down until a test feeds a
    // release, so later drags continue the same touch.
    void press(const Vec2& at) {
        engine::Input::beginFrame();
        engine::Input::feedPointerButton(at, true);
        frame();
    }
    void drag(const Vec2& to) {
        engine::Input::beginFrame();
        engine::Input::feedPointerMove(to);
        frame();
    }
    // Where on the screen a world point is.
    Vec2 screenOf(const Vec3& p) const { return Vec2(cam->worldToScreenPoint(p)); }

    // The world creates these objects; the fixture keeps plain pointers to them and never deletes
    // them.
    RotationSpeedManager* turntable = nullptr;
    Cake cake;
    engine::Camera* cam = nullptr;
    ToolBehaviourController* tool = nullptr;
    LaggingEdgePointerController* pointer = nullptr;
    engine::RectTransform* rect = nullptr;
};

}  // namespace

TEST_F(ToolTest, ToolRestsWhereTheLayoutPutsItAndTheFreshPressJumpsToTheFinger) {
    EXPECT_EQ(tool->savedMousePos, Vec2(270, 180)) << "the rest point, from the canvas centre";
    // Set before the press, so the touch counts as starting in the play area and the tool may
    // jump.
    TriggerAreaDetector::pressedOn = true;
    press(Vec2(100, 200));
    // Anchored positions count from the canvas centre, so the finger at (100, 200) becomes (-170,
    // -280).
    EXPECT_EQ(rect->anchoredPosition, Vec2(100 - 270, 200 - 480));
    EXPECT_EQ(pointer->targetMousePos, Vec2(100, 200 + 120)) << "an eighth of the canvas above the finger";
    EXPECT_TRUE(pointer->knifeEdgeTrans->gameObject()->activeSelf());
    // The finger moves 300 pixels right but the tool only 10, from x = -170 to -160.
    drag(Vec2(400, 200));
    EXPECT_NEAR(rect->anchoredPosition.x, 100 - 270 + 600.0f / 60.0f, 1e-3f) << "then at most the speed limit";
}

TEST_F(ToolTest, APressFromOutsideThePlayAreaWalksInOnceItEntersIt) {
    press(Vec2(100, 200));  // on a button, say
    EXPECT_EQ(rect->anchoredPosition, Vec2(0.0f));
    EXPECT_FALSE(pointer->knifeEdgeTrans->gameObject()->activeSelf());
    // The flag is static, so a detector attached to no object is enough to change it for the
    // pointer controller.
    TriggerAreaDetector detector;
    detector.onPointerEnter({Vec2(100, 200)});
    EXPECT_TRUE(TriggerAreaDetector::pressedOn);
    // The finger has not moved; only the flag has changed. The target is about 328 units from the
    // centre, so a step of 10 shows a walk.
    drag(Vec2(100, 200));
    EXPECT_NEAR(glm::length(rect->anchoredPosition), 10.0f, 1e-3f) << "walks, does not jump";
    detector.onPointerExit({Vec2(0, 0)});
    EXPECT_FALSE(TriggerAreaDetector::pressedOn);
}

TEST_F(ToolTest, RayPrefersTheCurrentLayerAndFallsBackToFinishedOnes) {
    // A finished layer's slab above the cake's top, and another off to the side.
    auto slab = [&](const Vec3& at) {
        engine::GameObject* g = world.createObject("old layer");
        g->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER2_NAME));
        g->transform()->setPosition(at);
        g->addComponent<engine::MeshCollider>()->setMesh(CakeMeshBuilder::cylinder(0.3f, 0.1f, 0.1f));
    };
    slab(Vec3(0, 1.0f, 0));
    // Nothing of the current layer lies under this slab, so the second ray can only be answered by
    // the fallback.
    slab(Vec3(3, 0, 0));
    engine::RaycastHit hit;
    bool isMain = false;
    // The ray falls from y = 3 and meets the old slab near y = 1 before the cake's top. A plain
    // nearest-hit search would return the slab.
    ASSERT_TRUE(tool->GetRayCastResult({Vec3(0.05f, 3, 0.013f), Vec3(0, -1, 0)}, Vec2(0), hit, isMain));
    EXPECT_TRUE(isMain);
    EXPECT_NEAR(hit.point.y, kHeight, 1e-4f) << "through the old layer to the current one";
    ASSERT_TRUE(tool->GetRayCastResult({Vec3(3.05f, 3, 0.013f), Vec3(0, -1, 0)}, Vec2(0), hit, isMain));
    EXPECT_FALSE(isMain);
    EXPECT_FALSE(tool->GetRayCastResult({Vec3(9, 3, 0), Vec3(0, -1, 0)}, Vec2(0), hit, isMain));
}

TEST_F(ToolTest, HitsPipeAndAMissEndsTheStrandWithTheToolFloatingInFront) {
    // This is the tool's own screen point, passed in directly, so the offset above the finger
    // plays no part.
    const Vec2 onCake = screenOf(Vec3(0.0f, kHeight, -0.5f));
    tool->KnifeMoveUpdate(onCake);
    EXPECT_TRUE(ToolBehaviourController::successfullyInteracting);
    EXPECT_TRUE(IcingMaker::IsIcingNow());
    EXPECT_TRUE(tool->creamerObject->activeSelf());
    EXPECT_FALSE(tool->spatulaObject->activeSelf());
    EXPECT_EQ(tool->targetTrans->localScale(), Vec3(1.0f));
    EXPECT_NEAR(glm::length(tool->targetTrans->forward() - Vec3(0, 1, 0)), 0.0f, 1e-3f) << "facing out of the top";

    // The top left corner of the screen, since y grows upwards, well away from the cake.
    const Vec2 offCake(5, 950);
    tool->KnifeMoveUpdate(offCake);
    EXPECT_FALSE(ToolBehaviourController::successfullyInteracting);
    EXPECT_FALSE(IcingMaker::IsIcingNow());
    // The miss moves the strand in progress to the finished ones, so exactly one is there.
    EXPECT_EQ(cake.icing->_oldIcings.size(), 1u);
    // With no surface to sit on, the tool is placed under the same screen point at a depth of 2.75
    // from the camera.
    EXPECT_NEAR(glm::length(tool->targetTrans->position() - cam->screenToWorldPoint(Vec3(offCake, 2.75f))), 0.0f, 1e-4f);
    EXPECT_EQ(tool->targetTrans->localScale(), Vec3(0.85f));
    EXPECT_TRUE(tool->lastUpdateWasAMiss);
}

// Lifted off the cake, the tool stays where the finger left it for a quick re-touch, then goes to its
// rest beside the cake, smaller, wherever the last touch was.
TEST_F(ToolTest, AnIdleToolGoesToItsRestBesideTheCakeAfterAMoment) {
    const Vec2 onCake = screenOf(Vec3(0.0f, kHeight, -0.5f));
    tool->KnifeMoveUpdate(onCake);
    const Vec2 rest = ToolBehaviourController::restPoint(GamePhase::AddCream, Vec2(540, 960));
    auto targetOnScreen = [&] { return Vec2(cam->worldToScreenPoint(tool->targetTrans->position())); };
    tool->NoKnifeUpdate();
    EXPECT_LT(glm::length(targetOnScreen() - onCake), 1.0f) << "a quick lift keeps it";
    // Sixty frames make one second, long enough for the wait to run out and the target to move to
    // its rest.
    for (int i = 0; i < 60; ++i) {
        frame();
        tool->NoKnifeUpdate();
    }
    EXPECT_LT(glm::length(targetOnScreen() - rest), 1.0f);
    EXPECT_LT(tool->targetTrans->localScale().x, 0.85f);
    // As in the game, the seen tool eases under the turning rig, which carries the camera.
    tool->visualTrans->setParent(turntable->rotationTarget.get(), true);
    // Each frame closes a twelfth of the gap, so after 120 frames almost none of the starting
    // distance is left and what remains would be lag behind the rig.
    for (int i = 0; i < 120; ++i) frame();
    const Vec2 visualOnScreen(cam->worldToScreenPoint(tool->visualTrans->position()));
    EXPECT_LT(glm::length(visualOnScreen - rest), 3.0f) << "the seen tool, not a frame's turn behind";
    EXPECT_LT(rest.y, screenOf(Vec3(0.0f, 0.0f, -1.0f)).y) << "below the cake's front";
}

// Wherever the target is at the end of the frame (here at rest, in front of the camera).
TEST_F(ToolTest, TheVisibleToolEasesAfterItsTarget) {
    // Starting from the origin at scale 1 makes one easing step easy to predict: a twelfth of the
    // way to the target's position and a twentieth of the way to its scale.
    tool->visualTrans->setPosition(Vec3(0.0f));
    tool->visualTrans->setLocalScale(Vec3(1.0f));
    frame();
    // Read after the frame, because the frame itself may move the target.
    const Vec3 target = tool->targetTrans->position();
    const float scale = tool->targetTrans->localScale().x;
    EXPECT_NEAR(glm::length(tool->visualTrans->position() - target * (5.0f * kFrame)), 0.0f, 1e-4f);
    EXPECT_NEAR(tool->visualTrans->localScale().x, 1.0f + (scale - 1.0f) * 3.0f * kFrame, 1e-4f);
}

// A stroke aimed at the top while the camera looks from the side: the view holds still under the finger
// and eases up to the top only once the finger lifts.
TEST_F(ToolTest, TheCameraKeepsItsPoseDuringAStrokeAndEasesAfterIt) {
    // A child of the rotating rig, so its local position can be compared with the camera's
    // whatever the turn.
    engine::GameObject* above = world.createObject("camPos2", turntable->rotationTarget.get());
    above->transform()->setLocalPosition(Vec3(0.0f, 4.0f, -3.0f));
    above->transform()->lookAt(Vec3(0.0f));
    turntable->camPos2 = above->transform();
    const Vec3 sidePosition = turntable->camTrans->localPosition();
    // The tool works 120 pixels above the finger, so the finger goes that much lower to bring the
    // tool onto the cake's top.
    const Vec2 finger = screenOf(Vec3(0.0f, kHeight, -0.3f)) - Vec2(0, 120);
    TriggerAreaDetector::pressedOn = true;
    press(finger);
    ASSERT_TRUE(ToolBehaviourController::successfullyInteracting);
    // The finger trembles by one pixel between frames, so the stroke keeps receiving moves without
    // leaving its spot.
    for (int i = 0; i < 60; ++i) drag(finger + Vec2(i % 2, 0));
    EXPECT_TRUE(ToolBehaviourController::successfullyInteracting);
    EXPECT_EQ(turntable->camTrans->localPosition(), sidePosition) << "held for a second of stroke";

    engine::Input::beginFrame();
    engine::Input::feedPointerButton(finger, false);
    frame();
    frame();
    const float last = glm::length(turntable->camTrans->localPosition() - sidePosition);
    EXPECT_GT(last, 0.0f);
    EXPECT_LT(last, 0.2f) << "no jump";
    // Six seconds of easing, after which the camera must be within 0.05 of the upper pose.
    for (int i = 0; i < 360; ++i) frame();
    EXPECT_NEAR(glm::length(turntable->camTrans->localPosition() - above->transform()->localPosition()), 0.0f, 0.05f);
}

TEST_F(ToolTest, EveryFreshPressDuringADropIsATap) {
    engine::GameObject* layer = world.createObject("next layer");
    layer->transform()->setPosition(Vec3(0, kHeight, 0));
    DropController* drop = DropRig::build(world, nullptr, layer, cake.level->transform());
    // The phase steps are called by hand and in this order, so the press arrives once positioning
    // has been reported complete.
    drop->OnPhaseStart();
    drop->OnDropPositioningComplete();
    TriggerAreaDetector::pressedOn = true;
    press(Vec2(270, 300));
    EXPECT_FALSE(drop->dropWindow) << "the tap was judged";
    drop->OnPhaseEnd();
}

// A film on the board round the cake: a drag along it peels it, and the tool, which works above the
// finger, over the cake, pipes nothing meanwhile. A touch on the cake pipes as ever.
TEST_F(ToolTest, AFingerPeelingTheFilmPipesNoCream) {
    engine::registerRenderComponents();  // the film's strip is a template
    auto* film = world.createObject("film")->addComponent<BoardFilm>();
    frame();
    ASSERT_NE(film->peel(), nullptr);
    TriggerAreaDetector::pressedOn = true;
    press(screenOf(Vec3(-0.7f, 0.0f, -1.3f)));
    // The path runs along z = -1.3 in 30 steps, between 1.3 and about 1.48 from the board's
    // centre. The finger itself is on the film here, with no offset taken off.
    for (int i = 1; i <= 30; ++i) drag(screenOf(Vec3(-0.7f + 1.4f * static_cast<float>(i) / 30.0f, 0.0f, -1.3f)));
    EXPECT_LT(film->remainingFraction(), 0.99f) << "the film peels";
    EXPECT_TRUE(PeelController::touchPeels());
    EXPECT_FALSE(IcingMaker::IsIcingNow());
    EXPECT_TRUE(cake.icing->_oldIcings.empty());
    EXPECT_EQ(cake.icing->opCon->progress, 0.0f) << "no cream painted";

    engine::Input::beginFrame();
    engine::Input::feedPointerButton(engine::Input::pointerPosition(), false);
    frame();
    // Kept as a baseline: the second touch must leave exactly this much film.
    const float left = film->remainingFraction();
    const Vec2 below(0.0f, 120.0f);  // the tool works that far above the finger
    TriggerAreaDetector::pressedOn = true;
    // Here the offset is taken off, so the tool, not the finger, lands on the cake's front.
    press(screenOf(Vec3(0.0f, 0.2f, -1.0f)) - below);
    for (int i = 0; i < 10; ++i) drag(screenOf(Vec3(0.05f * static_cast<float>(i), 0.2f, -1.0f)) - below);
    EXPECT_FALSE(PeelController::touchPeels());
    EXPECT_GT(cake.icing->opCon->progress, 0.0f) << "a touch on the cake pipes";
    EXPECT_FLOAT_EQ(film->remainingFraction(), left);
}
