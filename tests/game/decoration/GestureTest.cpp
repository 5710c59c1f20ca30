/*
 * Feeds pointer events into the input system one frame at a time and checks what the two gesture
 * components report. The swipe recogniser turns a press that travels far enough soon enough into a
 * single direction, while the drag component reports an offset on each held frame. Both measure
 * travel against a threshold taken from the screen width. Each helper of the fixture plays exactly
 * one frame, so the number of calls is also the time that passes.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/decoration/DragManager.h"
#include "game/decoration/InputManager.h"

using namespace engine;

namespace {

constexpr float DT = 1.0f / 60.0f;

// A 1080-pixel-wide screen (thresholds of 18 pixels) and a pointer driven frame by frame.
struct GestureTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        Input::reset();
        // The threshold is a sixtieth of the width: 1080 / 60 = 18 pixels.
        Screen::set(1080, 1920, 400);
    }
    void TearDown() override {
        Input::reset();
        // Screen size is global, so it is put back for tests that run later.
        Screen::set(540, 960, 160);
    }
    void press(Vec2 p) { frame([&] { Input::feedPointerButton(p, true); }); }
    void moveTo(Vec2 p) { frame([&] { Input::feedPointerMove(p); }); }
    void release(Vec2 p) { frame([&] { Input::feedPointerButton(p, false); }); }
    void hold() { frame([] {}); }
    template <class F>
    void frame(F feed) {
        Input::beginFrame();
        feed();
        world.tick(DT);
    }

    World world;
};

struct SwipeTest : GestureTest {
    void SetUp() override {
        GestureTest::SetUp();
        manager = world.createObject("input")->addComponent<InputManager>();
        manager->onSwipe.subscribe([this](Dir d) { swipes.push_back(d); });
    }
    InputManager* manager = nullptr;
    std::vector<Dir> swipes;
};

}  // namespace

TEST_F(SwipeTest, ThresholdScalesWithTheScreenWidthReadOnce) {
    EXPECT_FLOAT_EQ(manager->confirmationPixCount, 18.0f);
    EXPECT_EQ(InputManager::instance.get(), manager);
    // A threshold read anew at this width would be 540 / 60 = 9 pixels.
    Screen::set(540, 960, 160);
    press({100, 100});
    moveTo({118, 100});
    EXPECT_FLOAT_EQ(manager->confirmationPixCount, 18.0f);
    EXPECT_EQ(swipes, std::vector<Dir>{Dir::RIGHT}) << "18 pixels still decide after the resize";
}

TEST_F(SwipeTest, DirectionByTheLargerComponentReportedOnceWhileHeld) {
    struct Case {
        Vec2 offset;
        Dir expected;
    };
    // Positive y is up. Equal components count as vertical, so {20, 20} is UP and {-20, -20} is
    // DOWN.
    const Case cases[] = {
        {{30, 10}, Dir::RIGHT}, {{10, -30}, Dir::DOWN}, {{20, 20}, Dir::UP},     // a diagonal is vertical
        {{-30, 5}, Dir::LEFT},  {{18, 0}, Dir::RIGHT},  {{-20, -20}, Dir::DOWN},  // exactly the threshold
    };
    const Vec2 start{500, 500};
    for (const Case& c : cases) {
        swipes.clear();
        press(start);
        EXPECT_TRUE(swipes.empty());
        moveTo(start + c.offset);
        EXPECT_EQ(swipes, std::vector<Dir>{c.expected}) << c.offset.x << "," << c.offset.y;
        // Still held and now three times as far, which must not produce a second swipe.
        moveTo(start + c.offset * 3.0f);
        release(start + c.offset * 3.0f);
        EXPECT_EQ(swipes.size(), 1u) << "moving on and lifting add nothing";
    }
}

TEST_F(SwipeTest, SlowPressWarnsOnceAndTheNextPressStartsAfresh) {
    Log::Capture log;
    press({500, 500});
    moveTo({517, 500});  // just short of 18 pixels
    for (int i = 0; i < 30; ++i) hold();  // 0.5 s
    // Far beyond 18 pixels, but the press has already timed out, so the distance no longer counts.
    moveTo({700, 500});
    for (int i = 0; i < 10; ++i) hold();
    release({700, 500});
    EXPECT_TRUE(swipes.empty());
    EXPECT_EQ(log.countContaining("UnrecognizedInput"), 1);
    EXPECT_EQ(log.count(LogLevel::Warning), 1);

    press({500, 500});
    moveTo({500, 470});
    EXPECT_EQ(swipes, std::vector<Dir>{Dir::DOWN});
}

TEST_F(SwipeTest, LiftingBeforeTheDistanceDropsThePress) {
    Log::Capture log;
    press({500, 500});
    moveTo({510, 500});
    release({510, 500});
    // About 0.67 s, longer than the half second after which a held press gives its warning.
    for (int i = 0; i < 40; ++i) hold();
    EXPECT_TRUE(swipes.empty());
    EXPECT_EQ(log.countContaining("UnrecognizedInput"), 0) << "no press, nothing to time out";
}

TEST_F(GestureTest, DragReportsTheFullOffsetOnlyBeyondTheThreshold) {
    auto* drags = world.createObject("drag")->addComponent<DragManager>();
    std::vector<Vec2> seen;
    drags->OnDrag.subscribe([&](Vec2 v) { seen.push_back(v); });
    press({100, 100});
    moveTo({110, 110});        // 14 pixels away
    moveTo({120, 110});        // 22
    moveTo({105, 100});        // back within 18
    release({200, 200});
    moveTo({300, 300});
    EXPECT_FLOAT_EQ(drags->minimalPixelCount, 18.0f);
    // One entry each for the press and the three moves. The distance is the straight line from the
    // press: {10, 10} is 14.1 and reports zero, {20, 10} is 22.4 and reports in full without the
    // threshold taken off, {5, 0} is zero again.
    const std::vector<Vec2> expected = {{0, 0}, {0, 0}, {20, 10}, {0, 0}};
    EXPECT_EQ(seen, expected) << "one report per held frame, none after lifting";
    EXPECT_EQ(drags->currentDrag.has_value(), false);
    EXPECT_EQ(DragManager::instance.get(), drags);
}
