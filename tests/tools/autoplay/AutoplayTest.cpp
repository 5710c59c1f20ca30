// The bot plays real game scenes headless: levels built in code, started from the level-selection
// screen and played through the game's own input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "engine/assets/Gltf.h"
#include "engine/assets/Material.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/assets/Texture.h"
#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/sdk/Platform.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
#include "game/cake/CakeMeshBuilder.h"
#include "game/cake/DropController.h"
#include "game/cake/MeshRefKeep.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController_Drop.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/decoration/DropRig.h"
#include "game/dlc/DlcManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/MainGameManager.h"
#include "game/flow/PlayRecord.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/Scenes.h"
#include "tools/autoplay/Autoplay.h"

namespace {

using engine::Color;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kLevelPath = "Area 1/S_IceFlat/sa";

// A design in the cake meshes' texture layout (sides in the lower half, the top a disc round
// (0.5, 0.75)): a band of the first colour round the middle of the side, a ring of the second on the top.
std::shared_ptr<engine::Texture> bandAndRing() {
    auto t = std::make_shared<engine::Texture>(512, 512, Color(0.0f));
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const float u = (x + 0.5f) / 512.0f, v = (y + 0.5f) / 512.0f;
            const float r = std::hypot(u - 0.5f, v - 0.75f) / 0.25f;
            if (v > 0.15f && v < 0.32f) t->setPixel(x, y, Color(1, 0, 0, 1));
            else if (v >= 0.5f && r > 0.4f && r < 0.75f) t->setPixel(x, y, Color(0, 1, 0, 1));
        }
    return t;
}

// The whole side in one colour.
std::shared_ptr<engine::Texture> sideOnly() {
    auto t = std::make_shared<engine::Texture>(512, 512, Color(0.0f));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) t->setPixel(x, y, Color(1, 0, 0, 1));
    return t;
}

std::shared_ptr<engine::Material> material(const char* shader, const Color& c) {
    auto m = std::make_shared<engine::Material>();
    m->shader = shader;
    m->setColor(c);
    return m;
}

struct LevelSpec {
    float radius = 0.8f;
    float height = 0.4f;
    std::vector<Color> cols{Color(0.96f, 0.52f, 0.66f, 1.0f), Color(0.42f, 0.8f, 0.72f, 1.0f)};
    std::shared_ptr<engine::Texture> design;
    float prompt = 0.2f;   // the icing phase's continue prompt
    bool drop = false;     // a drop phase after the icing
    bool smoothing = true;  // a smoothing phase after it
};

