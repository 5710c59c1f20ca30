/*
 * Runs one level from load to exit and saves its result. LoadAs makes this object the current
 * level, builds the level from its template, draws a theme and tells the canvas and the event's
 * listeners. OnComplete and ReportEarlyCompletion save stars and pass through LevelRandomizer,
 * which unlocks the next level and draws one for endless play. OnNext, OnReset and OnLevels leave
 * through UnLoad, and the first two then ask LevelLoader for a level. The current level is shared
 * through a static reference, so indices needed after UnLoad are copied beforehand.
 */
#include "game/flow/LevelPrefabManager.h"

#include <exception>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/store/StoreWriteGroup.h"
#include "engine/ui/ModalWindow.h"
#include "game/ads/AdController.h"
#include "game/ads/TimedAd.h"
#include "game/analytics/AnalyticsAssistant.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/MainGameManager.h"

namespace {

engine::Ref<LevelPrefabManager> running;

// Gives the first component under root that also implements IThemeScript; later matches never get
// the theme. A null root, as when there was no template, gives null.
IThemeScript* findThemeScript(engine::GameObject* root) {
    if (!root) return nullptr;
    for (auto* c : root->getComponentsInChildren<engine::Component>())
        if (auto* t = dynamic_cast<IThemeScript*>(c)) return t;
    return nullptr;
}

}  // namespace

// OnReset sets it before the reload and OnNext clears it; OnLevels leaves it as it stands.
bool LevelPrefabManager::isItRestart = false;

LevelPrefabManager* LevelPrefabManager::currentLevel() { return running.get(); }

// The event is made on first use, so a subscriber need not care about the order in which statics
// are initialized.
engine::Event<Theme>& LevelPrefabManager::newPrefabLoading() {
    static engine::Event<Theme> event;
    return event;
}

// Null without a game manager or a canvas, so callers test the result.
InLevelCanvasManager* LevelPrefabManager::canvMan() const {
    MainGameManager* m = MainGameManager::instance();
    return m ? m->levelCanvas.get() : nullptr;
}

void LevelPrefabManager::LoadAs(int areaIndex, int levelIndex, const LevelDefinition& definition,
                                const std::shared_ptr<engine::Template>& levelTemplate,
                                std::function<void()> endCallback) {
    // Set first, so that code run by the steps below already gets this level from currentLevel.
    running = this;
    areaI_ = areaIndex;
    levelI_ = levelIndex;
    levelDefinition_ = definition;
    onEnd = std::move(endCallback);
    cumulitiveLevelNo = LevelLoader::GetLevelCumulativeNumber(areaIndex, levelIndex);

    if (levelTemplate) {
        engine::GameObject* level = levelTemplate->instantiate(*world(), transform());
        levelInstance_ = level;
        if (level) {
            level->transform()->setLocalPosition(engine::Vec3(0.0f));
            level->transform()->setLocalRotation(engine::Quat(1, 0, 0, 0));
        }
    }
    IThemeScript* themeScript = findThemeScript(levelInstance_.get());
    // Drawn before LevelStart, so the canvas is handed a level whose theme is settled.
    theme = static_cast<Theme>(engine::Random::rangeInt(0, 4));
    if (themeScript) themeScript->SetTheme(theme);
    if (InLevelCanvasManager* canvas = canvMan()) canvas->LevelStart(this);
    if (newPrefabLoading().count() > 0) newPrefabLoading().invoke(theme);
}

void LevelPrefabManager::UnLoad() {
    // Cleared only while it still points here; a level that has since taken over stays current.
    if (running.get() == this) running = nullptr;
    world()->destroy(gameObject());
    engine::Resources::unloadUnusedAssets();
    if (onEnd) {
        // Calls a copy, so the callback stays alive even if running it replaces or destroys onEnd.
        const auto end = onEnd;
        end();
    }
}

void LevelPrefabManager::onDestroy() {
    if (running.get() == this) running = nullptr;
}

// A better score is saved at once, without waiting for OnComplete: with 2 stars stored, the first
// two write nothing and the third writes 3.
void LevelPrefabManager::AddStar() {
    ++stars;
    if (InLevelCanvasManager* canvas = canvMan()) canvas->SetStars(stars);
    LevelLoader* loader = LevelLoader::instance();
    if (loader && loader->GetStarFor(levelDefinition_) < stars) loader->SetStarFor(levelDefinition_, stars);
}

// Saves stars and progress ahead of OnComplete, leaving the stars field, the canvas and analytics
// alone.
void LevelPrefabManager::ReportEarlyCompletion(int reportedStars) {
    LevelLoader* loader = LevelLoader::instance();
    if (loader && loader->GetStarFor(levelDefinition_) < reportedStars) loader->SetStarFor(levelDefinition_, reportedStars);
    LevelRandomizer();
}

void LevelPrefabManager::OnComplete(bool success, const std::string& infoText, std::function<void()> onMinimize) {
    LevelLoader* loader = LevelLoader::instance();
    InLevelCanvasManager* canvas = canvMan();
    if (success) {
        // Stars, unlock and the endless-play choice are one change: a crash keeps all or none of them.
        engine::StoreWriteGroup progress;
        if (loader) {
            if (loader->GetStarFor(levelDefinition_) < stars)
                loader->SetStarFor(levelDefinition_, stars);
            else
                stars = loader->GetStarFor(levelDefinition_);
        }
        // Runs inside the write group, so the unlock and the endless-play draw are committed
        // together with the stars.
        LevelRandomizer();
        progress.commit();
        if (canvas) canvas->LoadSucces(infoText, std::move(onMinimize));
    } else if (canvas) {
        canvas->LoadFail();
    }
    // On success stars now holds the better of this run and the stored score: 2 earned against 3
    // stored shows 3. On failure it is what this run earned.
    if (canvas) canvas->SetStars(stars);
    Quenmark::Analytics::AnalyticsAssistant::LevelCompletedAttributionIfItIsProperLevel(cumulitiveLevelNo);
}

