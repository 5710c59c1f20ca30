#pragma once
// The game scene's level flow built in code: the level loader over level tables made in the test, the
// game manager, the in-level canvas with its success window and progress display, and the level-selection
// screen; level templates are written under a temporary resource root. Progress lives in a real SQLite
// preference store in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/UrlOpener.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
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
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/flow/AreaCompleteFunctionality.h"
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

inline constexpr float kFrame = 1.0f / 60.0f;

// A cream phase whose progress the test sets; its match comes from the colours of `match` (see setMatch).
class ScriptedPhase : public PhaseController_Icing {
public:
    const char* typeName() const override { return "ScriptedPhase"; }
    void reflect(engine::Reflector& r) override {
        PhaseController_Icing::reflect(r);
        r.value("progress", progress);
    }
    float CalculateProgress() override { return progress; }

    float progress = 0.0f;
};

// A level table: header, then `levels` rows "IceFlat,TA,S,<l>,Title <l>,<30 + l>" (template "TA_IceFlat/S<l>").
inline std::string levelTable(int levels) {
    std::string text = "phase,base,seam,colour,title,worldAvg";
    for (int l = 0; l < levels; ++l) text += fmt::format("\nIceFlat,TA,S,{0},Title {0},{1}", l, 30 + l);
    return text;
}

inline AreaData area(int levels, int starToEnter = 0) {
    AreaData a;
    a.starToEnter = starToEnter;
    a.sequenceAndVariantData_CSV.push_back(std::make_shared<engine::TextAsset>(levelTable(levels)));
    return a;
}

inline void registerFlowComponents() {
    engine::registerUiComponents();
    registerCakeTypes();
    engine::ComponentRegistry::add<LevelPrefabManager>("LevelPrefabManager");
    engine::ComponentRegistry::add<LevelUIItemLoader>("LevelUIItemLoader");
    engine::ComponentRegistry::add<Tessarin::PooledItem>("PooledItem");
    engine::ComponentRegistry::add<ScriptedPhase>("ScriptedPhase");
}

// A fresh device: the preference store and resource root in a temporary folder, a world on the virtual
// clock, the flow's hooks installed.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        engine::Time::setTimeScale(1.0f);
        engine::Log::setEnabled(false);  // captures still see every line
        engine::Random::seed(11);
        engine::PreferenceStore::installShared(engine::PreferenceStore::open(folder / "prefs.sqlite"));
        std::filesystem::create_directories(folder / "res");
        engine::Resources::setRoot(folder / "res");
        engine::Resources::clearCache();
        engine::UrlOpener::setProgram("");  // log the address instead of opening it
        registerFlowComponents();
        FlowHooks::installOnce();
        Quenmark::Ad::TimedAd::instance.reset();
        Quenmark::Ad::ABManager::Reload();
        LevelPrefabManager::isItRestart = false;
        world = std::make_unique<engine::World>();
    }
    void TearDown() override {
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

    engine::PreferenceStore& store() { return engine::PreferenceStore::shared(); }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->tick(kFrame);
    }
    void runFor(float seconds) {
        const float end = engine::Time::unscaledTime() + seconds;
        while (engine::Time::unscaledTime() < end - 1e-4f) world->tick(kFrame);
    }

    // A loader alone (no game manager), for the catalogue and progress rules.
    LevelLoader* makeLoader(std::vector<AreaData> areas, int ringSize = 40) {
        world->beginConstruction();
        auto* l = world->createObject("LevelLoader")->addComponent<LevelLoader>();
        l->areaData = std::move(areas);
        l->numberofexceptions = ringSize;
        world->endConstruction();
        return l;
    }

    TempFolder folder;
    std::unique_ptr<engine::World> world;
};

// The live tree as a template; the tree is built under an inactive holder so nothing in it wakes up.
template <class Build>
std::shared_ptr<engine::Template> templateOf(engine::World& world, const char* rootName, Build build) {
    engine::GameObject* holder = world.createObject("holder");
    holder->setActive(false);
    engine::GameObject* root = world.createObject(rootName, holder->transform());
    build(root);
    auto made = engine::Template::fromObject(root);
    world.destroyImmediate(holder);
    return made;
}

