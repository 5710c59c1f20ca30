#include "app/GameSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <iostream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/UrlOpener.h"
#include "engine/sdk/AnalyticsSummary.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequests.h"
#include "engine/sdk/Platform.h"
#include "engine/store/PreferenceStore.h"
#include "game/cake/ColourAid.h"
#include "game/cake/PhaseManager.h"
#include "game/dlc/DlcManager.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSnapshot.h"
#include "engine/core/Screen.h"
#include "app/Gallery.h"
#include "app/SceneReport.h"
#include "game/scenes/Scenes.h"
#include "tools/autoplay/Autoplay.h"
#include "tools/autoplay/ScriptedInput.h"
#include "tools/players/Eyes.h"
#include "tools/players/ScreenPlayer.h"
#include "tools/vision/Vision.h"
#include "tools/monkey/Monkey.h"

namespace {

engine::AppOptions appOptions(const Options& o) {
    engine::AppOptions a;
    a.mode = o.mode == Options::Mode::Headless    ? engine::AppMode::Headless
             : o.mode == Options::Mode::Offscreen ? engine::AppMode::Offscreen
                                                  : engine::AppMode::Window;
    // A screen-seeing bot needs pictures; headless, they are drawn off screen only for its looks.
    if (o.screenPlayer()) {
        if (a.mode == engine::AppMode::Headless) a.mode = engine::AppMode::Offscreen;
        a.renderOnDemand = o.mode != Options::Mode::Window;
    }
    a.fixedDt = o.fixedDt;
    a.width = o.width;
    a.height = o.height;
    a.maxFrames = o.frames;
    a.maxSeconds = o.seconds;
    // A gallery ends by itself; the limit only stops a run that got stuck.
    if (o.galleryMode() && a.maxSeconds < 0) a.maxSeconds = 240.0f;
    a.screenshot = o.screenshot;
    a.screenshotAt = o.screenshotAt;
    a.renderLog = o.renderLog;
    // Software GL in automated runs: multisampling would double the frame cost for no gain.
    if (o.mode != Options::Mode::Window) a.samples = 0;
    return a;
}

constexpr size_t maxReportedErrors = 200;

// The content-server folder the build makes, read through a file address so downloads need no server.
std::string defaultDlcServer() {
#ifdef FROSTING_BUILD_DLC_SERVER
    return engine::fileUrl(FROSTING_BUILD_DLC_SERVER);
#else
    return {};
#endif
}

}  // namespace

GameSession::GameSession(Options options) : options_(std::move(options)) {}

int GameSession::printAnalyticsSummary(const Options& options, std::ostream& out) {
    return engine::sdk::printAnalyticsSummary(options.dataDir, out);
}

// What a run holds while the frames go on; on the heap, since in the browser run() returns early.
// Torn down in reverse order, as a native run's locals were.
struct GameSession::Running {
    std::optional<Gallery> gallery;
    engine::World world;
    std::optional<ScriptedInput> script;
    std::unique_ptr<engine::App> app;
    engine::UiRenderer uiRenderer;
    std::optional<Autoplay> bot;
    Eyes eyes;
    std::optional<ScreenPlayer> player;
    std::optional<Monkey> monkey;
};

GameSession::~GameSession() = default;