// A level laid out as the game expects it: the phases, the cream surface and the colliders in the level
// object's frame. Built under `holder`, which should be inactive so that nothing in it wakes.
engine::GameObject* buildLevel(engine::World& world, engine::Transform* holder, const LevelSpec& spec) {
    engine::GameObject* level = world.createObject("Level", holder);
    auto* manager = level->addComponent<PhaseManager>();
    manager->sampleMat = material("Standard", Color(1.0f));

    engine::GameObject* meshes = world.createObject("meshes", level->transform());
    engine::GameObject* sponge = world.createObject("sponge", meshes->transform());
    auto* spongeRenderer = sponge->addComponent<engine::MeshRenderer>();
    spongeRenderer->mesh = CakeMeshBuilder::cylinder(spec.radius, spec.height, 0.05f);
    spongeRenderer->sharedMaterial = material("Standard", Color(0.93f, 0.78f, 0.55f, 1.0f));

    engine::GameObject* creamObject = world.createObject("cream", meshes->transform());
    auto* creamRenderer = creamObject->addComponent<engine::MeshRenderer>();
    creamRenderer->mesh = CakeMeshBuilder::cream(spec.radius, spec.height, 0.04f, 0.01f, 0.06f);
    creamRenderer->sharedMaterial = material("Cake", Color(1.0f));
    auto* cream = creamObject->addComponent<MorfMesh>();
    for (int s = 0; s < 2; ++s) {
        MorfStep step;
        step.morphTargetIndex = s;
        step.minMaxAngle = s == 0 ? engine::Vec2(0.0f, 45.0f) : engine::Vec2(45.0f, 180.0f);
        step.previousCompletionRequirement = 0.0f;
        step.completionTime = 0.3f;
        cream->morfSteps.push_back(step);
    }
    auto shell = creamRenderer->mesh->clone();
    for (const engine::MorphTarget& t : creamRenderer->mesh->morphTargets)
        for (size_t i = 0; i < shell->vertices.size(); ++i) shell->vertices[i] += t.deltaVertices[i];
    shell->morphTargets.clear();
    shell->recalculateNormals();
    shell->recalculateBounds();
    engine::GameObject* bodyBig = world.createObject("bodyBig", meshes->transform());
    bodyBig->setActive(false);
    auto* bodyBigRenderer = bodyBig->addComponent<engine::MeshRenderer>();
    bodyBigRenderer->mesh = shell;

    auto collider = [&](const char* name, const std::shared_ptr<engine::Mesh>& shape) {
        engine::GameObject* g = world.createObject(name, level->transform());
        g->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER_NAME));
        auto* c = g->addComponent<engine::MeshCollider>();
        c->setMesh(shape);
        return c;
    };

    engine::GameObject* icingObject = world.createObject("icing", level->transform());
    auto* icing = icingObject->addComponent<PhaseController_Icing>();
    icing->cols = spec.cols;
    icing->texRef = spec.design;
    icing->targetChoppedMesh = cream;
    icing->morfMeshes = {cream};
    icing->phaseCollider = collider("icing surface", spongeRenderer->mesh);
    icing->nextPhasePromptLocation = spec.prompt;
    auto* refs = icingObject->addComponent<MeshRefKeep>();
    refs->bodyBig = bodyBigRenderer;
    icing->meshRef = refs;

    if (spec.drop) {
        engine::GameObject* phaseObject = world.createObject("drop", level->transform());
        auto* drop = phaseObject->addComponent<PhaseController_Drop>();
        engine::GameObject* axis = world.createObject("axis", level->transform());
        engine::GameObject* layer = world.createObject("top layer", level->transform());
        layer->transform()->setPosition(Vec3(0.0f, spec.height, 0.0f));
        auto* layerRenderer = layer->addComponent<engine::MeshRenderer>();
        layerRenderer->mesh = CakeMeshBuilder::cylinder(spec.radius * 0.7f, spec.height * 0.6f, 0.1f);
        layerRenderer->sharedMaterial = spongeRenderer->sharedMaterial;
        drop->dc = DropRig::build(world, level->transform(), layer, axis->transform());
    }

    if (spec.smoothing) {
        engine::GameObject* smoothingObject = world.createObject("smoothing", level->transform());
        auto* smoothing = smoothingObject->addComponent<PhaseController_Flattening>();
        smoothing->icingPhaseRef = icing;
        smoothing->morfMeshes = {cream};
        smoothing->phaseCollider = collider("smoothing surface", shell);
        smoothing->targetCount = 0.7f;
    }
    manager->EditorInit();
    return level;
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Gives every asset of the level a resource path and writes it there, then the level template.
void writeLevel(const std::filesystem::path& root, engine::GameObject* level) {
    int n = 0;
    auto place = [&](const std::shared_ptr<engine::Asset>& asset, const char* extension) {
        asset->resourcePath = "Test/asset" + std::to_string(n++);
        const std::filesystem::path file = root / (asset->resourcePath + extension);
        std::filesystem::create_directories(file.parent_path());
        return file;
    };
    auto* manager = level->getComponent<PhaseManager>();
    writeText(place(manager->sampleMat, ".material.json"), manager->sampleMat->toJson());
    for (engine::MeshRenderer* r : level->getComponentsInChildren<engine::MeshRenderer>(true)) {
        if (r->mesh && r->mesh->resourcePath.empty()) { ASSERT_TRUE(engine::Gltf::save(*r->mesh, place(r->mesh, ".glb"))); }
        if (r->sharedMaterial && r->sharedMaterial->resourcePath.empty())
            writeText(place(r->sharedMaterial, ".material.json"), r->sharedMaterial->toJson());
    }
    for (engine::MeshCollider* c : level->getComponentsInChildren<engine::MeshCollider>(true))
        if (c->sharedMesh->resourcePath.empty()) { ASSERT_TRUE(engine::Gltf::save(*c->sharedMesh, place(c->sharedMesh, ".glb"))); }
    for (PhaseController_Icing* icing : level->getComponentsInChildren<PhaseController_Icing>(true))
        if (icing->texRef) { ASSERT_TRUE(icing->texRef->savePng(place(icing->texRef, ".png"))); }
    const auto made = engine::Template::fromObject(level);
    const std::filesystem::path file = root / (std::string(kLevelPath) + ".template.json");
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(made && made->save(file));
}

