/*
 * Drives App in its offscreen and headless modes, first through whole runs and then frame by
 * frame. A run is bounded by options, and its result is read from the frame count, the virtual
 * clock, the screenshot file or a capture callback. The event tests keep one open App, push SDL
 * events into the queue and run a frame, after which Input shows what the frame made of them. Time
 * and Input are static state shared by the tests, so the fixture resets them before each one.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <set>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/DemoScene.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

// Derived fixtures that override SetUp must call this one first, or clock readings and pressed
// keys carry over from the test before.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::reset();
        Input::reset();
    }
    // Creates the folder but not the file, and deletes a leftover of the same name. A screenshot
    // found there later was therefore written by this run, and a missing one is really missing.
    static std::filesystem::path temp(const char* name) {
        auto dir = std::filesystem::path(::testing::TempDir()) / "frosting_app";
        std::filesystem::create_directories(dir);
        auto file = dir / name;
        std::filesystem::remove(file);
        return file;
    }
};

// No size is set in the options, so the picture comes out at the default 540 x 960. The checks are
// loose on purpose of the scene's look: many colours and clear differences between three places,
// not exact pixels.
TEST_F(AppTest, DemoSceneRendersOffscreenIntoAScreenshotWithDetail) {
    AppOptions o;
    o.mode = AppMode::Offscreen;
    o.maxFrames = 5;
    o.screenshot = temp("demo.png").string();
    World world;
    buildDemoScene(world);
    App app(o);
    ASSERT_EQ(app.run(world), 0);
    EXPECT_EQ(app.frames(), 5);

    const auto shot = Texture::loadPng(o.screenshot);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 540);
    ASSERT_EQ(shot->height(), 960);
    std::set<unsigned> colours;
    // Packs the three channels into one number so that a set can count the different colours;
    // alpha is left out. For example (1, 2, 3) becomes 65536 + 512 + 3 = 66051.
    for (const Rgba8& p : shot->pixels()) colours.insert(p.r << 16 | p.g << 8 | p.b);
    EXPECT_GT(colours.size(), 2000u) << "lit, shaded and shadowed, not flat";
    // The cake sits in the middle, the backdrop above it, and the preview in the top-right corner.
    const Color cake = shot->getPixel(270, 400), sky = shot->getPixel(270, 900), preview = shot->getPixel(437, 835);
    // Rows count from the bottom, so y = 900 is near the top edge and y = 400 a little below the
    // middle. Vec3 drops alpha, so that the distance is one of colour alone.
    EXPECT_GT(glm::length(Vec3(cake - sky)), 0.1f);
    EXPECT_GT(glm::length(Vec3(preview - sky)), 0.1f);

    const FrameCosts costs = app.frameCosts();
    EXPECT_EQ(costs.frames, 5);
    EXPECT_GT(costs.meanMs, 0.0);
    EXPECT_LE(costs.p99Ms, costs.maxMs);
}

// A limit of -1 is no limit, while 0 is a real one and stops before the first frame. With both
// set, the one reached first ends the run: 0.5 s would allow 30 frames, but 10 come sooner.
TEST_F(AppTest, LimitsStopTheLoopAndTheVirtualClockStepsFixed) {
    struct Case {
        const char* name;
        int maxFrames;
        float maxSeconds;
        int frames;
    };
    const Case cases[] = {
        {"frames", 7, -1.0f, 7},
        {"seconds", -1, 0.5f, 30},  // 0.5 s at 1/60
        {"whichever first", 10, 0.5f, 10},
        {"zero frames", 0, -1.0f, 0},
    };
    for (const Case& c : cases) {
        // The clock is shared, so without this each case would start at the time where the last
        // one stopped and the check against frames / 60 would fail.
        Time::reset();
        AppOptions o;
        o.mode = AppMode::Headless;
        o.maxFrames = c.maxFrames;
        o.maxSeconds = c.maxSeconds;
        World world;
        App app(o);
        EXPECT_EQ(app.run(world), 0) << c.name;
        EXPECT_EQ(app.frames(), c.frames) << c.name;
        // Time moves by 1/60 s a frame however long the frame really took: 7 frames give about
        // 0.1167 s.
        EXPECT_NEAR(Time::unscaledTime(), c.frames / 60.0f, 1e-4f) << c.name;
        // Headless runs never make a renderer, so callers have to expect null here.
        EXPECT_EQ(app.renderer(), nullptr);
    }
}

// The run lasts 30 frames, or 0.5 s, and the colour changes halfway. A shot taken at the end
// instead of at 0.2 s would be green. The scene holds nothing but a camera, so the first pixel
// shows the plain clear colour.
TEST_F(AppTest, ScreenshotAtAGameTimeIsTakenThenAndHeadlessCannotTakeOne) {
    // Red until 0.25 s, then green: a shot at 0.2 s must be red though the run ends green.
    class Flip : public Component {
    protected:
        void update() override { camera->clearColor = Time::time() > 0.25f ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1); }

    public:
        Camera* camera = nullptr;
    };
    AppOptions o;
    o.mode = AppMode::Offscreen;
    o.width = o.height = 32;
    o.maxFrames = 30;
    o.screenshot = temp("at.png").string();
    o.screenshotAt = 0.2f;
    World world;
    GameObject* cam = world.createObject("Camera");
    // The right side of an assignment is evaluated first, so the Camera is added before Flip and
    // its pointer is in place before the first update uses it.
    cam->addComponent<Flip>()->camera = cam->addComponent<Camera>();
    App app(o);
    ASSERT_EQ(app.run(world), 0);
    const auto shot = Texture::loadPng(o.screenshot);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixels()[0].r, 255);
    EXPECT_EQ(shot->pixels()[0].g, 0);

    Log::Capture log;
    // The same options are used again with another mode and path. Headless draws nothing, so the
    // screenshot is reported as skipped in the log and no file may appear.
    o.mode = AppMode::Headless;
    o.screenshot = temp("headless.png").string();
    App headless(o);
    World empty;
    headless.run(empty);
    EXPECT_TRUE(log.contains("skipped"));
    EXPECT_FALSE(std::filesystem::exists(o.screenshot));
}

TEST_F(AppTest, OnDemandRunsDrawOnlyTheFramesACaptureAsksForAndHandThePictureOver) {
    // Red until 0.25 s, then green; a capture asked for at frame 20 sees green, the frames between draw nothing.
    class Flip : public Component {
    protected:
        void update() override { camera->clearColor = Time::time() > 0.25f ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1); }

    public:
        Camera* camera = nullptr;
    };
    // With renderOnDemand the world still ticks through all 30 frames, but a picture is drawn only
    // when one was asked for. Two captures therefore mean two rendered frames.
    AppOptions o;
    o.mode = AppMode::Offscreen;
    o.renderOnDemand = true;
    o.width = o.height = 32;
    o.maxFrames = 30;
    World world;
    GameObject* cam = world.createObject("Camera");
    cam->addComponent<Flip>()->camera = cam->addComponent<Camera>();
    App app(o);
    std::vector<Rgba8> seen;
    // The hook runs at the start of a frame, early enough for that same frame to be drawn. Frame 5
    // is at about 0.08 s and still red; frame 20 is at about 0.33 s and green. The callback copies
    // out one pixel, so it keeps nothing of the texture it is lent.
    app.addFrameStartHook([&] {
        if (app.frames() == 5 || app.frames() == 20)
            app.requestCapture([&](const Texture& frame) { seen.push_back(frame.pixels()[0]); });
    });
    ASSERT_EQ(app.run(world), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].r, 255);
    EXPECT_EQ(seen[1].g, 255);
    EXPECT_EQ(app.renderCosts().frames, 2);
}

// Opens the app and runs a single frame by hand, which leaves the context open for looking at the
// state between the frame and close.
TEST_F(AppTest, HooksRunAroundTheFrameAndBeforeTheContextGoes) {
    AppOptions o;
    o.mode = AppMode::Offscreen;
    o.width = 48;
    o.height = 80;
    World world;
    world.createObject("Camera")->addComponent<Camera>()->clearColor = Color(0, 0, 1, 1);
    App app(o);
    ASSERT_TRUE(app.open());

    std::vector<std::string> calls;
    class Ticker : public Component {
    protected:
        void update() override { calls->push_back("tick"); }

    public:
        std::vector<std::string>* calls = nullptr;
    };
    world.createObject("Ticker")->addComponent<Ticker>()->calls = &calls;
    app.addFrameStartHook([&] { calls.push_back("hook"); });
    int width = 0, height = 0;
    Rgba8 seen;
    // The overlay reads back the picture while the frame is still being made. Finding the camera's
    // blue there shows that the scene is drawn before overlays run.
    app.addOverlayPass([&](int w, int h) {
        calls.push_back("overlay");
        width = w;
        height = h;
        seen = app.renderer()->capture()->pixels()[0];
    });
    // Adding a pass returns an id, and removal takes that id. If removal failed, the word
    // "removed" would turn up in the list of calls.
    const int removed = app.addOverlayPass([&](int, int) { calls.push_back("removed"); });
    app.removeOverlayPass(removed);

    ASSERT_TRUE(app.frame(world));
    EXPECT_EQ(calls, (std::vector<std::string>{"hook", "tick", "overlay"}));
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 80);
    EXPECT_EQ(seen.b, 255) << "the 3D pass was drawn when the overlay ran";
    EXPECT_EQ(Screen::width(), 48);
    EXPECT_EQ(Screen::height(), 80);

    // Starts as false, so the check below fails both when the renderer is already gone and when
    // the hook isn't called at all.
    bool rendererAlive = false;
    app.addCloseHook([&] { rendererAlive = app.renderer() != nullptr; });
    app.close();
    EXPECT_TRUE(rendererAlive) << "close hooks run while the GL context still exists";
}

// Events go through SDL's own queue, as the window would deliver them.
class AppEventTest : public AppTest {
protected:
    // The base resets come first, then the app is opened. The 100 x 200 window makes the expected
    // positions below easy to work out.
    void SetUp() override {
        AppTest::SetUp();
        AppOptions o;
        o.mode = AppMode::Offscreen;
        o.width = 100;
        o.height = 200;
        app = std::make_unique<App>(o);
        ASSERT_TRUE(app->open());
    }
    // Queues the events and runs one frame, so they take effect together in that frame. Returns
    // what frame returns: false once the app is to stop. SDL_PushEvent wants a non-const pointer,
    // hence the copy in the loop; SDL keeps its own copy in the queue.
    bool frameWith(std::initializer_list<SDL_Event> events) {
        for (SDL_Event e : events) SDL_PushEvent(&e);
        return app->frame(world);
    }
    // SDL_Event is a union, so only the part that fits the type is filled in. Coordinates are
    // window points from the top left. SDL_TOUCH_MOUSEID as which marks a mouse event made up from
    // a touch.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = which;
        }
        return e;
    }
    // Finger positions are fractions of the window from 0 to 1, counted from the top left, not
    // pixels.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    // Declared before app and so destroyed after it: the app never outlives the world it runs.
    World world;
    std::unique_ptr<App> app;
};

TEST_F(AppEventTest, MouseIsThePointerInPixelsFromTheBottomLeft) {
    frameWith({mouse(SDL_MOUSEBUTTONDOWN, 10, 20)});
    EXPECT_TRUE(Input::pointerDown());
    // Turns the y axis over: with 200 rows, row 20 from the top is 199 - 20 = 179 from the bottom.
    // The top row, 0, becomes 199 below.
    EXPECT_EQ(Input::pointerPosition(), Vec2(10.0f, 179.0f));
    frameWith({mouse(SDL_MOUSEMOTION, 30, 0)});
    EXPECT_FALSE(Input::pointerDown()) << "edges last one frame";
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_EQ(Input::pointerPosition(), Vec2(30.0f, 199.0f));
    frameWith({mouse(SDL_MOUSEBUTTONUP, 30, 0)});
    EXPECT_TRUE(Input::pointerUp());
    // Mouse events that SDL makes up from touches are not a second pointer.
    frameWith({mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(Input::pointerDown());
}

TEST_F(AppEventTest, FirstFingerIsThePointerAndOthersAreIgnored) {
    frameWith({finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f), finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f)});
    EXPECT_TRUE(Input::pointerDown());
    // A quarter across 100 pixels is 25; a quarter down from the top leaves three quarters of 200,
    // or 150. The second finger came down in the same frame and must not replace the first.
    EXPECT_EQ(Input::pointerPosition(), Vec2(25.0f, 150.0f));
    frameWith({finger(SDL_FINGERMOTION, 8, 0.5f, 0.5f), finger(SDL_FINGERUP, 8, 0.5f, 0.5f)});
    EXPECT_TRUE(Input::pointerHeld()) << "the second finger lifting does not end the touch";
    EXPECT_EQ(Input::pointerPosition(), Vec2(25.0f, 150.0f));
    // Moving and lifting arrive in one frame, and the position must still be that of the move:
    // (0.5 * 100, 0.25 * 200) = (50, 50).
    frameWith({finger(SDL_FINGERMOTION, 7, 0.5f, 0.75f), finger(SDL_FINGERUP, 7, 0.5f, 0.75f)});
    EXPECT_TRUE(Input::pointerUp());
    EXPECT_EQ(Input::pointerPosition(), Vec2(50.0f, 50.0f));
}

// frame returns true as long as the app is to go on. Escape and a plain Q are handed on as keys;
// Ctrl+Q and SDL_QUIT stop the app.
TEST_F(AppEventTest, EscapeGoesToTheGameCtrlQAndCloseQuit) {
    EXPECT_TRUE(frameWith({key(SDL_KEYDOWN, SDLK_ESCAPE)}));
    EXPECT_TRUE(Input::keyDown(Key::Escape));
    EXPECT_TRUE(frameWith({key(SDL_KEYUP, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_q)}));
    EXPECT_TRUE(Input::keyDown(Key::Q)) << "Q alone is a key";
    EXPECT_FALSE(frameWith({key(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL)}));
    EXPECT_TRUE(app->quitRequested());
    // No event is pushed here: once quitting was asked for, later frames refuse to run too.
    EXPECT_FALSE(app->frame(world)) << "stays stopped";

    // Closed and opened again so that SDL_QUIT meets a newly opened app.
    app->close();
    ASSERT_TRUE(app->open());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(frameWith({quit}));
}

}  // namespace
