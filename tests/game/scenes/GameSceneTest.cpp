// The real game scene: what the selection screen shows, and Settings, Reset Progress, Erase, and the
// tap a player hears on its buttons.
#include "engine/sdk/SdkFixture.h"
#include "engine/store/FaultyDisk.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/sdk/CrossPromotion.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/ABManager.h"
#include "game/ads/TimedAd.h"
#include "game/cake/ColourAid.h"
#include "game/cake/HapticSoundSource.h"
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

// Reset erases the player's game in the store and in memory alike; what belongs to the device stays in both.
TEST_F(GameSceneTest, ResetErasesThePlayersGameAndKeepsWhatBelongsToTheDevice) {
    engine::PreferenceStore& store = engine::PreferenceStore::shared();
    // Area 1 completed with 13 stars, two levels into area 2, a stored answer, guides and settings.
    const int stars[] = {3, 3, 2, 3, 2};
    for (int l = 0; l < 5; ++l) store.setInt("stars_0_" + std::to_string(l), stars[l]);
    const char* erased[] = {"UNLOCKED_PROGRSS_0", "UNLOCKED_PROGRSS_1", "WANTS_MORE_LEVEL", "SPEED_LEVEL",
                            "GUIDE_DRAG_DONE",    "SETTINGS_sound",     "RAI"};
    const int erasedValues[] = {5, 2, -1, 3, 1, 0, 1};
    for (size_t i = 0; i < std::size(erased); ++i) store.setInt(erased[i], erasedValues[i]);
    // The device's: A/B values, the ad count, a sent milestone, the rating question, consent, downloads.
    const std::pair<const char*, int> kept[] = {{"AB_KEY_first_ad", 5},
                                                {"INTERSTITIAL_AD_SHOW_COUNT", 12},
                                                {"LEVEL_COMPLETED_ONE_TIME_EVENT_FIRED_1", 1},
                                                {"RATING_ASKED", 1},
                                                {"ANALYTICS_ENABLED", 0},
                                                {"level+101_EXIST_KEY", 1}};
    for (const auto& [key, value] : kept) store.setInt(key, value);
    store.setString("DLC_VERSION_NUM", "7");
    openGame();
    ASSERT_TRUE(selectionShows("13", "Play Level 8"));
    ASSERT_FALSE(hapticSoundSource::soundEnabled());
    ASSERT_EQ(Quenmark::Ad::ABManager::GetValue(Quenmark::Ad::ABtype::First_Ad), 5);

    engine::Log::Capture log;
    for (const char* name : {"SettingsButton", "ResetButton", "ResetYes"}) {
        ASSERT_TRUE(engine::EventSystem::tapByName(name)) << name;
        tick();
    }
    for (const char* key : {"stars_0_0", "stars_0_4"}) EXPECT_FALSE(store.hasKey(key)) << key;
    for (const char* key : erased) EXPECT_FALSE(store.hasKey(key)) << key;
    for (const auto& [key, value] : kept) EXPECT_EQ(store.getInt(key, -100), value) << key;
    EXPECT_EQ(store.getString("DLC_VERSION_NUM"), "7");
    // No warning flood: only the game manager makes its one value anew, as with every game scene.
    EXPECT_EQ(log.countContaining("Duplicate keys"), log.countContaining("Duplicate keys: RATING_ASKED!"));
    EXPECT_TRUE(selectionShows("0", "Play Level 1")) << label("StarTotal") << " / " << label("PlayButton");
    ASSERT_NE(LevelLoader::instance(), nullptr);
    EXPECT_EQ(LevelLoader::instance()->GetTotalStarCount(), 0);
    EXPECT_EQ(LevelLoader::Last_ai(), 0);
    EXPECT_EQ(LevelLoader::Last_li(), 0);
    EXPECT_TRUE(hapticSoundSource::soundEnabled());
    EXPECT_EQ(Quenmark::Ad::ABManager::GetValue(Quenmark::Ad::ABtype::First_Ad), 5);
    ASSERT_NE(Quenmark::Ad::TimedAd::instance, nullptr);
    EXPECT_EQ(Quenmark::Ad::TimedAd::instance->adShowCount.value(), 12);
    // Nothing held before brings the old progress back into the store.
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

// A tap on a selection-screen button is heard, with the baked sounds, through the mixer; and not
// with the sound switched off.
TEST_F(GameSceneTest, ATapOnASelectionButtonIsHeardWhileTheSoundIsOn) {
    std::filesystem::copy(std::filesystem::path(FROSTING_RESOURCES) / "Sounds", folder / "resources/Sounds");
    hapticSoundSource::_soundEnabled.reset();
    openGame();
    ASSERT_TRUE(selectionShows("0", "Play Level 1"));
    auto peakOfTap = [&](const char* button) {
        if (!engine::EventSystem::tapByName(button)) return -1.0f;
        std::vector<float> out(static_cast<size_t>(engine::AudioClip::kSampleRate / 5) * engine::AudioClip::kChannels);
        engine::AudioMixer::mix(out.data(), static_cast<int>(out.size() / engine::AudioClip::kChannels));
        float peak = 0.0f;
        for (float v : out) peak = std::max(peak, std::abs(v));
        return peak;
    };
    EXPECT_GE(peakOfTap("SettingsButton"), std::pow(10.0f, -20.0f / 20.0f));
    hapticSoundSource::setSoundEnabled(false);
    EXPECT_EQ(peakOfTap("SettingsButton"), 0.0f);
    hapticSoundSource::_soundEnabled.reset();
}

// The promotion card waits for the player's first win; once up it is the one window, and the touch
// that takes it away presses nothing beneath it, not even the play button it half covers.
TEST_F(GameSceneTest, ThePromotionCardWaitsForAWinAndItsTouchPressesNothingBeneath) {
    openGame();
    ASSERT_TRUE(selectionShows("0", "Play Level 1"));
    runFor(6.0f);
    EXPECT_FALSE(promotion->isShowing()) << "a newcomer's first screen";

    engine::PreferenceStore::shared().setInt("stars_0_0", 3);
    engine::PreferenceStore::shared().setInt("UNLOCKED_PROGRSS_0", 1);
    restartWorld();
    openGame();
    ASSERT_TRUE(selectionShows("3", "Play Level 2"));
    ASSERT_TRUE(runUntil([&] { return promotion->isShowing(); }, 8.0f));
    EXPECT_NE(world->find("CrossPromoShade"), nullptr);

    engine::GameObject* play = world->find("PlayButton");
    ASSERT_NE(play, nullptr);
    int presses = 0;
    const int listener = engine::Button::anyPressed().subscribe([&presses] { ++presses; });
    const engine::Vec2 at = play->getComponent<engine::RectTransform>()->screenRect().center();
    engine::Input::feedPointerButton(at, true);
    tick();
    engine::Input::beginFrame();
    engine::Input::feedPointerButton(at, false);
    tick();
    engine::Input::beginFrame();
    runFor(0.5f);
    EXPECT_FALSE(promotion->isShowing());
    EXPECT_EQ(presses, 0) << "the touch only took the card away";

    engine::Input::feedPointerButton(at, true);
    tick();
    engine::Input::beginFrame();
    engine::Input::feedPointerButton(at, false);
    tick();
    engine::Input::beginFrame();
    EXPECT_EQ(presses, 1) << "the next touch plays";
    engine::Button::anyPressed().unsubscribe(listener);
}

}  // namespace