int GameSession::run() {
    const bool automated = options_.mode != Options::Mode::Window;
    engine::Time::reset();
    engine::Time::useVirtualClock(automated);
    engine::Log::setEnabled(true);

    report_ = Report{};
    errorLines_ = 0;
    logSink_ = engine::Log::addSink([this](const engine::LogEntry& e) {
        if (e.level != engine::LogLevel::Error) return;
        ++errorLines_;
        if (report_.errors.size() < maxReportedErrors) report_.errors.push_back(e.message);
    });
    // After the sink, so that a store that cannot be used at start shows in the report.
    engine::PreferenceStore::installShared(
        engine::PreferenceStore::open(std::filesystem::path(options_.dataDir) / "prefs.sqlite"));
    colourAid::_enabled.reset();  // read again from this store

    engine::sdk::Platform::setDataDir(options_.dataDir);
    engine::sdk::SdkConfig config =
        options_.config.empty() ? engine::sdk::SdkConfig{} : engine::sdk::SdkConfig::load(options_.config);
    // The gallery shows the consent panels, so it plays a player the consent rules apply to.
    if (options_.galleryMode()) config.consentRegion = "eu";
    engine::sdk::Platform::setConfig(config);
    engine::sdk::Platform::setInteractive(!automated);
    if (automated) engine::UrlOpener::setProgram("");  // automated runs log addresses instead of opening them

    running_ = std::make_unique<Running>();
    Running& r = *running_;
    Quenmark::DLC::DlcManager::setPersistentDataPath(options_.dataDir);
    if (options_.galleryMode()) r.gallery.emplace(options_.gallery);
    // The gallery's server never answers, so that the download screens show each state.
    const std::string dlcServer = r.gallery ? r.gallery->silentServer()
                                  : options_.dlcServer.empty() ? defaultDlcServer()
                                                               : options_.dlcServer;
    Quenmark::DLC::DlcManager::setServerBase(dlcServer);

    engine::World& world = r.world;
    engine::WebRequests::shared().attach(world);
    SceneSettings scenes;
    scenes.keepLog = options_.log;
    scenes.dlcServer = dlcServer;
    scenes.dataDir = options_.dataDir;
    scenes.autoplayFrom = options_.autoplayFrom;
    scenes.autoplayTo = options_.autoplayTo;
    registerScenes(world, scenes);

    if (!options_.script.empty()) {
        r.script = ScriptedInput::load(options_.script);
        if (!r.script) {
            running_.reset();
            engine::Log::removeSink(logSink_);
            return 2;
        }
    }

    r.app = std::make_unique<engine::App>(appOptions(options_));
    engine::App& app = *r.app;
    app.addOverlayPass([&world, &app, &ui = r.uiRenderer](int width, int height) {
        ui.render(world, width, height);
        app.countOverlayUpload(ui.uploadedBytes());
    });
    app.addCloseHook([&ui = r.uiRenderer] { ui.releaseGpu(); });
    if (r.script) {
        r.script->attach(world);
        app.addFrameStartHook([&app, &script = r.script] {
            if (script->quitRequested()) app.requestQuit();
        });
    }
    if (options_.screenPlayer()) {
        // A player with a colour-vision deficiency sees every frame through its simulation.
        static_assert(sizeof(engine::Rgba8) == 4, "the filter walks pixels as RGBA bytes");
        if (const auto v = vision::parseVision(options_.vision); v && *v != vision::Vision::Normal)
            r.eyes.setFilter([filter = vision::PixelFilter(*v)](Frame& f) {
                filter.apply(reinterpret_cast<std::uint8_t*>(f.pixels.data()), f.pixels.size());
            });
        r.player.emplace(options_.autoplayFrom, options_.autoplayTo,
                         ScreenPlayer::Style::named(options_.player).value_or(ScreenPlayer::Style::careful()));
        app.addFrameStartHook([&app, &world, &r] {
            ScreenPlayer& player = *r.player;
            if (player.finished()) return app.requestQuit();
            const float now = engine::Time::unscaledTime();
            player.step(now);
            if (!player.wantsLook(now)) return;
            app.requestCapture([&world, &r, now](const engine::Texture& frame) {
                const engine::Vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
                r.player->see(r.eyes.see(frame, engine::snapshotUi(world, screen), now));
            });
        });
    } else if (options_.autoplay()) {
        r.bot.emplace(options_.autoplayFrom, options_.autoplayTo,
                      PlayerStyle::named(options_.player).value_or(PlayerStyle::Perfect()));
        r.bot->attach(world);
        app.addFrameStartHook([&app, &bot = r.bot] {
            if (bot->finished()) app.requestQuit();
        });
        app.leaveOutOfFrameCosts([&bot = r.bot] { return bot->takeStepMilliseconds(); });
    }
    // Play runs from the level's first phase; once its last phase is over nothing should travel to the
    // GPU but what settles. The frame that loads the level begins before either.
    app.setStageTest([] {
        if (!PhaseManager::instance) return engine::FrameStage::Other;
        if (PhaseManager::allPhaseOver) return engine::FrameStage::Settled;
        return PhaseManager::currentPhaseIndex >= 0 ? engine::FrameStage::Play : engine::FrameStage::Other;
    });
    if (r.gallery) r.gallery->attach(world, app);
    if (options_.monkey) {
        r.monkey.emplace(*options_.monkey);
        r.monkey->attach(world);
    }
    if (options_.colourAid) colourAid::setEnabled(*options_.colourAid);
    colourAid::apply();
    world.loadSceneNow(0);
    app.setEndHook([this](int exitCode) { finish(exitCode); });
    const int exitCode = app.run(world);
#ifdef __EMSCRIPTEN__
    if (exitCode == 0) return 0;  // the page runs the frames and finishes the run
#endif
    return finish(exitCode);
}