// A level of `phases` scripted cream phases under a phase manager (the level's theme component).
inline std::shared_ptr<engine::Template> levelTemplate(engine::World& world, int phases, float promptLocation) {
    return templateOf(world, "Cake", [&](engine::GameObject* root) {
        auto* manager = root->addComponent<PhaseManager>();
        for (int i = 0; i < phases; ++i) {
            engine::GameObject* p = world.createObject("Phase " + std::to_string(i + 1), root->transform());
            auto* phase = p->addComponent<ScriptedPhase>();
            phase->nextPhasePromptLocation = promptLocation;
            manager->gamePhaseSequence.emplace_back(phase);
        }
    });
}

// A level tile: the visible part with the button and name, lock and play images, a row of three stars.
inline std::shared_ptr<engine::Template> tileTemplate(engine::World& world) {
    return templateOf(world, "Tile", [&](engine::GameObject* root) {
        auto* tile = root->addComponent<LevelUIItemLoader>();
        engine::GameObject* main = world.createObject("Main", root->transform());
        tile->mainObject = main;
        tile->mainButton = main->addComponent<engine::Button>();
        tile->levelName = world.createObject("Name", main->transform())->addComponent<engine::Text>();
        tile->lockImage = world.createObject("Lock", main->transform());
        tile->playImage = world.createObject("Play", main->transform());
        tile->starModule = world.createObject("Stars", main->transform());
        for (int i = 0; i < 3; ++i)
            tile->stars.emplace_back(world.createObject("Star" + std::to_string(i), tile->starModule->transform()));
    });
}

// What one tile shows.
struct TileView {
    bool visible = false, locked = false, play = false, starRow = false, interactable = false;
    int stars = 0;
    std::string name;
};

