/*
 * Checks the small helpers beside the app loop: turning window points, touches and SDL keys into
 * engine input, summing up frame and render costs, and deciding which addresses may be opened and
 * how. The mapping and cost tests are plain tables of inputs and expected numbers. The opener
 * tests replace the program that UrlOpener starts with a script that writes its arguments to a
 * file, then wait for that file, because the program runs as a process of its own.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/platform/FrameCosts.h"
#include "engine/platform/PointerMapping.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/GpuResources.h"

namespace {

using namespace engine;

// The y axis is turned over, and a point covering several pixels maps to the centre of its block.
// At double density, point (100, 200) covers columns 200 and 201, centre 200.5, and its rows
// centre on 400.5 from the top, so y = 1919 - 400.5 = 1518.5.
TEST(PointerMappingTest, WindowPointsBecomePixelsFromTheBottomLeft) {
    struct Case {
        Vec2 point, window, drawable, pixels;
    };
    const Case cases[] = {
        {{0, 0}, {540, 960}, {540, 960}, {0, 959}},        // top-left point
        {{539, 959}, {540, 960}, {540, 960}, {539, 0}},    // bottom-right point
        {{0, 0}, {540, 960}, {1080, 1920}, {0.5f, 1918.5f}},  // high DPI: centre of the 2 x 2 block
        {{100, 200}, {540, 960}, {1080, 1920}, {200.5f, 1518.5f}},
        {{-20, 5000}, {540, 960}, {540, 960}, {0, 0}},     // outside (dragged off the window): clamped
    };
    for (const Case& c : cases) EXPECT_EQ(windowPointToPixels(c.point, c.window, c.drawable), c.pixels) << c.point.x;

    // Touches are fractions of the drawable: 0.25 down from the top is 0.75 * 1920 = 1440 up. At
    // the very edge, 1.0 would give column 1080, one past the last, so it is held at 1079; the top
    // edge is held at 1919 in the same way.
    EXPECT_EQ(touchToPixels({0.5f, 0.25f}, {1080, 1920}), Vec2(540, 1440));
    EXPECT_EQ(touchToPixels({1.0f, 0.0f}, {1080, 1920}), Vec2(1079, 1919));
}

// Several SDL keys may share one engine key: the back key acts as Escape and the keypad's Enter as
// Return. A key without a counterpart gives Unknown.
TEST(PointerMappingTest, SdlKeysMapToEngineKeys) {
    const std::pair<SDL_Keycode, Key> cases[] = {
        {SDLK_a, Key::A},          {SDLK_z, Key::Z},          {SDLK_0, Key::Num0}, {SDLK_9, Key::Num9},
        {SDLK_F1, Key::F1},        {SDLK_F12, Key::F12},      {SDLK_ESCAPE, Key::Escape},
        {SDLK_AC_BACK, Key::Escape}, {SDLK_KP_ENTER, Key::Return}, {SDLK_SPACE, Key::Space},
        {SDLK_LSHIFT, Key::Unknown},
    };
    for (const auto& [sdl, key] : cases) EXPECT_EQ(keyFromSdlKeycode(sdl), key) << sdl;
}

TEST(FrameCostsTest, MeanNearestRankP99AndMax) {
    FrameCostRecorder r;
    // Before a frame is added the summary is all zeros, with no division by the frame count.
    EXPECT_EQ(r.summary().frames, 0);
    EXPECT_EQ(r.summary().p99Ms, 0.0);
    // 199 frames cost 1 to 7 ms and the last one 1000 ms. Rank ceil(0.99 * 200) = 198 is still
    // among the sevens, so one spike moves the maximum but not p99. The costs add up to 1793 ms, a
    // mean of about 8.97; without the spike it would be about 3.98, below the limit checked here.
    for (int i = 1; i <= 200; ++i) r.add(i == 200 ? 1000.0 : 1.0 + (i % 7));
    const FrameCosts c = r.summary();
    EXPECT_EQ(c.frames, 200);
    EXPECT_DOUBLE_EQ(c.maxMs, 1000.0);
    EXPECT_DOUBLE_EQ(c.p99Ms, 7.0) << "the 198th of 200 sorted";
    EXPECT_GT(c.meanMs, 5.0);
}

// Frame times are kept in buckets (so a long run costs no memory): p99 stays within a bucket's width.
TEST(FrameCostsTest, LongRunsKeepP99WithinOnePercent) {
    FrameCostRecorder r;
    std::vector<double> all;
    for (int i = 0; i < 100000; ++i) {
        // Multiplying by 7919 and taking the remainder scatters the costs between 0.05 and about
        // 10.06 ms instead of letting them rise steadily. Every 997th frame gets 40 ms on top:
        // about 0.1 percent of them, too few to reach p99 but enough to set the maximum.
        const double ms = 0.05 + 0.001 * ((i * 7919) % 10007) + (i % 997 == 0 ? 40.0 : 0.0);
        r.add(ms);
        all.push_back(ms);
    }
    std::sort(all.begin(), all.end());
    // The exact nearest-rank value to compare with: rank 99000 of 100000, which is index 98999.
    const double exact = all[static_cast<size_t>(std::ceil(0.99 * all.size())) - 1];
    const FrameCosts c = r.summary();
    EXPECT_EQ(c.frames, 100000);
    EXPECT_LE(c.p99Ms, exact * 1.01);
    EXPECT_GE(c.p99Ms, exact / 1.01);
    // Maximum and mean are not subject to the buckets' error, so they are held to far tighter
    // limits than p99.
    EXPECT_DOUBLE_EQ(c.maxMs, all.back());
    EXPECT_NEAR(c.meanMs, std::accumulate(all.begin(), all.end(), 0.0) / all.size(), 1e-9);
}

TEST(FrameCostsTest, RenderFiguresKeepTheLastFrameThePlayAndTheSettledFramesApart) {
    RenderCostRecorder r;
    struct Frame {
        int drawCalls;
        std::size_t bytes;
        FrameStage stage;
    };
    using enum FrameStage;
    // The stage decides which upload maximum a frame counts towards, while the overall maxima take
    // in every stage. The 900 KB of the Other frame appear only in the overall figure, and Play's
    // maximum is the larger of 40 and 30. The order matters too, since the last frame supplies
    // drawCallsLast.
    for (const Frame& f : {Frame{40, 900 * 1024, Other}, Frame{60, 40 * 1024, Play}, Frame{50, 30 * 1024, Play},
                           Frame{120, 2048, Settled}, Frame{30, 10 * 1024, Settled}, Frame{25, 0, Settled}}) {
        RenderStats s;
        s.drawCalls = f.drawCalls;
        s.uploadedBytes = f.bytes;
        r.add(s, f.stage);
    }
    const RenderCosts c = r.summary();
    EXPECT_EQ(c.drawCallsMax, 120);
    EXPECT_EQ(c.drawCallsLast, 25);
    EXPECT_DOUBLE_EQ(c.uploadKBMax, 900.0);
    EXPECT_DOUBLE_EQ(c.uploadKBPlayMax, 40.0) << "the load's upload is not play's";
    EXPECT_DOUBLE_EQ(c.uploadKBSettledMax, 10.0) << "nor a settled frame's";
}

// Web addresses need http or https, in any letter case, and a host; spaces, control characters and
// bytes outside ASCII are refused. Store addresses are held to one form: details with an app id of
// non-empty parts joined by dots, and optionally a complete reviewId.
TEST(UrlOpenerTest, OnlyWebAndStoreAddressesAreAllowed) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/privacy", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/a?b=c#d", true},
        {"market://details?id=com.quenmark.frosting", true},
        {"market://details?id=frosting", false},              // an app id has at least two parts
        {"market://details?id=com.quenmark.frosting&reviewId=0", true},
        {"market://details?id=com.quenmark.frosting&reviewId=", false},
        {"market://details?id=com.quenmark.frosting&reviewId=0&", false},
        {"market://details?id=com.quenmark.frosting&x=a;b", false},
        {"market://details?id=com.quenmark..frosting", false},
        {"market://search?q=cake", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--flag", false},
        {"https://example.com/\x7f", false},
        {"https://ex\xc3\xa4mple.com", false},
        {"-https://example.com", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(UrlOpener::isAllowed(url), allowed) << url;
}

class UrlOpenerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test and process: ctest runs tests side by side.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("frosting_opener_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        out = dir / "args.txt";
        // waitForArgs takes the file's existence as the sign that the opener ran, so one left by
        // an earlier run has to go.
        std::filesystem::remove(out);
        // A stand-in opener that writes how many arguments it got and each one on its own line.
        script = dir / "opener.sh";
        // The script writes to a .tmp file and then renames it. The waiting test thus sees either
        // no file or a finished one, never half of the arguments.
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << out.string()
                              << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
        // A newly written file isn't executable, and the script is started as a program.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        previous = UrlOpener::program();
        UrlOpener::setProgram(script.string());
    }
    // The program is shared by the whole process, so later tests would start this script if it
    // weren't put back.
    void TearDown() override { UrlOpener::setProgram(previous); }
    // Looks every 10 ms for up to 5 seconds. If the opener never ran, it returns an empty string,
    // so the caller's comparison fails instead of hanging.
    std::string waitForArgs() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::stringstream s;
        s << std::ifstream(out).rdbuf();
        return s.str();
    }
    std::filesystem::path dir, out, script;
    std::string previous;
};

// The address is full of characters that a shell would act on: a semicolon, a variable, quotes, a
// pipe and backticks. The count of 1 and the unchanged text show that it was passed on whole.
TEST_F(UrlOpenerRunTest, AddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    const std::string tricky = "https://example.com/a;touch$IFS/tmp/x&b='c'|d`e`";
    ASSERT_TRUE(UrlOpener::open(tricky));
    EXPECT_EQ(waitForArgs(), "1\n" + tricky + "\n");
}

TEST_F(UrlOpenerRunTest, StorePageOpensOnTheWebOnADesktop) {
    ASSERT_TRUE(UrlOpener::open("market://details?id=com.quenmark.frosting&reviewId=0"));
    // The store address becomes the matching web page, with the app id kept and the reviewId
    // dropped.
    EXPECT_EQ(waitForArgs(), "1\nhttps://play.google.com/store/apps/details?id=com.quenmark.frosting\n");
}

TEST_F(UrlOpenerRunTest, RefusedAddressStartsNothingAndLogsAnError) {
    Log::Capture log;
    EXPECT_FALSE(UrlOpener::open("file:///etc/passwd"));
    EXPECT_FALSE(UrlOpener::open("https://x.com/\r\nInjected"));
    EXPECT_EQ(log.countContaining("URL refused"), 2);
    EXPECT_FALSE(log.contains("\r\n")) << "the refused address is logged printable";
    // Gives an opener started by mistake the time to write its file; checking at once could pass
    // too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Without a program, open still reports success and leaves the address in the log. There is no
// fixture here, so the program is put back by hand; EXPECT checks don't leave the function, so
// that line is reached even when one fails.
TEST(UrlOpenerLogOnlyTest, WithoutAProgramTheAddressIsLogged) {
    const std::string previous = UrlOpener::program();
    UrlOpener::setProgram("");
    Log::Capture log;
    EXPECT_TRUE(UrlOpener::open("https://example.com/terms"));
    EXPECT_TRUE(log.contains("https://example.com/terms"));
    UrlOpener::setProgram(previous);
}

}  // namespace
