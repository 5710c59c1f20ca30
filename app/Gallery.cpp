#include "app/Gallery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "app/UiSnapshotJson.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/sdk/AdMediation.h"
#include "engine/sdk/CrossPromotion.h"
#include "engine/sdk/HouseAdScreens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"
#include "game/ads/AdController.h"
#include "game/ads/GDPRController.h"
#include "game/cake/ColourAid.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcUIView.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/IdleChecker.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/MainGameManager.h"
#include "tools/autoplay/Autoplay.h"
#include "tools/vision/Vision.h"

namespace fs = std::filesystem;

namespace {

// Each file is written under a fresh name beside its place and then renamed over it: a link left in
// the folder is replaced, never written through, and no half-written file is ever seen.
bool writeThenRename(const fs::path& target, const std::function<bool(const fs::path&)>& write) {
    std::string fresh = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(fresh.data());
    if (fd < 0) return false;
    fchmod(fd, 0644);  // as a plain new file would be; mkstemp makes it private
    ::close(fd);
    bool written = write(fresh);
    std::error_code ec;
    if (written) fs::rename(fresh, target, ec);
    written = written && !ec;
    if (!written) fs::remove(fresh, ec);
    return written;
}

using engine::Routine;

// Without a current world this is false, so waits built on it keep waiting instead of touching a
// null world.
bool active(std::string_view name) { return engine::World::current() && engine::World::current()->find(name); }

// Waits until `done` holds, for at most `limit` seconds of game time.
engine::WaitFor within(float limit, std::function<bool()> done) {
    // The deadline is fixed once, at the call: within(15, ...) called at 1.0 s gives up at 16.0 s.
    // Success and timeout end the wait alike, so a caller that cares must test its condition again
    // afterwards.
    const float end = engine::Time::unscaledTime() + limit;
    // Both captures are copies, because the returned wait is polled long after this function's
    // locals are gone.
    return engine::until([done, end] { return done() || engine::Time::unscaledTime() >= end; });
}

// The returned text becomes the file name of the picture, so it must differ for each kind of
// phase.
const char* phaseName(GamePhase phase) {
    switch (phase) {
        case GamePhase::AddCream: return "play-cream";
        case GamePhase::Flatten: return "play-flatten";
        case GamePhase::DropPatty: return "play-drop";
    }
    return "play-cream";
}

// Every level of the first `areas` areas completed with three stars.
void completeAreas(int areas) {
    // Without a loader nothing is changed. A count above the number of areas stops at the last
    // one.
    LevelLoader* loader = LevelLoader::instance();
    if (!loader) return;
    for (int a = 0; a < areas && a < static_cast<int>(loader->areaDefinitions.size()); ++a) {
        AreaDefinition& area = loader->areaDefinitions[static_cast<size_t>(a)];
        for (auto& stars : area.stars) stars.setValue(3);
        // The value is one past the last zero-based index: an area of 12 levels gets 12, not 11.
        area.lastUnlockedLevelIndex->setValue(area.levelCount());
    }
}

// Plays the screens in order; each step waits for what it needs and notes what never came.
class GalleryDirector : public engine::Component {
public:
    const char* typeName() const override { return "GalleryDirector"; }
    Gallery* gallery = nullptr;

protected:
    void start() override { startRoutine(run()); }

private:
    // Stores the name, then waits until writeJson() has cleared it. Callers must co_await the
    // result before they change the UI or ask for another picture, since there is a single pending
    // name.
    engine::WaitFor shot(const std::string& screen) {
        // The idle hand comes and goes with the time nobody touched the screen; only its own pictures show it.
        if (IdleChecker* idle = IdleChecker::instance(); idle && screen.rfind("idle-hint", 0) != 0) idle->resetEverything();
        gallery->capture(screen);
        // The wait captures the gallery pointer, not this, so polling doesn't depend on the
        // director.
        Gallery* g = gallery;
        return engine::until([g] { return !g->capturePending(); });
    }

    // A failed tap is already counted here, so callers use the result just to skip steps that
    // depend on it.
    bool tap(const std::string& name) {
        if (engine::EventSystem::tapByName(name)) return true;
        gallery->noteMissed("nothing to tap named " + name);
        return false;
    }

    // Hands the condition back, so one line can both count a miss and guard an early co_return.
    bool expect(bool reached, const std::string& what) {
        if (!reached) gallery->noteMissed(what);
        return reached;
    }

