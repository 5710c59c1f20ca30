// The real game scene: what the selection screen shows, and Settings, Reset Progress, Erase.
#include "engine/sdk/SdkFixture.h"
#include "engine/store/FaultyDisk.h"

#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/Image.h"
#include "game/cake/ColourAid.h"
#include "game/flow/ColorKeeper.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/Scenes.h"

namespace {

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class GameSceneTest : public SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        colourAid::_enabled.reset();  // each test has a fresh store
        registerGameComponents();
        config.consentRegion = "other";
        config.initDelaySeconds = 0.1f;
        engine::Resources::clearCache();
        engine::Resources::setRoot(folder / "resources");
        // Two areas of five levels; the selection screen needs only the tables.
        writeText(folder / "resources/Levels/Areas.csv", "table,stars\nLevels/Area1,0\nLevels/Area2,3");
        std::string table = "phases,base,seam,colour,title,seconds";
        for (int i = 1; i <= 5; ++i) table += "\nIceFlat,S,s,a,Level " + std::to_string(i) + ",30";
        writeText(folder / "resources/Levels/Area1.csv", table);
        writeText(folder / "resources/Levels/Area2.csv", table);
    }
    void TearDown() override {
        SdkFixture::TearDown();
        engine::Resources::clearCache();
        engine::Resources::setRoot("");
        engine::Log::setEnabled(true);
    }

    std::string label(const char* holder) const {
        engine::GameObject* g = world->find(holder);
        engine::Transform* t = g ? g->transform()->find(holder == std::string("PlayButton") ? "Label" : "Count") : nullptr;
        auto* text = t ? t->gameObject()->getComponent<engine::Text>() : nullptr;
        return text ? text->text : "(none)";
    }
    void openGame() {
        installSdks();
        registerScenes(*world, SceneSettings{});
        world->loadSceneNow(0);
    }
    bool selectionShows(const std::string& stars, const std::string& play) {
        return runUntil([&] { return world->find("LevelSelect") && label("StarTotal") == stars && label("PlayButton") == play; });
    }
};

TEST_F(GameSceneTest, EraseDeletesEveryEntryAndTheReloadedScreenShowsAFreshGame) {
    engine::PreferenceStore& store = engine::PreferenceStore::shared();
    // Area 1 completed with 13 stars, two levels into area 2, a stored answer and turntable speed.
    const int stars[] = {3, 3, 2, 3, 2};
    for (int l = 0; l < 5; ++l) store.setInt("stars_0_" + std::to_string(l), stars[l]);
    store.setInt("UNLOCKED_PROGRSS_0", 5);
    store.setInt("UNLOCKED_PROGRSS_1", 2);
    store.setInt("WANTS_MORE_LEVEL", -1);
    store.setInt("SPEED_LEVEL", 3);
    openGame();
    ASSERT_TRUE(selectionShows("13", "Play Level 8"));

    for (const char* name : {"SettingsButton", "ResetButton", "ResetYes"}) {
        ASSERT_TRUE(engine::EventSystem::tapByName(name)) << name;
        tick();
    }
    for (const char* key : {"stars_0_0", "stars_0_4", "UNLOCKED_PROGRSS_0", "UNLOCKED_PROGRSS_1", "WANTS_MORE_LEVEL",
                            "SPEED_LEVEL"})
        EXPECT_FALSE(store.hasKey(key)) << key;

    EXPECT_TRUE(selectionShows("0", "Play Level 1")) << label("StarTotal") << " / " << label("PlayButton");
    ASSERT_NE(LevelLoader::instance(), nullptr);
    EXPECT_EQ(LevelLoader::instance()->GetTotalStarCount(), 0);
    EXPECT_EQ(LevelLoader::Last_ai(), 0);
    EXPECT_EQ(LevelLoader::Last_li(), 0);
    // Nothing the loader held before brings the old progress back into the store.
    runFor(2.0f);
    EXPECT_EQ(store.getInt("stars_0_0", 0), 0);
    EXPECT_EQ(store.getInt("UNLOCKED_PROGRSS_0", 0), 0);
}

