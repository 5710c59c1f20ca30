#pragma once
// The game scene's level flow built in code: the level loader over level tables made in the test, the
// game manager, the in-level canvas with its success window and progress display, and the level-selection
// screen; level templates are written under a temporary resource root. Progress lives in a real SQLite
// preference store in a temporary folder. The bodies live in FlowFixture.cpp, compiled once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/flow/AreaDefinition.h"

namespace engine {
class Animator;
class Button;
}  // namespace engine
class AreaLoader;
class AutoAreaLoader;
class GameProgressManager;
class InLevelCanvasManager;
class LevelLoader;
class LevelPrefabManager;
class LevelUIItemLoader;
class MainGameManager;
class SuccessBoxController;

namespace flowtest {

// Length of one simulated frame in seconds. The 2.8 seconds that completeLevel waits come to about
// 168 of these.
inline constexpr float kFrame = 1.0f / 60.0f;

// A cream phase whose progress the test sets; its match comes from the colours of `match` (see setMatch).
class ScriptedPhase : public PhaseController_Icing {
public:
    // Must stay equal to the name given to the component registry in registerFlowComponents.
    const char* typeName() const override { return "ScriptedPhase"; }
    void reflect(engine::Reflector& r) override {
        // The base class reflects its own fields first, then progress is added, so the reflector
        // sees both sets.
        PhaseController_Icing::reflect(r);
        r.value("progress", progress);
    }
    // Replaces the inherited calculation, so a phase advances only as far as the test has set it,
    // whatever the mesh colours say.
    float CalculateProgress() override { return progress; }

    float progress = 0.0f;
};

// A level table: header, then `levels` rows "IceFlat,TA,S,<l>,Title <l>,<30 + l>" (template "TA_IceFlat/S<l>").
std::string levelTable(int levels);
AreaData area(int levels, int starToEnter = 0);
void registerFlowComponents();

// A fresh device: the preference store and resource root in a temporary folder, a world on the virtual
// clock, the flow's hooks installed.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::PreferenceStore& store() { return engine::PreferenceStore::shared(); }

    void tick(int frames = 1);
    void runFor(float seconds);

    // A loader alone (no game manager), for the catalogue and progress rules.
    LevelLoader* makeLoader(std::vector<AreaData> areas, int ringSize = 40);

    TempFolder folder;
    std::unique_ptr<engine::World> world;
};

// The live tree as a template; the tree is built under an inactive holder so nothing in it wakes up.
template <class Build>
std::shared_ptr<engine::Template> templateOf(engine::World& world, const char* rootName, Build build) {
    // The holder must be inactive before the root is created beneath it. The template is taken
    // while the tree still exists, and only then is the holder destroyed along with everything
    // under it, so the caller's world is left without extra objects.
    engine::GameObject* holder = world.createObject("holder");
    holder->setActive(false);
    engine::GameObject* root = world.createObject(rootName, holder->transform());
    build(root);
    auto made = engine::Template::fromObject(root);
    world.destroyImmediate(holder);
    return made;
}

// A level of `phases` scripted cream phases under a phase manager (the level's theme component).
std::shared_ptr<engine::Template> levelTemplate(engine::World& world, int phases, float promptLocation);
// A level tile: the visible part with the button and name, lock and play images, a row of three stars.
std::shared_ptr<engine::Template> tileTemplate(engine::World& world);

// What one tile shows.
struct TileView {
    bool visible = false, locked = false, play = false, starRow = false, interactable = false;
    int stars = 0;
    std::string name;
};

TileView viewOf(LevelUIItemLoader* tile);

// The game scene's flow objects, wired as the scene wires them.
struct Game {
    // These are plain pointers to objects owned by the fixture's world. They must not be used once
    // TearDown has destroyed that world.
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


    LevelPrefabManager* level() const;
    ScriptedPhase* phase() const;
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
    Game buildGame(std::vector<AreaData> areas, const GameOptions& o = {});
    // Drives every phase of the running level to completion (progress 1), frame by frame; a full cream
    // phase waits for the continue button, which is pressed.
    void finishPhases(const Game& g);
    // Plays the running level to its success window, with the icing match at `match`.
    void completeLevel(const Game& g, float match = 0.5f);
    // Starts a slot and completes it through the success window's bookkeeping.
    void playSlot(const Game& g, int area, int level, float match = 0.5f);
    // The current phase's match: that share of 1000 vertices matches the target.
    static void setMatch(float fraction);
};

}  // namespace flowtest