class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerGameComponents();
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        engine::Input::reset();
        PlayRecord::clear();
        engine::PreferenceStore::installShared(engine::PreferenceStore::open(folder / "prefs.sqlite"));
        engine::sdk::Platform::setDataDir(folder / "data");
        Quenmark::DLC::DlcManager::setPersistentDataPath(folder / "data");
        Quenmark::DLC::DlcManager::setServerBase("");
        engine::Resources::clearCache();
        engine::Resources::setRoot(folder / "resources");
        // One area of ten levels, all the same level template.
        writeText(folder / "resources/Levels/Areas.csv", "table,stars\nLevels/Area1,0");
        std::string table = "phases,base,seam,colour,title,seconds";
        for (int i = 1; i <= 10; ++i) table += "\nIceFlat,S,s,a,Level " + std::to_string(i) + ",30";
        writeText(folder / "resources/Levels/Area1.csv", table);
    }
    void TearDown() override {
        world.reset();
        RotationSpeedManager::savedSpeedLevel.reset();  // the bot turned it up; the next test's store starts fresh
        engine::Resources::clearCache();
        engine::Resources::setRoot("");
        engine::PreferenceStore::installShared(nullptr);
    }

    void writeLevelFile(const LevelSpec& spec) {
        engine::World scratch;
        engine::GameObject* holder = scratch.createObject("holder");
        holder->setActive(false);
        writeLevel(folder / "resources", buildLevel(scratch, holder->transform(), spec));
    }

    // A fresh run of the game: its own world, opened at the splash.
    engine::World& openGame() {
        world.reset();
        world = std::make_unique<engine::World>();
        registerScenes(*world, SceneSettings{});
        world->loadSceneNow(0);
        return *world;
    }

    void frame() {
        engine::Input::beginFrame();
        world->tick(kFrame);
    }

    // A fresh game at the selection screen, then a one-tier level with piped sides and a drop.
    void startDropLevel() {
        openGame();
        for (int i = 0; i < 60 * 10 && !(MainGameManager::instance() && LevelLoader::instance()); ++i) frame();
        ASSERT_NE(MainGameManager::instance(), nullptr);
        for (int i = 0; i < 10; ++i) frame();

        LevelSpec spec;
        spec.radius = 0.5f;
        spec.height = 0.3f;
        spec.cols = {Color(0.96f, 0.52f, 0.66f, 1.0f)};
        spec.design = sideOnly();
        spec.drop = true;
        engine::GameObject* holder = world->createObject("holder");
        holder->setActive(false);
        const auto levelTemplate = engine::Template::fromObject(buildLevel(*world, holder->transform(), spec));
        world->destroyImmediate(holder);
        const LevelDefinition& definition = LevelLoader::instance()->areaDefinitions.at(0).levelDefinitions.at(0);
        ASSERT_TRUE(MainGameManager::instance()->StartLevel(0, 0, definition, levelTemplate));
    }

    // Frames until the bot is finished, at most `limit`.
    int runBot(Autoplay& bot, int limit) {
        int frames = 0;
        while (!bot.finished() && frames < limit) {
            frame();
            ++frames;
        }
        return frames;
    }

    TempFolder folder;
    std::unique_ptr<engine::World> world;
};

// From a fresh start the bot takes the play button; with the second level open it starts the first one
// from its tile. Either way it pipes the design well enough for two stars, smooths the cake to the end and
// stops at the success window, and the report's record of the level is right.
TEST_F(AutoplayTest, PlaysALevelFromTheSelectionScreenForTwoStars) {
    LevelSpec spec;
    spec.design = bandAndRing();
    writeLevelFile(spec);
    for (const bool fromTile : {false, true}) {
        SCOPED_TRACE(fromTile ? "from the tile" : "from the play button");
        engine::PreferenceStore::shared().deleteAll();
        if (fromTile) engine::PreferenceStore::shared().setInt("UNLOCKED_PROGRSS_0", 1);
        PlayRecord::clear();
        engine::Time::reset();
        engine::Time::useVirtualClock(true);

        Autoplay bot(1, 1);
        bot.attach(openGame());
        const int frames = runBot(bot, 60 * 150);
        EXPECT_TRUE(bot.finished());
        EXPECT_LT(frames, 60 * 150);
        EXPECT_EQ(bot.levelsCompleted(), 1);

        ASSERT_EQ(PlayRecord::all().size(), 1u);
        const PlayedLevel& played = PlayRecord::all().front();
        EXPECT_EQ(played.number, 1);
        EXPECT_EQ(played.area, 0);
        EXPECT_EQ(played.index, 0);
        EXPECT_TRUE(played.completed);
        EXPECT_GE(played.stars, 2);
        EXPECT_GE(played.match, 0.65f);
        EXPECT_GT(played.seconds, 0);
        ASSERT_NE(LevelLoader::instance(), nullptr);
        EXPECT_EQ(LevelLoader::instance()->GetTotalStarCount(), played.stars);
    }
}

