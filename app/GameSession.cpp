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
#include "game/dlc/DlcManager.h"
#include "engine/ui/UiRenderer.h"
#include "app/Gallery.h"
#include "app/SceneReport.h"
#include "game/scenes/Scenes.h"
#include "tools/autoplay/Autoplay.h"
#include "tools/autoplay/ScriptedInput.h"
#include "tools/monkey/Monkey.h"

namespace {

engine::AppOptions appOptions(const Options& o) {
    engine::AppOptions a;
    a.mode = o.mode == Options::Mode::Headless    ? engine::AppMode::Headless
             : o.mode == Options::Mode::Offscreen ? engine::AppMode::Offscreen
                                                  : engine::AppMode::Window;
    a.fixedDt = o.fixedDt;
    a.width = o.width;
    a.height = o.height;
    a.maxFrames = o.frames;
    a.maxSeconds = o.seconds;
    // A gallery ends by itself; the limit only stops a run that got stuck.
    if (o.galleryMode() && a.maxSeconds < 0) a.maxSeconds = 240.0f;
    a.screenshot = o.screenshot;
    a.screenshotAt = o.screenshotAt;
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

int GameSession::run() {
    const bool automated = options_.mode != Options::Mode::Window;
    engine::Time::reset();
    engine::Time::useVirtualClock(automated);
    engine::Log::setEnabled(true);

    Report report;
    int errorLines = 0;
    const int sink = engine::Log::addSink([&report, &errorLines](const engine::LogEntry& e) {
        if (e.level != engine::LogLevel::Error) return;
        ++errorLines;
        if (report.errors.size() < maxReportedErrors) report.errors.push_back(e.message);
    });
    // After the sink, so that a store that cannot be used at start shows in the report.
    engine::PreferenceStore::installShared(
        engine::PreferenceStore::open(std::filesystem::path(options_.dataDir) / "prefs.sqlite"));

    engine::sdk::Platform::setDataDir(options_.dataDir);
    engine::sdk::SdkConfig config =
        options_.config.empty() ? engine::sdk::SdkConfig{} : engine::sdk::SdkConfig::load(options_.config);
    // The gallery shows the consent panels, so it plays a player the consent rules apply to.
    if (options_.galleryMode()) config.consentRegion = "eu";
    engine::sdk::Platform::setConfig(config);
    engine::sdk::Platform::setInteractive(!automated);
    if (automated) engine::UrlOpener::setProgram("");  // automated runs log addresses instead of opening them

    Quenmark::DLC::DlcManager::setPersistentDataPath(options_.dataDir);
    std::optional<Gallery> gallery;
    if (options_.galleryMode()) gallery.emplace(options_.gallery);
    // The gallery's server never answers, so that the download screens show each state.
    const std::string dlcServer = gallery ? gallery->silentServer()
                                  : options_.dlcServer.empty() ? defaultDlcServer()
                                                               : options_.dlcServer;
    Quenmark::DLC::DlcManager::setServerBase(dlcServer);

    int exitCode = 0;
    {
        engine::World world;
        engine::WebRequests::shared().attach(world);
        SceneSettings scenes;
        scenes.keepLog = options_.log;
        scenes.dlcServer = dlcServer;
        scenes.dataDir = options_.dataDir;
        scenes.autoplayFrom = options_.autoplayFrom;
        scenes.autoplayTo = options_.autoplayTo;
        registerScenes(world, scenes);

        std::optional<ScriptedInput> script;
        if (!options_.script.empty()) {
            script = ScriptedInput::load(options_.script);
            if (!script) {
                engine::Log::removeSink(sink);
                return 2;
            }
        }

        engine::App app(appOptions(options_));
        engine::UiRenderer uiRenderer;
        app.addOverlayPass([&world, &uiRenderer](int width, int height) { uiRenderer.render(world, width, height); });
        app.addCloseHook([&uiRenderer] { uiRenderer.releaseGpu(); });
        if (script) {
            script->attach(world);
            app.addFrameStartHook([&app, &script] {
                if (script->quitRequested()) app.requestQuit();
            });
        }
        std::optional<Autoplay> bot;
        if (options_.autoplay()) {
            bot.emplace(options_.autoplayFrom, options_.autoplayTo,
                        PlayerStyle::named(options_.player).value_or(PlayerStyle::Perfect()));
            bot->attach(world);
            app.addFrameStartHook([&app, &bot] {
                if (bot->finished()) app.requestQuit();
            });
        }
        if (gallery) gallery->attach(world, app);
        std::optional<Monkey> monkey;
        if (options_.monkey) {
            monkey.emplace(*options_.monkey);
            monkey->attach(world);
        }
        world.loadSceneNow(0);
        exitCode = app.run(world);
        if (monkey) {
            monkey->printSummary(std::cout, errorLines, report.errors);
            if (errorLines > 0 && exitCode == 0) exitCode = 1;
        }
        if (gallery && exitCode == 0 && (!gallery->finished() || gallery->missedScreens() > 0)) {
            std::fprintf(stderr, "The gallery missed %d screen(s)%s\n", gallery->missedScreens(),
                         gallery->finished() ? "" : " and did not finish");
            exitCode = 1;
        }

        if (bot) {
            for (const Autoplay::PhaseTime& p : bot->phaseTimes()) report.botPhases.push_back({p.level, p.kind, p.seconds});
            report.botFirstStrand = bot->firstStrandAt();
        }
        report.frames = app.frames();
        report.gameSeconds = app.gameSeconds();
        const engine::FrameCosts costs = app.frameCosts();
        report.frameMeanMs = costs.meanMs;
        report.frameP99Ms = costs.p99Ms;
        report.frameMaxMs = costs.maxMs;
        const engine::RenderCosts render = app.renderCosts();
        report.rendered = render.frames > 0;
        report.drawCallsMax = render.drawCallsMax;
        report.drawCallsMean = static_cast<float>(render.drawCallsMean);
        report.uploadKBMax = static_cast<float>(render.uploadKBMax);
        fillReport(report);
    }
    engine::Log::removeSink(sink);
    if (!options_.report.empty() && !report.write(options_.report) && exitCode == 0) exitCode = 1;
    return exitCode;
}

void GameSession::fillReport(Report& report) const {
    fillSceneReport(report);
}