int GameSession::finish(int exitCode) {
    if (!running_) return exitCode;
    Running& r = *running_;
    if (r.monkey) {
        r.monkey->printSummary(std::cout, errorLines_, report_.errors);
        if (errorLines_ > 0 && exitCode == 0) exitCode = 1;
    }
    if (r.gallery && exitCode == 0 && (!r.gallery->finished() || r.gallery->missedScreens() > 0)) {
        std::fprintf(stderr, "The gallery missed %d screen(s)%s\n", r.gallery->missedScreens(),
                     r.gallery->finished() ? "" : " and did not finish");
        exitCode = 1;
    }
    if (r.bot) {
        for (const Autoplay::PhaseTime& p : r.bot->phaseTimes()) report_.botPhases.push_back({p.level, p.kind, p.seconds});
        report_.botFirstStrand = r.bot->firstStrandAt();
    }
    if (r.player) {
        for (const ScreenPlayer::PhaseTime& p : r.player->phaseTimes()) report_.botPhases.push_back({p.level, p.kind, p.seconds});
        if (!r.player->finished() && exitCode == 0) engine::Log::error("The player did not finish");
    }
    const engine::App& app = *r.app;
    report_.frames = app.frames();
    report_.gameSeconds = app.gameSeconds();
    const engine::FrameCosts costs = app.frameCosts();
    report_.frameMeanMs = costs.meanMs;
    report_.frameP99Ms = costs.p99Ms;
    report_.frameMaxMs = costs.maxMs;
    const engine::RenderCosts render = app.renderCosts();
    report_.rendered = render.frames > 0;
    report_.drawCallsMax = render.drawCallsMax;
    report_.drawCallsMean = static_cast<float>(render.drawCallsMean);
    report_.uploadKBMax = static_cast<float>(render.uploadKBMax);
    report_.drawCallsLast = render.drawCallsLast;
    report_.uploadKBPlayMax = static_cast<float>(render.uploadKBPlayMax);
    report_.uploadKBSettledMax = static_cast<float>(render.uploadKBSettledMax);
    fillReport(report_);
    running_.reset();
    // Progress still held in memory gets its last tries now, while the log still reaches the report:
    // a run whose progress is lost does not end as a success.
    if (engine::PreferenceStore::shared().saveBeforeClosing() > 0 && exitCode == 0) exitCode = 1;
    engine::Log::removeSink(logSink_);
    if (!options_.report.empty() && !report_.write(options_.report) && exitCode == 0) exitCode = 1;
    return exitCode;
}

void GameSession::fillReport(Report& report) const {
    fillSceneReport(report);
}