// Ten tiles in rows of three: the grid puts a blank before the last tile, in the middle of a bottom row
// that the play button partly covers.
TEST_F(AutoplayTest, StartsEachLevelFromItsTile) {
    LevelSpec spec;
    spec.design = bandAndRing();
    writeLevelFile(spec);
    for (const int number : {1, 9, 10}) {
        SCOPED_TRACE(number);
        engine::PreferenceStore::shared().setInt("UNLOCKED_PROGRSS_0", 10);
        Autoplay bot(number, number);
        bot.attach(openGame());
        for (int i = 0; i < 60 * 10 && !LevelPrefabManager::currentLevel() && !bot.finished(); ++i) frame();
        ASSERT_NE(LevelPrefabManager::currentLevel(), nullptr);
        EXPECT_EQ(LevelPrefabManager::currentLevel()->cumulitiveLevelNo, number);
    }
}

TEST_F(AutoplayTest, StopsWithAnErrorAtALockedLevel) {
    LevelSpec spec;
    spec.design = bandAndRing();
    writeLevelFile(spec);
    engine::Log::Capture log;
    Autoplay bot(2, 2);
    bot.attach(openGame());
    runBot(bot, 60 * 20);
    EXPECT_TRUE(bot.finished());
    EXPECT_TRUE(log.contains("level 2 is locked"));
    EXPECT_TRUE(PlayRecord::all().empty());
}

// Icing, a drop and smoothing: the bot takes the continue button after the icing, taps while the swinging
// layer hangs over its spot so that it lands on the first swing, and smooths to the end.
TEST_F(AutoplayTest, LandsTheDropOnTheFirstSwing) {
    ASSERT_NO_FATAL_FAILURE(startDropLevel());

    Autoplay bot(1, 1);
    bot.attach(*world);
    int swings = 0;
    bool windowOpen = false;
    int frames = 0;
    while (!bot.finished() && frames < 60 * 120) {
        frame();
        ++frames;
        const DropController* drop = DropController::runningDropPhase.get();
        const bool open = drop && drop->dropWindow;
        if (open && !windowOpen) ++swings;
        windowOpen = open;
    }
    EXPECT_TRUE(bot.finished());
    EXPECT_EQ(swings, 1);
    ASSERT_EQ(PlayRecord::all().size(), 1u);
    EXPECT_EQ(PlayRecord::all().front().stars, 3);
}

// The players that play as people finish a level with a drop too: their hands wander and their taps
// come early or late, but they pipe the design and land the layer.
TEST_F(AutoplayTest, PlayersAsPeopleFinishALevelWithADrop) {
    const struct {
        PlayerStyle style;
        int stars;  // at least
    } players[] = {{PlayerStyle::Careful(), 3}, {PlayerStyle::Rough(), 1}};
    for (const auto& p : players) {
        SCOPED_TRACE(p.style.kind == PlayerStyle::Kind::Careful ? "careful" : "rough");
        engine::PreferenceStore::shared().deleteAll();
        PlayRecord::clear();
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        ASSERT_NO_FATAL_FAILURE(startDropLevel());

        Autoplay bot(1, 1, p.style);
        bot.attach(*world);
        EXPECT_LT(runBot(bot, 60 * 200), 60 * 200);
        EXPECT_TRUE(bot.finished());
        ASSERT_EQ(PlayRecord::all().size(), 1u);
        EXPECT_GE(PlayRecord::all().front().stars, p.stars);
        const auto& phases = bot.phaseTimes();
        EXPECT_TRUE(std::any_of(phases.begin(), phases.end(), [](const Autoplay::PhaseTime& t) { return t.kind == "drop"; }));
        EXPECT_GE(bot.firstStrandAt(), 0.0f);
    }
}

}  // namespace