    Routine run();
    Routine consent();
    Routine selection();
    Routine results();
    Routine promotionCard();
    Routine phases();
    Routine progressScreens();
    Routine downloads();
};

Routine GalleryDirector::run() {
    co_await engine::seconds(1.0f);
    co_await shot("splash");
    co_await consent();
    co_await selection();
    co_await results();
    co_await promotionCard();
    co_await phases();
    co_await progressScreens();
    co_await downloads();
    gallery->markFinished();
}

Routine GalleryDirector::consent() {
    // One lambda serves both the wait and the check after it, so the two can't drift apart.
    auto open = [] { return active("GDPRPanel") && active("WelcomePanel"); };
    co_await within(15.0f, open);
    if (!expect(open(), "the consent window never opened")) co_return;
    co_await engine::seconds(0.5f);
    co_await shot("consent-welcome");
    tap("BottomButton");
    co_await engine::seconds(0.5f);
    co_await shot("consent-info");
    tap("BottomButton");
    co_await engine::seconds(0.5f);
    co_await shot("consent-settings");
    // The switch is set through the controller instead of by a tap, and before TopButton, so that
    // the warning has a refusal to react to.
    if (auto* gdpr = Quenmark::Ad::GDPRController::instance())
        if (engine::Toggle* t = gdpr->AnalToggle.get()) t->setIsOn(false);
    tap("TopButton");
    co_await engine::seconds(0.5f);
    co_await shot("consent-warning");
    tap("BottomButton");  // declined: the re-consent button stays on from now on
}

Routine GalleryDirector::selection() {
    auto ready = [] { return active("LevelSelect") && Quenmark::Ad::AdController::IsBanerAdShowing(); };
    co_await within(10.0f, ready);
    expect(active("LevelSelect"), "the level selection never showed");
    // The promotion card waits for the first win (see promotionCard).
    expect(!engine::sdk::CrossPromotion::shared().isShowing(), "the promotion card came before a win");
    co_await engine::seconds(0.8f);
    co_await shot("select-first");
    tap("SettingsButton");
    co_await engine::seconds(0.5f);
    co_await shot("settings");
    tap("ResetButton");
    co_await engine::seconds(0.5f);
    co_await shot("reset-confirm");
    tap("ResetNo");
    tap("CloseSettings");
    co_await engine::seconds(0.3f);
}

Routine GalleryDirector::phases() {
    // The tenth level has every kind of phase: piping, smoothing and a drop between its two tiers.
    LevelLoader* loader = LevelLoader::instance();
    if (!expect(loader && loader->LoadResourceAndLevel(0, 9), "level 10 did not start")) co_return;
    bool taken[3] = {false, false, false};
    while (PhaseManager::instance.get() && !PhaseManager::allPhaseOver) {
        co_await engine::seconds(1.5f);
        const GamePhase phase = PhaseManager::phase();
        const int kind = static_cast<int>(phase) / 10;
        if (kind >= 0 && kind < 3 && !taken[kind]) {
            taken[kind] = true;
            co_await shot(phaseName(phase));
            // The same moment with the colour aid on (its swatches follow at the next frame).
            colourAid::setEnabled(true);
            co_await engine::nextFrame();
            co_await shot(std::string(phaseName(phase)) + "-aid");
            colourAid::setEnabled(false);
            if (phase != GamePhase::Flatten) {
                if (IdleChecker* idle = IdleChecker::instance()) idle->showhandnow();
                co_await engine::seconds(0.3f);
                co_await shot(phase == GamePhase::DropPatty ? "idle-hint-drop" : "idle-hint");
            }
            if (phase == GamePhase::AddCream) {
                // The view a finger on the top of the cake brings: the camera's top pose.
                RotationSpeedManager::SetNewTargets(1.0f, 1.0f);
                co_await engine::seconds(2.5f);
                co_await shot("play-top");
            }
        }
        if (PhaseManager* manager = PhaseManager::instance.get()) manager->MoveToNextPhase();
        co_await engine::nextFrame();
    }
    for (int k = 0; k < 3; ++k) expect(taken[k], std::string("no phase for ") + phaseName(static_cast<GamePhase>(k * 10)));
    co_await within(8.0f, [] { return active("SuccessWindow"); });
    if (LevelPrefabManager* level = LevelPrefabManager::currentLevel()) level->OnLevels();
    co_await engine::seconds(0.5f);
}

Routine GalleryDirector::results() {
    // The bot plays the first level, so that the result screens show a real match, time and stars.
    Autoplay bot(1, 1);
    bot.attach(*world());
    co_await within(Autoplay::LEVEL_PATIENCE, [&bot] { return bot.finished(); });
    if (!expect(bot.levelsCompleted() == 1, "the bot did not complete level 1")) co_return;

    // The result window opens after the pause and counts the match up over 2.5 s.
    co_await within(8.0f, [] { return active("SuccessWindow"); });
    if (!expect(active("SuccessWindow"), "the success window never opened")) co_return;
    co_await engine::seconds(3.2f);
    co_await shot("success");
    tap("SuccessNext");
    co_await engine::seconds(1.8f);
    co_await shot("success-stars");
    tap("Minimize");
    co_await engine::seconds(0.6f);
    co_await shot("minimised");

    // Moving on after a level numbered 3 or more: the interstitial first, the rating question after it.
    auto adReady = [] {
        const Quenmark::Ad::AdController* ads = Quenmark::Ad::AdController::instance();
        return ads && engine::sdk::AdMediation::shared().isInterstitialReady(ads->interstitialAdUnitId);
    };
    co_await within(8.0f, adReady);
    Quenmark::Ad::AdController::ShowInterstitialAd([](bool) {});
    if (MainGameManager* manager = MainGameManager::instance())
        if (InLevelCanvasManager* canvas = manager->levelCanvas.get()) canvas->LoadRatingWindow();
    co_await within(4.0f, [] { return active("HouseAdCanvas"); });
    if (expect(active("HouseAdCanvas"), "the interstitial never showed")) {
        co_await engine::seconds(0.5f);
        expect(!active("RatingWindow"), "the rating window came with the interstitial");
        co_await shot("interstitial");
        // Closed by its button, unless the stand-in already closed it by itself.
        co_await within(8.0f, [] {
            return active(engine::sdk::HouseAdScreens::kCloseButtonName) || !active("HouseAdCanvas");
        });
        if (active("HouseAdCanvas")) tap(engine::sdk::HouseAdScreens::kCloseButtonName);
    }
    co_await within(2.0f, [] { return active("RatingWindow"); });
    co_await engine::realSeconds(0.6f);  // the open rating window holds game time
    if (expect(active("RatingWindow"), "the rating window never followed the interstitial")) {
        co_await shot("rating");
        tap("SkipRating");
    }
    co_await engine::seconds(0.5f);
    if (LevelPrefabManager* level = LevelPrefabManager::currentLevel()) level->OnLevels();
    co_await engine::seconds(0.5f);
}

Routine GalleryDirector::promotionCard() {
    // Back on the selection screen after the first win, the promotion card comes up.
    auto& promotion = engine::sdk::CrossPromotion::shared();
    co_await within(3.0f, [&promotion] { return promotion.isShowing(); });
    if (!expect(promotion.isShowing(), "the promotion card never came after the first win")) co_return;
    co_await engine::seconds(0.5f);
    co_await shot("select-card");
    promotion.hideMRec();
    co_await engine::seconds(0.3f);
}

Routine GalleryDirector::progressScreens() {
    LevelLoader* loader = LevelLoader::instance();
    MainGameManager* manager = MainGameManager::instance();
    AutoAreaLoader* browser = manager ? manager->areaLoader.get() : nullptr;
    if (!expect(loader && browser && active("LevelSelect"), "no level selection to fill")) co_return;
    const int areas = static_cast<int>(loader->areaDefinitions.size());
    // Integer division: of 7 areas the first 3 are completed. RestartLoader() comes after the
    // writes, so that the selection starts over from the new progress.
    completeAreas(areas / 2);
    browser->RestartLoader();
    co_await engine::seconds(0.6f);
    co_await shot("select-middle");
    completeAreas(areas);
    browser->RestartLoader();
    co_await engine::seconds(0.6f);
    co_await shot("select-last");
    // Without the tap the picture would show the wrong screen under this name, so it is skipped.
    if (tap("MoreLevels")) {
        co_await engine::seconds(0.5f);
        co_await shot("more-levels");
        tap("MoreNo");
    }

    // A level whose template is missing: the selection screen says so and nothing starts.
    LevelDefinition& broken = loader->areaDefinitions[0].levelDefinitions[0];
    // The definition is shared game data. It is changed and restored with no co_await in between,
    // so no other frame sees the false path.
    const std::string path = broken.resourcePath;
    broken.resourcePath = "Missing/Level";
    // The check is reversed: here a load that succeeds is the miss.
    expect(!loader->LoadResourceAndLevel(0, 0), "a missing level started");
    broken.resourcePath = path;
    co_await engine::seconds(0.4f);
    co_await shot("level-error");
    // Cleared after the picture, so the message doesn't linger into the download screens.
    loader->lastLoadError.clear();
}

Routine GalleryDirector::downloads() {
    // The gallery's content server takes connections and never answers: the wait stands at 0 % until the
    // restart button shows. A restart against a server that refuses brings the connection error.
    if (!expect(Quenmark::DLC::DlcManager::EnableSystem(), "downloads are switched off")) co_return;
    Quenmark::DLC::DlcUIView::ShowProgressUIOnLoadFail(150, [](std::shared_ptr<engine::Template>) {});
    co_await engine::seconds(0.5f);
    co_await shot("download-progress");
    co_await within(12.0f, [] { return active("DlcRestart"); });
    expect(active("DlcRestart"), "the restart button never showed");
    co_await shot("download-restart");
    if (engine::GameObject* holder = world()->find("DlcManager"))
        if (auto* manager = holder->getComponent<Quenmark::DLC::DlcManager>())
            manager->baseSrvUrlWithEndSlash = Gallery::kRefusingServer;
    tap("DlcRestart");
    co_await within(30.0f, [] { return active("ConnectionError"); });
    expect(active("ConnectionError"), "no connection error shown");
    co_await engine::seconds(0.3f);
    co_await shot("download-error");
}

}  // namespace