TEST_F(GameSceneTest, TheColourAidSwitchIsStoredAndTurnsThePatternsOnAndOff) {
    openGame();
    ASSERT_TRUE(selectionShows("0", "Play Level 1"));
    ASSERT_TRUE(engine::EventSystem::tapByName("SettingsButton"));
    tick();
    const engine::PreferenceStore& store = engine::PreferenceStore::shared();
    for (const bool on : {true, false}) {
        ASSERT_TRUE(engine::EventSystem::tapByName("ColourAidToggle"));
        tick();
        EXPECT_EQ(store.getInt(colourAid::KEY, -1), on ? 1 : 0);
        EXPECT_EQ(world->shaderGlobal(colourAid::SHADER_GLOBAL), on ? 1.0f : 0.0f);
    }
}

// Both halves of the tool, the controller's target and the model the player sees, wait for a level.
TEST_F(GameSceneTest, TheToolIsHiddenOnTheSelectionScreen) {
    openGame();
    ASSERT_TRUE(selectionShows("0", "Play Level 1"));
    EXPECT_EQ(world->find("tool target"), nullptr);
    EXPECT_EQ(world->find("tool"), nullptr);
    EXPECT_NE(world->findIncludingInactive("tool"), nullptr);
}

// A new level's theme reaches the in-level buttons, the progress fill and the window accents, each
// with its colour of the palette.
TEST_F(GameSceneTest, InLevelImagesTakeTheColoursOfTheLevelsTheme) {
    openGame();
    ASSERT_TRUE(selectionShows("0", "Play Level 1"));
    engine::GameObject* hud = world->findIncludingInactive("LevelHud");
    ASSERT_NE(hud, nullptr);
    hud->setActive(true);
    tick();
    for (const Theme theme : {Theme::GREEN, Theme::YELLOW}) {
        SCOPED_TRACE(static_cast<int>(theme));
        LevelPrefabManager::newPrefabLoading().invoke(theme);
        runFor(0.5f);
        const ColorTheme* palette = ColorKeeper::GetTheme(theme);
        ASSERT_NE(palette, nullptr);
        auto colourOf = [&](const char* path) {
            engine::Transform* t = hud->transform()->find(path);
            auto* image = t ? t->gameObject()->getComponent<engine::Image>() : nullptr;
            return image ? image->color : engine::Color(-1.0f);
        };
        EXPECT_EQ(colourOf("TopBar/LevelsButton"), palette->colors[0]);
        EXPECT_EQ(colourOf("TopBar/RestartButton"), palette->colors[0]);
        EXPECT_EQ(colourOf("TopBar/ProgressBar/Fill"), palette->colors[0]);
    }
}

}  // namespace

namespace {

// A full disk at start: the selection screen says progress cannot be saved, and stops saying it
// once the disk has room again (the store is asked to try now and then).
TEST_F(GameSceneTest, TheSelectionScreenTellsWhileProgressCannotBeSaved) {
    const auto file = folder / "full.sqlite";
    engine::PreferenceStore::open(file)->setInt("stars_0_0", 3);
    FaultyDisk disk;
    disk.setFull(true);
    engine::PreferenceStore::installShared(engine::PreferenceStore::open(file));
    openGame();
    auto message = [&] {
        engine::GameObject* g = world->find("Message");
        auto* text = g ? g->getComponent<engine::Text>() : nullptr;
        return text ? text->text : std::string("(none)");
    };
    ASSERT_TRUE(selectionShows("3", "Play Level 1"));
    EXPECT_TRUE(runUntil([&] { return message() == "Progress can't be saved right now"; })) << message();

    disk.setFull(false);
    EXPECT_TRUE(runUntil([&] { return message().empty(); }, 12.0f)) << message();
    EXPECT_TRUE(engine::PreferenceStore::shared().saving());
    engine::PreferenceStore::installShared(nullptr);
}

}  // namespace
