/*
 * Builds the game scene in code and registers it beside the splash scene. The level tables are
 * read first, because the selection screen needs to know how many areas there are. The stage,
 * menu, in-level interface and settings window follow, and their builders return pointers that
 * later steps hand to the managers. An object must therefore be built before the step that passes
 * it on. After that the objects work through the references and listeners set here.
 */
#include <fmt/format.h>

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "game/ads/CrossPromoControl.h"
#include "game/cake/FeedbackSounds.h"
#include "game/cake/HapticSoundSource.h"
#include "game/decoration/ToolSoundClips.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcScreens.h"
#include "game/dlc/DlcSetup.h"
#include "game/dlc/DlcUIView.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/CSVReader.h"
#include "game/flow/ColorKeeper.h"
#include "game/flow/FirstTimeGuide.h"
#include "game/flow/FlowHooks.h"
#include "game/flow/IdleChecker.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/MainGameManager.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/IdleHint.h"
#include "game/scenes/LevelHud.h"
#include "game/scenes/LevelSelectScreen.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/SettingsPanel.h"
#include "game/scenes/Stage.h"
#include "game/scenes/UiKit.h"

using engine::Vec2;
using ui::Place;

namespace {

// The areas: "Levels/Areas" lists each built-in area's level table and its star requirement,
// "Levels/Downloadable Areas" the areas whose levels come from the content server.
void readAreas(const char* list, bool downloadable, std::vector<AreaData>& areas) {
    // Each row is a table path and, optionally, the stars needed: a second field of 12 gives
    // starToEnter 12, while a missing or non-numeric one gives 0. A row whose table can't be
    // loaded is logged and left out, so the areas after it move up one index.
    for (const CSVRow& row : CSVReader::ReadFromResource(list, ',')) {
        if (row.fields.empty() || row.fields[0].empty()) continue;
        AreaData area;
        area.starToEnter = row.fields.size() > 1 ? std::atoi(row.fields[1].c_str()) : 0;
        area.downloadable = downloadable;
        auto table = engine::Resources::load<engine::TextAsset>(row.fields[0]);
        if (!table) {
            engine::Log::error("Level table missing: " + row.fields[0]);
            continue;
        }
        area.sequenceAndVariantData_CSV.push_back(table);
        areas.push_back(std::move(area));
    }
}

// Built-in areas take the first indexes and the downloadable ones follow. With no built-in area
// the list is returned empty before the downloadable table is read, so downloadable areas never
// stand alone.
std::vector<AreaData> readAreas() {
    std::vector<AreaData> areas;
    readAreas("Levels/Areas", false, areas);
    if (areas.empty()) {
        engine::Log::error("No level tables under Levels/Areas");
        return areas;
    }
    readAreas("Levels/Downloadable Areas", true, areas);
    return areas;
}

// The common level template: an object with the running-level manager.
std::shared_ptr<engine::Template> makeCommonPrefab(engine::World& world) {
    // The template is taken from a real object in the world, so the sample must be captured first
    // and then removed at once; otherwise a level that nobody started would stay in the scene.
    engine::GameObject* sample = world.createObject("Level");
    sample->addComponent<LevelPrefabManager>();
    auto made = engine::Template::fromObject(sample);
    world.destroyImmediate(sample);
    return made;
}

void addPalettes(engine::World& world) {
    auto* keeper = world.createObject("ColorKeeper")->addComponent<ColorKeeper>();
    auto hex = [](const char* text) { return engine::colorFromHex(text).value_or(engine::Color(1.0f)); };
    // Every theme lists a middle tone, a pale one and a dark one, in that order. ColorLoaderImage
    // picks from the running theme by number, so a row in another order would swap the colours of
    // bars, ribbons and buttons.
    keeper->themes = {
        {Theme::RED, {hex("#F06292"), hex("#FCE4EC"), hex("#AD1457")}},
        {Theme::GREEN, {hex("#4DB6AC"), hex("#E0F2F1"), hex("#00796B")}},
        {Theme::BLUE, {hex("#64B5F6"), hex("#E3F2FD"), hex("#1565C0")}},
        {Theme::YELLOW, {hex("#FFB74D"), hex("#FFF8E1"), hex("#EF6C00")}},
    };
}

// The first-time guide's hand: where a finger drags across the middle of the cake on the first level
// (the tool works above it, on the cake's side), and taps at a drop. Its caption reads as the second
// line of the instruction, top left beside the design preview: low on the screen the resting bag
// and the piping finger would cover it.
void firstTimeGuide(engine::World& world, engine::GameObject* canvas) {
    auto* guide = world.createObject("FirstTimeGuide")->addComponent<FirstTimeGuide>();
    guide->hand = ui::image(canvas, "GuideHand", Place::at(0.5f, 0.36f, Vec2(0.0f), Vec2(110.0f)), engine::UiArt::hand(),
                            ui::colors::white);
    // The instruction line in LevelHud starts 16 + 120 = 136 below the top and is 50 high, ending
    // at 186, so this one at 188 sits right under it. The offset of -95 and the width of 330 match
    // that line; change them together.
    guide->caption = ui::label(canvas, "GuideText", Place::at(0.5f, 1.0f, Vec2(-95.0f, -188.0f), Vec2(330.0f, 44.0f)),
                               "", 30.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
}

// The tool's working sound, its six clips made by the content generator, and the settings switches.
static_assert(TOOL_SOUND_CLIPS.size() == hapticSoundSource::CLIP_COUNT);
void addToolSound(engine::World& world, const SettingsPanel& settings) {
    engine::GameObject* g = world.createObject("ToolSound");
    auto* source = g->addComponent<engine::AudioSource>();
    source->setLoop(true);
    auto* sound = g->addComponent<hapticSoundSource>();
    // The static_assert above keeps this index inside both arrays. A clip that fails to load
    // leaves its slot empty with a warning, and the others are still loaded.
    for (int i = 0; i < hapticSoundSource::CLIP_COUNT; ++i) {
        const std::string path(TOOL_SOUND_CLIPS[static_cast<size_t>(i)]);
        sound->audios[static_cast<size_t>(i)] = engine::Resources::load<engine::AudioClip>(path);
        if (!sound->audios[static_cast<size_t>(i)]) engine::Log::warning("Tool sound missing: " + path);
    }
    sound->soundToggle = settings.sound;
    sound->hapticToggle = settings.haptics;
}

}  // namespace

void buildGameScene(engine::World& world, const SceneSettings& settings) {
    // Component types are registered before makeCommonPrefab turns an object into a template,
    // since templates name their components by type.
    registerGameComponents();
    FlowHooks::installOnce();
    MainGameManager::keepLogOn = settings.keepLog;
    world.createObject("EventSystem")->addComponent<engine::EventSystem>();

    auto* loader = world.createObject("LevelLoader")->addComponent<LevelLoader>();
    loader->areaData = readAreas();
    loader->commonPrefab = makeCommonPrefab(world);
    addPalettes(world);

    const Stage stage = Stage::build(world);

    engine::GameObject* menuCanvas = ui::canvas(world, "MenuCanvas", 0);
    // The screen takes the last area index, not the count: 3 areas give 2. The cast to int lets an
    // empty list give -1, which max raises to 0.
    const LevelSelectScreen select =
        LevelSelectScreen::build(menuCanvas, std::max(0, static_cast<int>(loader->areaData.size()) - 1));
    engine::GameObject* hudCanvas = ui::canvas(world, "HudCanvas", 1);
    const LevelHud hud = LevelHud::build(hudCanvas);
    stage.attachControls(hud.root, hud.controlsRow);
    engine::GameObject* overlay = ui::canvas(world, "OverlayCanvas", 5);
    const SettingsPanel settingsPanel = SettingsPanel::build(overlay);
    engine::GameObject* settingsRoot = settingsPanel.root;
    // The listeners capture plain pointers by value, because the local panel and screen structs
    // are gone once this function returns, while the objects they point to live on in the world.
    select.settingsButton->onClick.addListener([settingsRoot] { settingsRoot->setActive(true); });
    AutoAreaLoader* browser = select.browser;
    settingsPanel.erase->onClick.addListener([browser] { browser->Reset(); });
    addToolSound(world, settingsPanel);
    world.createObject("FeedbackSounds")->addComponent<FeedbackSounds>()->loadClips();
    auto* promo = world.createObject("CrossPromo")->addComponent<Quenmark::Ad::CrossPromoControl>();
    // Both questions are answered at the time of the call, so they follow levels started later.
    // The second needs a cumulative number above 1: 1 gives false, 2 gives true, and no loader
    // gives false.
    promo->levelInPlay = [] { return LevelPrefabManager::currentLevel() != nullptr; };
    promo->playerHasWon = [] {
        const LevelLoader* levels = LevelLoader::instance();
        return levels && levels->GetLastLevelCumulativeNumber() > 1;
    };

    auto* manager = world.createObject("MainGameManager")->addComponent<MainGameManager>();
    manager->levelCanvas = hud.canvas;
    manager->loaderObjects = select.root;
    manager->levelObjects = {hud.root};
    for (engine::GameObject* g : stage.levelObjects) manager->levelObjects.emplace_back(g);
    manager->areaLoader = select.browser;
    manager->settingsRef = std::make_shared<QuickSettings>();
    manager->singularPlayButton = select.playButton;
    manager->multiplePlayArray = ui::node(select.root, "TestPlayButtons", Place::bottom(80.0f, 200.0f));

    // Downloadable levels, in the background from 3.7 s on.
    engine::GameObject* dlc = world.createObject("DlcManager");
    Quenmark::DLC::BuildDlcScreens(*dlc->addComponent<Quenmark::DLC::DlcUIView>());
    Quenmark::DLC::ConfigureForGame(*dlc->addComponent<Quenmark::DLC::DlcManager>());

    auto* idle = world.createObject("IdleChecker")->addComponent<IdleChecker>();
    engine::GameObject* hints = ui::canvas(world, "HintCanvas", 4);
    buildIdleHint(hints, idle);
    firstTimeGuide(world, hints);
}

// The game settings are captured by value, since the scene function can run after the caller's
// reference has ended.
void registerScenes(engine::World& world, const SceneSettings& settings) {
    world.registerScene(0, "Splash", [](engine::World& w) { buildSplashScene(w); });
    world.registerScene(1, "Game", [settings](engine::World& w) { buildGameScene(w, settings); });
}