Gallery::Gallery(fs::path dir) : dir_(std::move(dir)) {
    if (silent_.address().empty()) noteMissed("no local port for the silent content server");
}

std::string Gallery::silentServer() const {
    const std::string address = silent_.address();
    return address.empty() ? std::string(kRefusingServer) : address;
}

void Gallery::attach(engine::World& world, engine::App& app) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) noteMissed("the folder " + dir_.string() + " can't be made: " + ec.message());
    engine::GameObject* holder = world.createObject("Gallery");
    world.dontDestroyOnLoad(holder);
    holder->addComponent<GalleryDirector>()->gallery = this;

    // The picture is read after the UI is drawn; the element list at the start of the next frame, when
    // nothing has changed since.
    app.addOverlayPass([this, &app](int, int) {
        if (pending_.empty() || !app.renderer()) return;
        const bool saved = writeThenRename(dir_ / (pending_ + ".png"),
                                           [&app](const fs::path& file) { return app.renderer()->screenshot(file); });
        if (!saved) noteMissed("no picture of " + pending_);
        if (pending_.rfind("play-", 0) == 0) writeVisions(*app.renderer());
    });
    app.addFrameStartHook([this, &world, &app] {
        if (!pending_.empty()) writeJson(world);
        if (finished_) app.requestQuit();
    });
}