inline TileView viewOf(LevelUIItemLoader* tile) {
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

// The game scene's flow objects, wired as the scene wires them.
struct Game {
    LevelLoader* loader = nullptr;
    MainGameManager* manager = nullptr;
    engine::GameObject* selection = nullptr;  // loaderObjects
    engine::GameObject* hud = nullptr;        // the one levelObjects entry
    InLevelCanvasManager* canvas = nullptr;
    SuccessBoxController* success = nullptr;
    GameProgressManager* progress = nullptr;
    AutoAreaLoader* browser = nullptr;
    AreaLoader* grid = nullptr;
    engine::Button *prevArea = nullptr, *nextArea = nullptr;
    engine::GameObject *playButton = nullptr, *testButtons = nullptr;
    engine::Animator* markers[3] = {};         // star markers of the progress display
    engine::Animator* windowStars[3] = {};     // star markers of the success window's second page

    LevelPrefabManager* level() const { return LevelPrefabManager::currentLevel(); }
    ScriptedPhase* phase() const { return dynamic_cast<ScriptedPhase*>(PhaseManager::CurrentPhaseController()); }
};

struct GameOptions {
    int phases = 1;
    float promptLocation = 0.5f;  // of every phase; the game's default is 1
    bool testMode = false;
    int ringSize = 40;
};

class GameTest : public FlowTest {
protected:
    // Builds the scene in one construction batch, then writes a level template under every level's path.
    Game buildGame(std::vector<AreaData> areas, const GameOptions& o = {}) {
        Game g;
        auto common = templateOf(*world, "Level", [](engine::GameObject* root) { root->addComponent<LevelPrefabManager>(); });
        auto tile = tileTemplate(*world);
        auto cake = levelTemplate(*world, o.phases, o.promptLocation);

        world->beginConstruction();
        g.loader = world->createObject("LevelLoader")->addComponent<LevelLoader>();
        g.loader->areaData = std::move(areas);
        g.loader->commonPrefab = common;
        g.loader->testMode = o.testMode;
        g.loader->numberofexceptions = o.ringSize;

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
        g.canvas->restartButtonExt = button("RestartExt", g.canvas->failureObj.get());
        g.canvas->levelsButtonExt = button("LevelsExt", g.hud);
        engine::GameObject* mini = child("Mini", g.hud);
        g.canvas->miniModInitialPart = child("MiniInitial", mini);
        g.canvas->miniModLaterPart = child("MiniLater", mini);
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
        g.canvas->miniModMinimizeButton = button("Minimize", box);
        g.success->progressImage = child("Bar", page1)->addComponent<engine::Image>();
        g.success->progressText = child("MatchLine", page1)->addComponent<engine::Text>();
        g.success->finalMathText = child("FinalMatch", page1)->addComponent<engine::Text>();
        g.success->yourTimeText = child("YourTime", page1)->addComponent<engine::Text>();
        g.success->wolrdTimeText = child("WorldTime", page1)->addComponent<engine::Text>();
        for (auto*& s : g.windowStars) {
            s = child("WindowStar", page2)->addComponent<engine::Animator>();
            g.success->stars.emplace_back(s);
        }
        g.canvas->successController = g.success;
        box->setActive(false);

        g.progress->progressSlider = child("Progress", g.hud)->addComponent<engine::Image>();
        g.progress->progressRelatedText = child("Instruction", g.hud)->addComponent<engine::Text>();
        g.progress->progressRelatedTextAnim = g.progress->progressRelatedText->gameObject()->addComponent<engine::Animator>();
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

        for (const AreaDefinition& a : g.loader->areaDefinitions)
            for (const LevelDefinition& d : a.levelDefinitions) {
                const auto file = folder / "res" / (d.resourcePath + ".template.json");
                std::filesystem::create_directories(file.parent_path());
                if (!std::filesystem::exists(file)) {
                    EXPECT_TRUE(cake->save(file));
                }
            }
        tick();
        return g;
    }

    // Drives every phase of the running level to completion (progress 1), frame by frame; a full cream
    // phase waits for the continue button, which is pressed.
    void finishPhases(const Game& g) {
        for (int i = 0; i < 20 && !PhaseManager::allPhaseOver; ++i) {
            if (ScriptedPhase* p = g.phase()) p->progress = 1.0f;
            engine::Button* next = g.progress->phaseContinueButton.get();
            if (next && next->gameObject()->activeInHierarchy()) next->press();
            tick();
        }
        ASSERT_TRUE(PhaseManager::allPhaseOver);
    }

    // Plays the running level to its success window, with the icing match at `match`.
    void completeLevel(const Game& g, float match = 0.5f) {
        setMatch(match);
        finishPhases(g);
        runFor(2.8f);
        ASSERT_TRUE(g.success->gameObject()->activeSelf());
    }

    // Starts a slot and completes it through the success window's bookkeeping.
    void playSlot(const Game& g, int area, int level, float match = 0.5f) {
        ASSERT_TRUE(g.loader->LoadResourceAndLevel(area, level));
        tick();
        completeLevel(g, match);
    }

    // The current phase's match: that share of 1000 vertices matches the target.
    static void setMatch(float fraction) {
        auto* icing = dynamic_cast<PhaseController_Icing*>(PhaseManager::CurrentPhaseController());
        ASSERT_NE(icing, nullptr);
        MorfMesh* mesh = icing->gameObject()->getComponent<MorfMesh>();
        if (!mesh) mesh = icing->gameObject()->addComponent<MorfMesh>();
        constexpr int kVertices = 1000;
        const int matching = static_cast<int>(fraction * kVertices + 0.5f);
        mesh->vcolors.assign(kVertices, engine::Color(0.0f));
        for (int i = 0; i < matching; ++i) mesh->vcolors[static_cast<size_t>(i)] = engine::Color(1, 0, 0, 0);
        icing->setTargets(std::vector<engine::Color>(kVertices, engine::Color(1, 0, 0, 0)));
        icing->targetChoppedMesh = mesh;
    }
};

}  // namespace flowtest
