// Level 1 of the built-in content in the real game scene, played through the real input path as a
// newcomer plays it: the first drag, the nozzle's landing spot, the continue button, the cue sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/assets/Mesh.h"
#include "engine/assets/Resources.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/sdk/Platform.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/cake/FeedbackSounds.h"
#include "game/cake/LaggingEdgePointerController.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/cake/ToolBehaviourController.h"
#include "game/dlc/DlcManager.h"
#include "game/flow/FirstTimeGuide.h"
#include "game/flow/GameProgressManager.h"
#include "game/flow/IdleChecker.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/MainGameManager.h"
#include "game/flow/PopLine.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/Scenes.h"

namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// A screen rectangle in pixels, y up.
struct Box {
    Vec2 min{1e9f}, max{-1e9f};
    void add(const Vec2& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    bool overlaps(const Box& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

class FirstTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerGameComponents();
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        engine::Time::setTimeScale(1.0f);
        engine::Input::reset();
        engine::PreferenceStore::installShared(engine::PreferenceStore::open(folder / "prefs.sqlite"));
        engine::sdk::Platform::setDataDir(folder / "data");
        Quenmark::DLC::DlcManager::setPersistentDataPath(folder / "data");
        Quenmark::DLC::DlcManager::setServerBase("");
        engine::Resources::clearCache();
        engine::Resources::setRoot(FROSTING_RESOURCES);
        world = std::make_unique<engine::World>();
        registerScenes(*world, SceneSettings{});
        world->loadSceneNow(0);
    }
    void TearDown() override {
        world.reset();
        RotationSpeedManager::savedSpeedLevel.reset();
        engine::Resources::clearCache();
        engine::Resources::setRoot("");
        engine::PreferenceStore::installShared(nullptr);
    }

    // Input fed before a frame is what that frame sees; its edges clear after it.
    void frame() {
        world->tick(kFrame);
        engine::Input::beginFrame();
    }
    template <class Pred>
    bool until(Pred pred, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }

    // From the splash to level 1's first phase, the turntable released.
    void startLevelOne() {
        ASSERT_TRUE(until([] { return MainGameManager::instance() != nullptr; }, 8.0f));
        frame();
        ASSERT_TRUE(engine::EventSystem::tapByName("PlayButton"));
        ASSERT_TRUE(until([] { return PhaseManager::CurrentPhaseController() != nullptr; }, 2.0f));
        ASSERT_EQ(PhaseManager::phase(), GamePhase::AddCream);
        for (int i = 0; i < 60; ++i) frame();
    }

    static ToolBehaviourController* tool() {
        auto* pointer = engine::World::current()->findObjectOfType<LaggingEdgePointerController>();
        return pointer ? pointer->knifeModelControllerRef.get() : nullptr;
    }
    // Pixels between the finger and the point the tool works at.
    static float toolLift() {
        const auto* p = engine::World::current()->findObjectOfType<LaggingEdgePointerController>();
        return p->canvScaler->referenceResolution.y * 0.125f / p->reverseScaleFactor;
    }
    // The current phase's cake body: its radius and top, from the collider (the cake stands at the origin).
    static Vec2 cakeRadiusAndTop() {
        const engine::Bounds b = PhaseManager::CurrentPhaseController()->phaseCollider->sharedMesh->bounds();
        return Vec2(0.5f * std::max(b.size().x, b.size().z), b.max.y);
    }
    static Vec2 onScreen(const Vec3& world) {
        return Vec2(tool()->cam->worldToScreenPoint(world));
    }
    // The cake's outline on screen from the camera's pose `pose`: rim circles at the top and bottom.
    static Box cakeOnScreen(const engine::Transform* pose) {
        engine::Transform* cam = tool()->cam->transform();
        const Vec3 position = cam->localPosition();
        const engine::Quat rotation = cam->localRotation();
        cam->setLocalPosition(pose->localPosition());
        cam->setLocalRotation(pose->localRotation());
        const Vec2 rt = cakeRadiusAndTop();
        Box box;
        for (int i = 0; i < 72; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 72.0f;
            for (const float y : {0.0f, rt.y}) box.add(onScreen(Vec3(rt.x * std::cos(a), y, rt.x * std::sin(a))));
        }
        cam->setLocalPosition(position);
        cam->setLocalRotation(rotation);
        return box;
    }
    static Box onScreen(const engine::GameObject& ui) {
        const engine::Rect r = engine::uiCanvasRect(ui, engine::currentScreenSize());
        const engine::Canvas* canvas = ui.getComponentInParent<engine::Canvas>();
        const float scale = canvas ? canvas->scaleFactor() : 1.0f;
        Box box;
        box.add(Vec2(r.x, r.y) * scale);
        box.add(Vec2(r.x + r.width, r.y + r.height) * scale);
        return box;
    }

    TempFolder folder;
    std::unique_ptr<engine::World> world;
};

// The finger works below the tool point: while the tool is anywhere on the cake (from either camera pose)
// the finger is somewhere between the cake's outline and that outline moved down by the lift. The continue
// button lies outside that area, and a drag that starts on the cake and ends on the button does not press it.
TEST_F(FirstTouchTest, ContinueSitsClearOfThePipingFingerAndALiftOverItDoesNotPressIt) {
    startLevelOne();
    GameProgressManager* progress = GameProgressManager::instance();
    ASSERT_NE(progress, nullptr);
    progress->PromptPhaseAdvancement("");
    engine::Button* next = progress->phaseContinueButton.get();
    ASSERT_TRUE(next->gameObject()->activeInHierarchy());
    const Box button = onScreen(*next->gameObject());

    const RotationSpeedManager* turntable = RotationSpeedManager::instance.get();
    for (const engine::Transform* pose : {turntable->camPos1.get(), turntable->camPos2.get()}) {
        SCOPED_TRACE(pose->gameObject()->name());
        Box finger = cakeOnScreen(pose);
        finger.min.y -= toolLift();
        EXPECT_FALSE(finger.overlaps(button)) << "button " << button.min.y << ".." << button.max.y << ", finger from "
                                              << finger.min.y << " to " << finger.max.y;
    }

    const PhaseController* first = PhaseManager::CurrentPhaseController();
    int presses = 0;
    next->onClick.addListener([&] { ++presses; });
    const Vec2 start = onScreen(Vec3(0.0f, cakeRadiusAndTop().y, 0.0f));
    const Vec2 end = Vec2(button.min + button.max) * 0.5f;
    engine::Input::feedPointerButton(start, true);
    frame();
    for (int i = 1; i <= 40; ++i) {
        engine::Input::feedPointerMove(glm::mix(start, end, static_cast<float>(i) / 40.0f));
        frame();
    }
    engine::Input::feedPointerButton(end, false);
    frame();
    frame();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(PhaseManager::CurrentPhaseController(), first);
    EXPECT_TRUE(next->gameObject()->activeInHierarchy());

    // A tap of its own still presses it.
    ASSERT_TRUE(engine::EventSystem::tapByName("ContinueButton"));
    frame();
    EXPECT_EQ(presses, 1);
    EXPECT_NE(PhaseManager::CurrentPhaseController(), first);
}

// A newcomer's first drag goes straight across the middle of the cake, where the tool point above the
// finger is past the far rim at first. Every frame of it pipes: the bag is on the cake, and the soft
// landing spot lies on the cake under it. Lifting the finger hides the spot.
TEST_F(FirstTouchTest, AFirstDragAcrossTheMiddlePipesWithTheLandingSpotUnderTheNozzle) {
    startLevelOne();
    ToolBehaviourController* t = tool();
    ASSERT_NE(t, nullptr);
    engine::GameObject* spot = t->nozzleMarker.get();
    ASSERT_NE(spot, nullptr);
    EXPECT_FALSE(spot->activeInHierarchy()) << "no finger, no spot";

    const Vec2 rt = cakeRadiusAndTop();
    const Vec2 left = onScreen(Vec3(-0.6f * rt.x, rt.y, 0.0f)), right = onScreen(Vec3(0.6f * rt.x, rt.y, 0.0f));
    const Vec2 middle = onScreen(Vec3(0.0f, rt.y, 0.0f));
    const Vec2 start(left.x, middle.y), end(right.x, middle.y);
    engine::Input::feedPointerButton(start, true);
    frame();
    int piping = 0, frames = 0;
    for (int i = 1; i <= 60; ++i, ++frames) {
        engine::Input::feedPointerMove(glm::mix(start, end, static_cast<float>(i) / 60.0f));
        frame();
        const bool onCake = ToolBehaviourController::successfullyInteracting;
        piping += onCake ? 1 : 0;
        EXPECT_TRUE(t->creamerObject->activeInHierarchy()) << "frame " << i;
        EXPECT_EQ(spot->activeInHierarchy(), onCake) << "frame " << i;
        if (onCake) {
            const Vec3 p = spot->transform()->position();
            EXPECT_LE(std::hypot(p.x, p.z), rt.x + 0.05f) << "frame " << i;
            EXPECT_NEAR(p.y, rt.y, 0.1f) << "on the top, frame " << i;
        }
    }
    EXPECT_EQ(piping, frames);
    EXPECT_GT(PhaseManager::CurrentPhaseController()->CalculateProgress(), 0.0f);

    engine::Input::feedPointerButton(end, false);
    frame();
    EXPECT_FALSE(spot->activeInHierarchy());
}

// R restarts the level, but never behind a window that holds the player: the rating question or the
// success window (an ad and the consent screens are such windows too).
TEST_F(FirstTouchTest, TheRestartKeyWaitsWhileAWindowIsInFrontOfTheLevel) {
    startLevelOne();
    InLevelCanvasManager* canvas = MainGameManager::instance()->levelCanvas.get();
    auto pressR = [this] {
        LevelPrefabManager::isItRestart = false;
        engine::Input::feedKey(engine::Key::R, true);
        frame();
        engine::Input::feedKey(engine::Key::R, false);
        frame();
        return LevelPrefabManager::isItRestart;
    };
    struct Window {
        const char* name;
        std::function<void()> open, close;
    };
    const Window windows[] = {
        {"rating", [canvas] { canvas->LoadRatingWindow(); }, [] { ASSERT_TRUE(engine::EventSystem::tapByName("SkipRating")); }},
        {"success", [canvas] { canvas->LoadSucces("", [] {}); }, [canvas] { canvas->OnMini(); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        w.open();
        frame();
        EXPECT_FALSE(pressR()) << "the key did nothing";
        w.close();
        frame();
        EXPECT_TRUE(pressR()) << "with the window gone it restarts";
    }
}

// A new player's level 1 teaches the drag with the guide's hand and caption; the idle hint, which says
// the same, stays away meanwhile (one hand and one line at a time) and comes back once the drag is made.
TEST_F(FirstTouchTest, TheIdleHintStaysAwayWhileTheFirstTimeGuideShows) {
    startLevelOne();
    const FirstTimeGuide* guide = world->findObjectOfType<FirstTimeGuide>();
    ASSERT_EQ(guide->showing(), FirstTimeGuide::Move::Drag);
    IdleChecker* idle = IdleChecker::instance();
    idle->showhandnow();
    frame();
    EXPECT_FALSE(idle->gameidle->activeSelf());
    EXPECT_FALSE(idle->text->activeSelf());

    const Vec2 rt = cakeRadiusAndTop();
    const Vec2 start = onScreen(Vec3(-0.5f * rt.x, rt.y, 0.0f)), end = onScreen(Vec3(0.5f * rt.x, rt.y, 0.0f));
    engine::Input::feedPointerButton(start, true);
    frame();
    for (int i = 1; i <= 20; ++i) {
        engine::Input::feedPointerMove(glm::mix(start, end, static_cast<float>(i) / 20.0f));
        frame();
    }
    engine::Input::feedPointerButton(end, false);
    frame();
    ASSERT_EQ(guide->showing(), FirstTimeGuide::Move::None);
    idle->showhandnow();
    EXPECT_TRUE(idle->gameidle->activeSelf());
}

// The level's own name shows as it begins; the cue sounds are baked and load by their resource paths.
TEST_F(FirstTouchTest, TheLevelBeginsWithItsNameAndEveryCueSoundLoads) {
    engine::Log::Capture log;
    startLevelOne();
    EXPECT_FALSE(log.contains("Sound missing"));
    const InLevelCanvasManager* canvas = MainGameManager::instance()->levelCanvas.get();
    ASSERT_NE(canvas->levelTitleLine.get(), nullptr);
    EXPECT_EQ(canvas->levelTitleLine->text(), "Sweet Start");
    EXPECT_TRUE(canvas->levelTitleLine->gameObject()->activeInHierarchy());
    ASSERT_TRUE(until([&] { return !canvas->levelTitleLine->gameObject()->activeInHierarchy(); }, 4.0f))
        << "and goes away by itself";
}

}  // namespace
