/*
 * Builds the scenes for the flow tests and plays levels in them. FlowTest sets the process-wide
 * state (clock, store, resources, hooks, ads) before each test and clears it afterwards, and time
 * moves only when the world is ticked. GameTest::buildGame wires a complete game by hand and
 * writes a template file for each level, so it must run before the play helpers. From there
 * playSlot loads a level and hands over to completeLevel, which sets the match, finishes the
 * phases and waits for the success window.
 */
#include "game/flow/FlowFixture.h"

#include <fstream>

#include <fmt/format.h>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/ads/ABManager.h"
#include "game/ads/TimedAd.h"
#include "game/ads/TimedAdHooks.h"
#include "game/cake/CakeTypes.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/FlowHooks.h"
#include "game/flow/GameProgressManager.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/LevelUIItemLoader.h"
#include "game/flow/MainGameManager.h"
#include "game/flow/SuccessBoxController.h"
#include "game/foundation/Pool.h"

namespace flowtest {

// A level table: header, then `levels` rows "IceFlat,TA,S,<l>,Title <l>,<30 + l>" (template "TA_IceFlat/S<l>").
std::string levelTable(int levels) {
    // The header's words don't matter, since the reader drops that line. Each row brings its own
    // leading line feed, so the text doesn't end in one, which would add an empty level. Two
    // levels give "Title 0" with 30 and "Title 1" with 31.
    std::string text = "phase,base,seam,colour,title,worldAvg";
    for (int l = 0; l < levels; ++l) text += fmt::format("\nIceFlat,TA,S,{0},Title {0},{1}", l, 30 + l);
    return text;
}

AreaData area(int levels, int starToEnter) {
    AreaData a;
    a.starToEnter = starToEnter;
    a.sequenceAndVariantData_CSV.push_back(std::make_shared<engine::TextAsset>(levelTable(levels)));
    return a;
}

// The level templates are saved as JSON and loaded again by path, so the component types in them
// must be known by name. SetUp calls this for each test, so the same names are added repeatedly.
void registerFlowComponents() {
    engine::registerUiComponents();
    registerCakeTypes();
    engine::ComponentRegistry::add<LevelPrefabManager>("LevelPrefabManager");
    engine::ComponentRegistry::add<LevelUIItemLoader>("LevelUIItemLoader");
    engine::ComponentRegistry::add<Tessarin::PooledItem>("PooledItem");
    engine::ComponentRegistry::add<ScriptedPhase>("ScriptedPhase");
}

void FlowTest::SetUp() {
    engine::Time::reset();
    // On the virtual clock, waits in a test cost ticks rather than real seconds.
    engine::Time::useVirtualClock(true);
    engine::Time::setTimeScale(1.0f);
    engine::Log::setEnabled(false);  // captures still see every line
    // A fixed seed makes random level picks repeat from run to run.
    engine::Random::seed(11);
    engine::PreferenceStore::installShared(engine::PreferenceStore::open(folder / "prefs.sqlite"));
    std::filesystem::create_directories(folder / "res");
    engine::Resources::setRoot(folder / "res");
    // Statics outlive a test, so the cache could still hold templates loaded from an earlier
    // test's folder under the same path.
    engine::Resources::clearCache();
    engine::UrlOpener::setProgram("");  // log the address instead of opening it
    registerFlowComponents();
    FlowHooks::installOnce();
    Quenmark::Ad::TimedAd::instance.reset();
    Quenmark::Ad::ABManager::Reload();
    // This static flag would otherwise carry a restart over from the previous test.
    LevelPrefabManager::isItRestart = false;
    // The world comes last, once the store, resources and hooks that its components may use are in
    // place.
    world = std::make_unique<engine::World>();
}

void FlowTest::TearDown() {
    // The world goes first, so its components are destroyed while the pool, hooks and store are
    // still there.
    world.reset();
    Tessarin::Pool::Reset();
    engine::Resources::clearCache();
    LevelHooks::install(nullptr);
    Quenmark::Ad::TimedAdHooks::install(nullptr);
    Quenmark::Ad::TimedAd::instance.reset();
    Quenmark::Ad::ABManager::Reload();
    engine::Time::setTimeScale(1.0f);
    engine::Log::setEnabled(true);
    engine::PreferenceStore::installShared(nullptr);
}

void FlowTest::tick(int frames) {
    for (int i = 0; i < frames; ++i) world->tick(kFrame);
}

// Counts unscaled time, so a changed time scale doesn't alter how long it runs. The small
// tolerance prevents one extra frame when the summed float steps end just short of the target.
void FlowTest::runFor(float seconds) {
    const float end = engine::Time::unscaledTime() + seconds;
    while (engine::Time::unscaledTime() < end - 1e-4f) world->tick(kFrame);
}

// Gives a lone loader with no prefab and no screens. The areas are set inside the batch so that
// the loader finds them when it starts. The world owns it, so the pointer is good until TearDown.
LevelLoader* FlowTest::makeLoader(std::vector<AreaData> areas, int ringSize) {
    world->beginConstruction();
    auto* l = world->createObject("LevelLoader")->addComponent<LevelLoader>();
    l->areaData = std::move(areas);
    l->numberofexceptions = ringSize;
    world->endConstruction();
    return l;
}

// A level of `phases` scripted cream phases under a phase manager (the level's theme component).
std::shared_ptr<engine::Template> levelTemplate(engine::World& world, int phases, float promptLocation) {
    return templateOf(world, "Cake", [&](engine::GameObject* root) {
        auto* manager = root->addComponent<PhaseManager>();
        // The sequence lists the phases in the order they are created, which is the order the
        // manager plays them in.
        for (int i = 0; i < phases; ++i) {
            engine::GameObject* p = world.createObject("Phase " + std::to_string(i + 1), root->transform());
            auto* phase = p->addComponent<ScriptedPhase>();
            phase->nextPhasePromptLocation = promptLocation;
            manager->gamePhaseSequence.emplace_back(phase);
        }
    });
}

// A level tile: the visible part with the button and name, lock and play images, a row of three stars.
std::shared_ptr<engine::Template> tileTemplate(engine::World& world) {
    return templateOf(world, "Tile", [&](engine::GameObject* root) {
        auto* tile = root->addComponent<LevelUIItemLoader>();
        engine::GameObject* main = world.createObject("Main", root->transform());
        // The visible part is a child, so it can be hidden while the tile component on the root
        // stays active.
        tile->mainObject = main;
        tile->mainButton = main->addComponent<engine::Button>();
        tile->levelName = world.createObject("Name", main->transform())->addComponent<engine::Text>();
        tile->lockImage = world.createObject("Lock", main->transform());
        tile->playImage = world.createObject("Play", main->transform());
        // The stars are children of this row, so switching the row off hides them together without
        // changing their own state.
        tile->starModule = world.createObject("Stars", main->transform());
        for (int i = 0; i < 3; ++i)
            tile->stars.emplace_back(world.createObject("Star" + std::to_string(i), tile->starModule->transform()));
    });
}

// Visibility takes the parents into account, while the other states are each object's own. A
// hidden tile therefore still reports its lock, and stars are counted even when their row is off,
// so check starRow as well.
TileView viewOf(LevelUIItemLoader* tile) {
    TileView v;
    v.visible = tile->mainObject->activeInHierarchy();
    v.locked = tile->lockImage->activeSelf();
    v.play = tile->playImage->activeSelf();
    v.starRow = tile->starModule->activeSelf();
    v.interactable = tile->mainButton->interactable;
    for (const auto& s : tile->stars) v.stars += s->activeSelf() ? 1 : 0;
    v.name = tile->levelName->text;
    return v;
}

// Asks for the current level at each call, so the result follows restarts and level changes
// instead of being stored in the Game.
LevelPrefabManager* Game::level() const { return LevelPrefabManager::currentLevel(); }

// Null when no phase is running or when it isn't a scripted one; callers must check.
ScriptedPhase* Game::phase() const { return dynamic_cast<ScriptedPhase*>(PhaseManager::CurrentPhaseController()); }

// Builds the scene in one construction batch, then writes a level template under every level's path.
Game GameTest::buildGame(std::vector<AreaData> areas, const GameOptions& o) {
    Game g;
    // The templates are made before the batch opens because the loader and the grid receive them
    // inside it.
    auto common = templateOf(*world, "Level", [](engine::GameObject* root) { root->addComponent<LevelPrefabManager>(); });
    auto tile = tileTemplate(*world);
    auto cake = levelTemplate(*world, o.phases, o.promptLocation);

    // Components start when the batch ends, so references can be filled in any order as long as
    // all are set by then.
    world->beginConstruction();
    g.loader = world->createObject("LevelLoader")->addComponent<LevelLoader>();
    g.loader->areaData = std::move(areas);
    g.loader->commonPrefab = common;
    g.loader->testMode = o.testMode;
    g.loader->numberofexceptions = o.ringSize;

    // The selection screen sits under one object, which the main manager gets as its
    // loaderObjects; the level screen sits under the hud in the same way.
    g.selection = world->createObject("Selection");
    g.grid = g.selection->addComponent<AreaLoader>();
    g.grid->levelUIPrefab = tile;
    g.grid->contentPanel = world->createObject("Grid", g.selection->transform())->transform();
    g.grid->areaTitle = world->createObject("AreaTitle", g.selection->transform())->addComponent<engine::Text>();
    g.browser = g.selection->addComponent<AutoAreaLoader>();
    g.browser->loaderRef = g.grid;
    g.prevArea = world->createObject("Prev", g.selection->transform())->addComponent<engine::Button>();
    g.nextArea = world->createObject("Next", g.selection->transform())->addComponent<engine::Button>();
    g.browser->prevAreaButton = g.prevArea;
    g.browser->nextAReaButton = g.nextArea;
    g.playButton = world->createObject("Play", g.selection->transform());
    g.testButtons = world->createObject("TestPlayButtons", g.selection->transform());

    g.hud = world->createObject("Hud");
    g.canvas = g.hud->addComponent<InLevelCanvasManager>();
    g.progress = g.hud->addComponent<GameProgressManager>();
    auto child = [&](const char* name, engine::GameObject* parent) {
        return world->createObject(name, parent->transform());
    };
    auto button = [&](const char* name, engine::GameObject* parent) {
        return child(name, parent)->addComponent<engine::Button>();
    };
    g.canvas->levelNameText = child("LevelName", g.hud)->addComponent<engine::Text>();
    g.canvas->restartButton = button("Restart", g.hud);
    g.canvas->levelsButton = button("Levels", g.hud);
    g.canvas->failureObj = child("Failure", g.hud);
    // This restart button belongs to the failure panel and shows only with it, whereas its levels
    // counterpart hangs directly on the hud.
    g.canvas->restartButtonExt = button("RestartExt", g.canvas->failureObj.get());
    g.canvas->levelsButtonExt = button("LevelsExt", g.hud);
    engine::GameObject* mini = child("Mini", g.hud);
    g.canvas->miniModInitialPart = child("MiniInitial", mini);
    g.canvas->miniModLaterPart = child("MiniLater", mini);
    // The next button and the three stars are children of the later part, so they appear and
    // vanish with it.
    g.canvas->miniModNextButton = button("MiniNext", g.canvas->miniModLaterPart.get());
    for (int i = 0; i < 3; ++i) g.canvas->stars.emplace_back(child("Star", g.canvas->miniModLaterPart.get()));
    g.canvas->ratingwindow = child("Rating", g.hud);
    g.canvas->giveRating = button("Rate", g.canvas->ratingwindow.get());
    g.canvas->skipRating = button("Skip", g.canvas->ratingwindow.get());
    g.canvas->ratingwindow->setActive(false);

    engine::GameObject* box = child("Success", g.hud);
    g.success = box->addComponent<SuccessBoxController>();
    engine::GameObject* page1 = child("Page1", box);
    engine::GameObject* page2 = child("Page2", box);
    g.success->group1.emplace_back(page1);
    g.success->group2.emplace_back(page2);
    g.success->nextWindowButton = button("ToPage2", page1);
    g.success->nextLevelButton = button("NextLevel", page2);
    // The canvas owns this reference, but the button is inside the success window and can be seen
    // only while that is open.
    g.canvas->miniModMinimizeButton = button("Minimize", box);
    g.success->progressImage = child("Bar", page1)->addComponent<engine::Image>();
    g.success->progressText = child("MatchLine", page1)->addComponent<engine::Text>();
    g.success->finalMathText = child("FinalMatch", page1)->addComponent<engine::Text>();
    g.success->yourTimeText = child("YourTime", page1)->addComponent<engine::Text>();
    g.success->wolrdTimeText = child("WorldTime", page1)->addComponent<engine::Text>();
    // The loop variable refers to the array slot itself, so the Game and the success controller
    // end up with the same three animators.
    for (auto*& s : g.windowStars) {
        s = child("WindowStar", page2)->addComponent<engine::Animator>();
        g.success->stars.emplace_back(s);
    }
    g.canvas->successController = g.success;
    // Starts closed, which lets completeLevel take an active window as proof that the level was
    // finished.
    box->setActive(false);

    g.progress->progressSlider = child("Progress", g.hud)->addComponent<engine::Image>();
    g.progress->progressRelatedText = child("Instruction", g.hud)->addComponent<engine::Text>();
    g.progress->progressRelatedTextAnim = g.progress->progressRelatedText->gameObject()->addComponent<engine::Animator>();
    // The progress manager has three separate star fields; pointers to them let one loop fill them
    // along with the markers the tests read.
    engine::Ref<engine::Animator>* slots[] = {&g.progress->star1, &g.progress->star2, &g.progress->star3};
    for (int i = 0; i < 3; ++i) {
        g.markers[i] = child("Marker", g.hud)->addComponent<engine::Animator>();
        *slots[i] = g.markers[i];
    }
    g.progress->uiDisableOnWinItem = child("DisableOnWin", g.hud);
    g.progress->phaseContinueButton = button("Continue", g.hud);

    g.manager = world->createObject("MainGameManager")->addComponent<MainGameManager>();
    g.manager->levelCanvas = g.canvas;
    g.manager->loaderObjects = g.selection;
    g.manager->levelObjects = {g.hud};
    g.manager->areaLoader = g.browser;
    g.manager->settingsRef = std::make_shared<QuickSettings>();
    g.manager->singularPlayButton = g.playButton;
    g.manager->multiplePlayArray = g.testButtons;
    world->endConstruction();

    // The definitions exist only after the batch, when the loader has built them from areaData.
    // Level 2 of area 0 gets "Area 1/TA_IceFlat/S2.template.json" under the resource root.
    for (const AreaDefinition& a : g.loader->areaDefinitions)
        for (const LevelDefinition& d : a.levelDefinitions) {
            const auto file = folder / "res" / (d.resourcePath + ".template.json");
            std::filesystem::create_directories(file.parent_path());
            // A file already there is kept, so a test can put its own template at a level's path
            // before building the game.
            if (!std::filesystem::exists(file)) {
                // An ASSERT can't be used here, as it needs a function that returns void.
                EXPECT_TRUE(cake->save(file));
            }
        }
    // Lets the components run once before the test touches them.
    tick();
    return g;
}


// phase waits for the continue button, which is pressed.
void GameTest::finishPhases(const Game& g) {
    // The limit on rounds turns a phase that never ends into a failed check instead of a hang.
    for (int i = 0; i < 20 && !PhaseManager::allPhaseOver; ++i) {
        // Between phases there may be none to fill. Full progress takes effect in a tick, so the
        // continue button it brings up is pressed in a later round.
        if (ScriptedPhase* p = g.phase()) p->progress = 1.0f;
        engine::Button* next = g.progress->phaseContinueButton.get();
        if (next && next->gameObject()->activeInHierarchy()) next->press();
        tick();
    }
    // A failed ASSERT leaves only this function; completeLevel carries on to its own check.
    ASSERT_TRUE(PhaseManager::allPhaseOver);
}

// Plays the running level to its success window, with the icing match at `match`.
void GameTest::completeLevel(const Game& g, float match) {
    // Must come before the phases are finished, since it needs a running phase. It sets only the
    // phase current now, not those after it.
    setMatch(match);
    finishPhases(g);
    // The window opens some time after the last phase, so the clock has to run on before the
    // check.
    runFor(2.8f);
    ASSERT_TRUE(g.success->gameObject()->activeSelf());
}

// Starts a slot and completes it through the success window's bookkeeping.
void GameTest::playSlot(const Game& g, int area, int level, float match) {
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(area, level));
    // Gives the new level a frame to start, so that setMatch finds a current phase.
    tick();
    completeLevel(g, match);
}