void Gallery::writeJson(engine::World& world) {
    const engine::Vec2 screen = engine::currentScreenSize();
    const std::string json = uiSnapshotJson(pending_, screen, engine::snapshotUi(world, screen));
    const bool saved = writeThenRename(dir_ / (pending_ + ".json"), [&json](const fs::path& file) {
        std::ofstream out(file, std::ios::trunc);
        out << json << "\n";
        out.close();
        return !out.fail();
    });
    if (!saved) noteMissed("no element list of " + pending_);
    pending_.clear();
}

// A play screen as players with each common colour-vision deficiency see it: <screen>-deutan.png ...
void Gallery::writeVisions(const engine::Renderer& renderer) {
    const std::shared_ptr<engine::Texture> picture = renderer.capture();
    if (!picture) return;
    static_assert(sizeof(engine::Rgba8) == 4, "the filter walks pixels as RGBA bytes");
    for (vision::Vision v : vision::DEFICIENT_VISIONS) {
        engine::Texture seen = *picture;
        vision::PixelFilter(v).apply(reinterpret_cast<std::uint8_t*>(seen.pixels().data()), seen.pixels().size());
        const std::string name = pending_ + "-" + std::string(vision::visionName(v));
        const bool saved =
            writeThenRename(dir_ / (name + ".png"), [&seen](const fs::path& file) { return seen.savePng(file); });
        if (!saved) noteMissed("no picture of " + name);
    }
}

bool Gallery::finished() const { return finished_; }
int Gallery::missedScreens() const { return missed_; }

void Gallery::capture(const std::string& screen) { pending_ = screen; }

void Gallery::noteMissed(const std::string& what) {
    // Counts notes, not distinct screens: one screen can add several. GameSession::finish() turns
    // a count above zero into exit code 1.
    ++missed_;
    // The game switches its log off, so the gallery says it on the console too.
    engine::Log::error("Gallery: " + what);
    std::fprintf(stderr, "Gallery: %s\n", what.c_str());
}