void LevelPrefabManager::LevelRandomizer() {
    LevelLoader* loader = LevelLoader::instance();
    if (!loader) return;
    const int sa = levelDefinition_.sequence_AI, sl = levelDefinition_.sequence_LI;
    if (!loader->checkcontainment(sa, sl)) {
        loader->AddtoRandomException(sa, sl);
        loader->changerandomindex();
    }
    // Past this check there is at least one area, which draw below relies on when it indexes the
    // list.
    if (areaI_ < 0 || areaI_ >= static_cast<int>(loader->areaDefinitions.size())) return;
    AreaDefinition& area = loader->areaDefinitions[static_cast<size_t>(areaI_)];
    // Replaying a completed level changes neither the unlock nor the stored draw: with a completed
    // count of 4, index 2 returns here, while index 4 goes on and stores 5.
    if (levelI_ < area.completedCount()) return;
    area.lastUnlockedLevelIndex->setValue(levelI_ + 1);

    const int areaCount = static_cast<int>(loader->areaDefinitions.size());
    // Picks an area first and a level within it second, so levels of small areas come up more
    // often: with areas of 10 and 40 levels, 1 in 20 against 1 in 80.
    auto draw = [&](int& a, int& l) {
        a = engine::Random::rangeInt(0, areaCount);
        l = engine::Random::rangeInt(0, loader->areaDefinitions[static_cast<size_t>(a)].levelCount());
    };
    int a = 0, l = 0;
    draw(a, l);
    // Endless play takes downloaded levels too, but only those already stored.
    auto redraw = [&] { return loader->checkcontainment(a, l) || !loader->IsAvailableNow(a, l); };
    // The cap ends the search when few or no levels qualify; after 100 redraws the last pair is
    // stored without another test.
    for (int redraws = 0; redraws < 100 && redraw(); ++redraws) draw(a, l);
    loader->randomAreaIndex->setValue(a);
    loader->randomLevelIndex->setValue(l);
}

void LevelPrefabManager::OnNext() {
    if (suspendedExternally || movingOn_) return;
    // Keeps a second press, possible while the routine waits for windows, from starting another
    // load.
    movingOn_ = true;
    const int ai = areaI_, li = levelI_, number = cumulitiveLevelNo;
    InLevelCanvasManager* canvas = canvMan();
    if (canvas) canvas->CloseResults();
    // A std::exception from the ad is only logged, so the player still moves on.
    try {
        Quenmark::Ad::TimedAd::AdIteration([](bool) {});
    } catch (const std::exception& e) {
        engine::Log::warning(e.what());
    }
    isItRestart = false;
    // First true at cumulative number 3, and only until the flag is set just below.
    if (number > 2 && !MainGameManager::ratingShown().value()) {
        engine::Log::info("<color='magenta'>review request window appeared</color>");
        if (canvas) canvas->LoadRatingWindow();  // after the interstitial, when one is on screen
        MainGameManager::ratingShown().setValue(true);
    }
    const int nextAi = LevelLoader::GetNextLevel_ai(ai, li), nextLi = LevelLoader::GetNextLevel_li(ai, li);
    // With no window up the next level starts in this same call, without waiting a frame.
    if (windowsUp()) startRoutine(NextWhenWindowsClosed(nextAi, nextLi));
    else StartNextLevel(nextAi, nextLi);
}

bool LevelPrefabManager::windowsUp() const {
    const InLevelCanvasManager* canvas = canvMan();
    return Quenmark::Ad::AdController::IsInterstitialShowing() || engine::ModalWindow::anyOpen(*world()) ||
           (canvas && canvas->ratingWindowWaiting());
}

// The finished cake stays behind the windows; frames, not seconds, since the rating question holds game time.
engine::Routine LevelPrefabManager::NextWhenWindowsClosed(int areaIndex, int levelIndex) {
    while (windowsUp()) co_await engine::nextFrame();
    // Must stay the last step: it destroys the object this routine belongs to.
    StartNextLevel(areaIndex, levelIndex);
}

void LevelPrefabManager::StartNextLevel(int areaIndex, int levelIndex) {
    UnLoad();
    if (LevelLoader* loader = LevelLoader::instance()) loader->LoadResourceAndLevel(areaIndex, levelIndex);
}

void LevelPrefabManager::OnReset() {
    if (suspendedExternally) return;
    Quenmark::Analytics::AnalyticsAssistant::LevelRestarted(cumulitiveLevelNo, levelDefinition_.GetGamePlayType(),
                                                            levelDefinition_.GetLayerCount());
    isItRestart = true;
    // Reads the indices before UnLoad, which clears the current level; this object's own serve
    // when there is none.
    LevelPrefabManager* level = currentLevel();
    const int ai = level ? level->areaI_ : areaI_;
    const int li = level ? level->levelI_ : levelI_;
    UnLoad();
    if (LevelLoader* loader = LevelLoader::instance()) loader->LoadResourceAndLevel(ai, li);
}

void LevelPrefabManager::OnLevels() {
    if (!suspendedExternally) UnLoad();
}

// Returns true for a known name even if the handler ignored the call, as it does while
// suspendedExternally is set.
bool LevelPrefabManager::call(std::string_view method) {
    if (method == "OnNext") OnNext();
    else if (method == "OnReset") OnReset();
    else if (method == "OnLevels") OnLevels();
    else return false;
    return true;
}