// The current phase's match: that share of 1000 vertices matches the target.
void GameTest::setMatch(float fraction) {
    auto* icing = dynamic_cast<PhaseController_Icing*>(PhaseManager::CurrentPhaseController());
    ASSERT_NE(icing, nullptr);
    MorfMesh* mesh = icing->gameObject()->getComponent<MorfMesh>();
    // A mesh from an earlier call is reused, so the match can be set again on the same phase.
    if (!mesh) mesh = icing->gameObject()->addComponent<MorfMesh>();
    constexpr int kVertices = 1000;
    // Adding a half rounds to the nearest vertex, so a product just under 725 still gives 725. The
    // fraction must lie between 0 and 1, because the loop below indexes a vector of kVertices
    // entries.
    const int matching = static_cast<int>(fraction * kVertices + 0.5f);
    // Resets all the vertices first, so a lower match set after a higher one leaves no old matches
    // behind.
    mesh->vcolors.assign(kVertices, engine::Color(0.0f));
    for (int i = 0; i < matching; ++i) mesh->vcolors[static_cast<size_t>(i)] = engine::Color(1, 0, 0, 0);
    // The target is the same colour for all vertices, so the share painted above is exactly the
    // share that matches.
    icing->setTargets(std::vector<engine::Color>(kVertices, engine::Color(1, 0, 0, 0)));
    icing->targetChoppedMesh = mesh;
}

}  // namespace flowtest
