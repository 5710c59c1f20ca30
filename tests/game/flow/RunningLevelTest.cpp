// The game manager's two screens and the running level: start, completion bookkeeping, next, restart,
// back to levels.
#include "FlowFixture.h"

#include <fstream>
#include <map>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/sdk/HouseAdMediation.h"
#include "engine/sdk/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdController.h"
#include "game/ads/TimedAd.h"
#include "game/cake/PhaseManager.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcScreens.h"
#include "game/dlc/DlcUIView.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/LevelUIItemLoader.h"
#include "game/flow/MainGameManager.h"
#include "game/flow/SuccessBoxController.h"

namespace flowtest {
namespace {

class RunningLevelTest : public GameTest {
protected:
    int completed(const Game& g, int a) const { return g.loader->areaDefinitions[static_cast<size_t>(a)].completedCount(); }
    int shownStars(const Game& g) const {
        int n = 0;
        for (const auto& s : g.canvas->stars) n += s->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(RunningLevelTest, ManagerStartsOnTheSelectionScreen) {
    engine::Log::setEnabled(true);
    const Game g = buildGame({area(3)});
    EXPECT_EQ(MainGameManager::instance(), g.manager);
    EXPECT_EQ(engine::Screen::targetFrameRate(), 300);
    EXPECT_FALSE(engine::Log::enabled());
    EXPECT_FALSE(g.hud->activeSelf());
    EXPECT_TRUE(g.selection->activeSelf());
    EXPECT_TRUE(g.playButton->activeSelf());
    EXPECT_FALSE(g.testButtons->activeSelf());
    EXPECT_EQ(g.manager->runningLevelManager(), nullptr);
    EXPECT_FALSE(MainGameManager::ratingShown().value());

    // Test mode swaps the play buttons.
    world = std::make_unique<engine::World>();
    const Game t = buildGame({area(3)}, {.testMode = true});
    EXPECT_FALSE(t.playButton->activeSelf());
    EXPECT_TRUE(t.testButtons->activeSelf());
}

TEST_F(RunningLevelTest, StartingALevelSwapsTheScreensAndLeavingSwapsBack) {
    Game g = buildGame({area(3), area(3)});
    int announced = 0;
    Theme announcedTheme = Theme::BLUE;
    const int sub = LevelPrefabManager::newPrefabLoading().subscribe([&](Theme t) {
        ++announced;
        announcedTheme = t;
    });

    ASSERT_TRUE(g.loader->LoadTheLatestLevel());
    LevelPrefabManager* level = g.level();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(g.manager->runningLevelManager(), level);
    EXPECT_TRUE(g.hud->activeSelf());
    EXPECT_FALSE(g.selection->activeSelf());
    EXPECT_EQ(level->areaI(), 0);
    EXPECT_EQ(level->levelI(), 0);
    EXPECT_EQ(level->cumulitiveLevelNo, 1);
    EXPECT_EQ(level->levelDefinition().resourcePath, "Area 1/TA_IceFlat/S0");
    EXPECT_EQ(g.canvas->levelNameText->text, "Level 1");
    EXPECT_FALSE(g.canvas->levelsButtonExt->gameObject()->activeSelf());
    // The level's template sits under the common one, and its phase manager got the announced theme.
    ASSERT_NE(level->levelInstance(), nullptr);
    EXPECT_EQ(level->levelInstance()->transform()->parent(), level->transform());
    ASSERT_TRUE(PhaseManager::instance);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(PhaseManager::instance->levelTheme, announcedTheme);
    EXPECT_EQ(level->theme, announcedTheme);

    g.canvas->levelsButton->press();
    tick();
    EXPECT_EQ(g.level(), nullptr);
    EXPECT_FALSE(PhaseManager::instance);
    EXPECT_FALSE(g.hud->activeSelf());
    EXPECT_TRUE(g.selection->activeSelf());
    LevelPrefabManager::newPrefabLoading().unsubscribe(sub);
}

TEST_F(RunningLevelTest, ThemeIsDrawnEvenlyAndAnewAtEveryRestart) {
    Game g = buildGame({area(2)});
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 1));
    std::map<Theme, int> counts;
    for (int i = 0; i < 200; ++i) {
        g.level()->OnReset();
        ASSERT_NE(g.level(), nullptr);
        EXPECT_EQ(g.level()->levelI(), 1);
        EXPECT_EQ(PhaseManager::instance->levelTheme, g.level()->theme);
        ++counts[g.level()->theme];
        tick();
    }
    ASSERT_EQ(counts.size(), 4u);
    for (const auto& [theme, n] : counts) EXPECT_NEAR(n, 50, 20) << static_cast<int>(theme);
    EXPECT_EQ(world->findObjectsOfType<LevelPrefabManager>().size(), 1u);  // every restart is a fresh instance
}

TEST_F(RunningLevelTest, FirstCompletionOpensTheNextSlotAndDrawsAFreshEndlessFill) {
    Game g = buildGame({area(3)});
    playSlot(g, 0, 0);
    EXPECT_EQ(completed(g, 0), 1);
    EXPECT_EQ(store().getInt("UNLOCKED_PROGRSS_0"), 1);
    EXPECT_TRUE(g.loader->checkcontainment(0, 0));
    EXPECT_EQ(g.loader->LastRandomIndex->value(), 1);
    EXPECT_EQ(g.loader->randomAreaIndex->value(), 0);
    EXPECT_NE(g.loader->randomLevelIndex->value(), 0);  // the just-completed level is in the ring
    EXPECT_TRUE(store().hasKey("RLI"));

    // Replaying it: the count, the ring's write place and the fill stay.
    store().setInt("RLI", 99);
    const int fill = g.loader->randomLevelIndex->value();
    g.success->Next();
    tick();
    ASSERT_NE(g.level(), nullptr);
    EXPECT_EQ(g.level()->levelI(), 1);  // next went on to the next slot
    g.level()->OnLevels();
    playSlot(g, 0, 0);
    EXPECT_EQ(completed(g, 0), 1);
    EXPECT_EQ(g.loader->LastRandomIndex->value(), 1);
    EXPECT_EQ(g.loader->randomLevelIndex->value(), fill);
    EXPECT_EQ(store().getInt("RLI"), 99);  // not written again
}

TEST_F(RunningLevelTest, SuccessStarsBecomeTheLevelsBestStars) {
    Game g = buildGame({area(2), area(2, 4)});
    playSlot(g, 0, 0, 0.7f);  // two stars
    EXPECT_EQ(g.loader->GetStarFor(g.loader->areaDefinitions[0].levelDefinitions[0]), 2);
    EXPECT_EQ(store().getInt("stars_0_0"), 2);
    EXPECT_EQ(g.level()->stars, 2);
    EXPECT_EQ(shownStars(g), 2);

    // A weaker replay keeps the best and shows it.
    g.level()->OnLevels();
    playSlot(g, 0, 0, 0.1f);
    EXPECT_EQ(store().getInt("stars_0_0"), 2);
    EXPECT_EQ(g.level()->stars, 2);
    EXPECT_EQ(shownStars(g), 2);

    // Three stars on the second level: area 0 complete and 5 stars open area 1.
    g.level()->OnLevels();
    EXPECT_EQ(LevelLoader::Last_ai(), 0);
    playSlot(g, 0, 1, 0.95f);
    EXPECT_EQ(g.loader->GetTotalStarCount(), 5);
    EXPECT_TRUE(g.loader->IsAreaUnlocked(1));
    EXPECT_EQ(LevelLoader::Last_ai(), 1);
    EXPECT_EQ(LevelLoader::Last_li(), 0);
}

TEST_F(RunningLevelTest, EarlyCompletionAndAddStarOnlyRaiseTheBest) {
    store().setInt("stars_0_1", 2);
    Game g = buildGame({area(3)});
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 1));
    g.level()->AddStar();
    EXPECT_EQ(g.level()->stars, 1);
    EXPECT_EQ(shownStars(g), 1);
    EXPECT_EQ(store().getInt("stars_0_1"), 2);
    g.level()->ReportEarlyCompletion(3);
    EXPECT_EQ(store().getInt("stars_0_1"), 3);
    // Completing a slot at or past the frontier opens the slot after it.
    EXPECT_EQ(store().getInt("UNLOCKED_PROGRSS_0"), 2);
}

TEST_F(RunningLevelTest, PlayButtonReplaysTheLastLevelWhileTheNextAreaNeedsStars) {
    store().setInt("UNLOCKED_PROGRSS_0", 2);
    Game g = buildGame({area(2), area(2, 5)});
    EXPECT_EQ(g.loader->areaWaitingForStars(), 0);
    ASSERT_TRUE(g.loader->LoadTheLatestLevel());
    EXPECT_EQ(g.level()->areaI(), 0);
    EXPECT_EQ(g.level()->levelI(), 1);
}

TEST_F(RunningLevelTest, AMissingOrBrokenTemplateIsNotStarted) {
    Game g = buildGame({area(3)});
    std::filesystem::remove(folder / "res" / "Area 1/TA_IceFlat/S1.template.json");
    std::ofstream(folder / "res" / "Area 1/TA_IceFlat/S2.template.json") << "{ \"format\": \"frosting.template\", ";
    engine::Resources::clearCache();
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        engine::Log::Capture log;
        EXPECT_FALSE(g.loader->LoadResourceAndLevel(0, level));
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
        EXPECT_FALSE(g.loader->lastLoadError.empty());
        EXPECT_EQ(g.level(), nullptr);
        EXPECT_TRUE(g.selection->activeSelf());
        EXPECT_FALSE(g.hud->activeSelf());
    }
    // A slot with no level at all.
    EXPECT_FALSE(g.loader->LoadResourceAndLevel(1, 0));
    EXPECT_FALSE(g.loader->lastLoadError.empty());
    // A good start clears the message.
    EXPECT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    EXPECT_TRUE(g.loader->lastLoadError.empty());
}

TEST_F(RunningLevelTest, RatingWindowOpensOnceAfterLevelThreeOrLater) {
    Game g = buildGame({area(6)});
    auto rating = [&] { return g.canvas->ratingwindow->activeSelf(); };
    // Plays the running level and moves on to the next one.
    auto playAndNext = [&] {
        tick();
        completeLevel(g);
        g.level()->OnNext();
        tick();
    };
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    playAndNext();
    EXPECT_FALSE(rating());
    playAndNext();
    EXPECT_FALSE(rating()) << "after level 2";
    playAndNext();
    EXPECT_TRUE(rating()) << "after level 3";
    EXPECT_EQ(store().getInt("RATING_ASKED"), 1);
    ASSERT_NE(g.level(), nullptr);
    EXPECT_EQ(g.level()->levelI(), 3);  // the window sits over the next level
    g.canvas->skipRating->press();
    EXPECT_FALSE(rating());
    playAndNext();
    EXPECT_FALSE(rating());

    // The next run on this device does not ask again.
    world = std::make_unique<engine::World>();
    g = buildGame({area(6)});
    ASSERT_TRUE(g.loader->LoadTheLatestLevel());
    EXPECT_EQ(g.level()->levelI(), 4);
    playAndNext();
    EXPECT_FALSE(rating());
}

// Moving on from level 3 offers an interstitial and asks for a rating: the rating window waits until the
// ad has gone, never shows over it, and the new level then waits for the answer with its clock stopped.
TEST_F(RunningLevelTest, RatingWindowNeverOpensOverAnInterstitialAndTheLevelWaitsForIt) {
    engine::sdk::SdkConfig config;
    config.initDelaySeconds = 0.1f;
    config.interstitialLatencySeconds = 0.1f;
    config.remoteVariables = {{"first_ad", "0"}, {"ad_frequency", "0"}};  // an interstitial at every move
    engine::sdk::Platform::setConfig(config);
    auto owned = std::make_unique<engine::sdk::HouseAdMediation>(config);
    engine::sdk::HouseAdMediation* ads = owned.get();
    engine::sdk::AdMediation::install(std::move(owned));
    struct Uninstall {
        ~Uninstall() {
            engine::sdk::AdMediation::install(nullptr);
            engine::sdk::Platform::setConfig({});
        }
    } uninstall;

    Game g = buildGame({area(6)});
    world->createObject("AdController")->addComponent<Quenmark::Ad::AdController>();
    runFor(0.5f);
    ASSERT_TRUE(ads->isInterstitialReady(config.interstitialAdUnitId));
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 2));
    tick();
    completeLevel(g);
    g.level()->OnNext();
    ASSERT_TRUE(ads->adOnScreen());
    EXPECT_FALSE(g.canvas->ratingWindowOpen());
    EXPECT_TRUE(g.canvas->ratingWindowWaiting());

    // Never both on screen; the player closes the ad as soon as its close button shows.
    bool opened = false;
    for (int i = 0; i < 60 * 8 && !opened; ++i) {
        tick();
        ads->closeAd();
        EXPECT_FALSE(ads->adOnScreen() && g.canvas->ratingWindowOpen()) << "frame " << i;
        opened = g.canvas->ratingWindowOpen();
    }
    ASSERT_TRUE(opened) << "the rating window comes after the ad";
    ASSERT_NE(g.level(), nullptr);
    EXPECT_EQ(g.level()->levelI(), 3);

    // The level waits: game time stands still until the answer.
    const float before = engine::Time::time();
    tick(30);
    EXPECT_FLOAT_EQ(engine::Time::time(), before);
    g.canvas->skipRating->press();
    EXPECT_FALSE(g.canvas->ratingWindowOpen());
    tick(30);
    EXPECT_GT(engine::Time::time(), before + 0.4f);
}

TEST_F(RunningLevelTest, StartingWhileALevelRunsReplacesIt) {
    Game g = buildGame({area(3)});
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    LevelPrefabManager* first = g.level();
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 1));
    EXPECT_NE(g.level(), first);
    tick();
    EXPECT_EQ(world->findObjectsOfType<LevelPrefabManager>().size(), 1u);
    EXPECT_EQ(world->findObjectsOfType<PhaseManager>().size(), 1u);
    EXPECT_TRUE(g.hud->activeSelf());
    EXPECT_FALSE(g.selection->activeSelf());
}

TEST_F(RunningLevelTest, RatingButtonOpensTheStorePage) {
    Game g = buildGame({area(1)});
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    g.canvas->LoadRatingWindow();
    engine::Log::Capture log;
    g.canvas->giveRating->press();
    EXPECT_FALSE(g.canvas->ratingwindow->activeSelf());
    // The desktop stand-in opens the store page on the web.
    EXPECT_TRUE(log.contains("details?id=" + engine::sdk::Platform::config().appId));
    EXPECT_EQ(engine::sdk::Platform::config().appId, "com.quenmark.frosting");
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
}

TEST_F(RunningLevelTest, RestartFlagHoldsBackTheNextInterstitialOnly) {
    Game g = buildGame({area(5)});
    Quenmark::Ad::TimedAd::instance = std::make_unique<Quenmark::Ad::TimedAd>();
    auto& lastAd = Quenmark::Ad::TimedAd::instance->lastTime;
    lastAd = -1.0f;

    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    tick();
    g.canvas->restartButton->press();
    EXPECT_TRUE(LevelPrefabManager::isItRestart);
    tick();
    completeLevel(g);
    EXPECT_TRUE(LevelPrefabManager::isItRestart);
    g.success->Step();
    g.success->nextLevelButton->press();
    EXPECT_FALSE(LevelPrefabManager::isItRestart);
    EXPECT_EQ(lastAd, -1.0f);  // no interstitial offered while the restart flag was up

    tick();
    completeLevel(g);
    g.level()->OnNext();
    EXPECT_EQ(lastAd, engine::Time::time());

    // A new game manager clears a flag left over.
    LevelPrefabManager::isItRestart = true;
    world = std::make_unique<engine::World>();
    buildGame({area(5)});
    EXPECT_FALSE(LevelPrefabManager::isItRestart);
}

TEST_F(RunningLevelTest, TapsDuringThePauseBeforeTheSuccessWindowAreIgnored) {
    Game g = buildGame({area(3)});
    ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, 0));
    tick();
    LevelPrefabManager* level = g.level();
    finishPhases(g);
    EXPECT_TRUE(level->suspendedExternally);
    g.canvas->restartButton->press();
    g.canvas->levelsButton->press();
    level->OnNext();
    tick();
    EXPECT_EQ(g.level(), level);
    EXPECT_EQ(completed(g, 0), 0);

    runFor(2.8f);
    EXPECT_FALSE(level->suspendedExternally);
    EXPECT_TRUE(g.success->gameObject()->activeSelf());
    EXPECT_EQ(completed(g, 0), 1);
    g.canvas->levelsButton->press();
    tick();
    EXPECT_EQ(g.level(), nullptr);
}

TEST_F(RunningLevelTest, LeavingALevelShowsTheAreaOfTheLatestSlot) {
    store().setInt("UNLOCKED_PROGRSS_0", 2);
    Game g = buildGame({area(2), area(3)});
    EXPECT_EQ(g.browser->areaIndex, 1);
    g.prevArea->press();
    EXPECT_EQ(g.browser->areaIndex, 0);
    g.grid->levelitems[0]->mainButton->press();
    ASSERT_NE(g.level(), nullptr);
    EXPECT_EQ(g.level()->areaI(), 0);
    g.canvas->levelsButton->press();
    EXPECT_EQ(g.browser->areaIndex, 1);
    EXPECT_EQ(g.grid->areaIndex(), 1);
}

TEST_F(RunningLevelTest, EndlessPlayAvoidsTheLastFortyCompletedLevels) {
    Game g = buildGame({area(5), area(40)});
    auto finish = [&](int a, int l) {
        ASSERT_TRUE(g.loader->LoadResourceAndLevel(a, l));
        g.level()->ReportEarlyCompletion(0);
        g.level()->OnLevels();
    };
    for (int l = 0; l < 5; ++l) finish(0, l);
    for (int l = 0; l < 40; ++l) finish(1, l);
    // 45 distinct levels went through 40 places: area 0's first five were written over.
    EXPECT_EQ(g.loader->LastRandomIndex->value(), 5);
    for (int l = 0; l < 5; ++l) EXPECT_FALSE(g.loader->checkcontainment(0, l));
    for (int l = 0; l < 40; ++l) EXPECT_TRUE(g.loader->checkcontainment(1, l));
    EXPECT_EQ(g.loader->randomAreaIndex->value(), 0);  // the only levels outside the ring

    // A level already in the ring is not added again and does not move the write place.
    finish(1, 7);
    EXPECT_EQ(g.loader->LastRandomIndex->value(), 5);

    // Slot (1, 40) is past the end: it keeps its own number and name and plays the random fill.
    const int ra = g.loader->randomAreaIndex->value(), rl = g.loader->randomLevelIndex->value();
    ASSERT_TRUE(g.loader->LoadTheLatestLevel());
    LevelPrefabManager* level = g.level();
    EXPECT_EQ(level->areaI(), 1);
    EXPECT_EQ(level->levelI(), 40);
    EXPECT_EQ(level->cumulitiveLevelNo, 46);
    EXPECT_EQ(g.canvas->levelNameText->text, "Level 46");
    EXPECT_EQ(level->sequence_areaIndex(), ra);
    EXPECT_EQ(level->sequence_levelIndex(), rl);
    level->ReportEarlyCompletion(0);
    EXPECT_EQ(g.loader->areaDefinitions[1].completedCount(), 41);
    EXPECT_TRUE(g.loader->checkcontainment(ra, rl));
    EXPECT_EQ(g.loader->LastRandomIndex->value(), 6);
    level->OnLevels();
    EXPECT_EQ(LevelLoader::Last_li(), 41);
}

TEST_F(RunningLevelTest, EndlessPlayDrawsNoDownloadedLevelThatIsNotStored) {
    AreaData downloadable = area(3);
    downloadable.downloadable = true;
    Game g = buildGame({area(3), downloadable});
    for (int l = 0; l < 2; ++l) {
        ASSERT_TRUE(g.loader->LoadResourceAndLevel(0, l));
        g.level()->ReportEarlyCompletion(0);
        g.level()->OnLevels();
        EXPECT_EQ(g.loader->randomAreaIndex->value(), 0) << "nothing of area 2 is on the device";
    }
    EXPECT_EQ(g.loader->randomLevelIndex->value(), 2);  // the only built-in level outside the ring
}

// Past the built-in levels, the next level is a downloadable one. When it can't come (downloads off, or
// the last request to the server failed), the slot is played with a level on the device, under its own
// number, and play goes on from it.
class PastTheBuiltInLevelsTest : public RunningLevelTest {
protected:
    void playOn(const Game& g) {
        ASSERT_TRUE(g.loader->LoadTheLatestLevel()) << g.loader->lastLoadError;
        for (int number : {4, 5}) {
            SCOPED_TRACE(number);
            LevelPrefabManager* level = g.level();
            ASSERT_NE(level, nullptr) << g.loader->lastLoadError;
            EXPECT_EQ(level->cumulitiveLevelNo, number);
            EXPECT_EQ(g.canvas->levelNameText->text, "Level " + std::to_string(number));
            EXPECT_EQ(level->sequence_areaIndex(), 0) << "a level on the device";
            level->ReportEarlyCompletion(1);
            EXPECT_EQ(completed(g, 1), number - 3);
            level->OnNext();
            EXPECT_TRUE(g.loader->lastLoadError.empty()) << g.loader->lastLoadError;
        }
    }
    // The built-in area of three levels done, the downloadable one of three next.
    Game afterTheBuiltInLevels() {
        store().setInt("UNLOCKED_PROGRSS_0", 3);
        AreaData downloadable = area(3);
        downloadable.downloadable = true;
        return buildGame({area(3), downloadable});
    }
};

TEST_F(PastTheBuiltInLevelsTest, WithDownloadsOffPlayGoesOn) { playOn(afterTheBuiltInLevels()); }

TEST_F(PastTheBuiltInLevelsTest, WithTheServerOutOfReachPlayGoesOn) {
    Quenmark::DLC::DlcManager::setPersistentDataPath(folder.path());
    store().setInt("DLC_VERSION_DOWNLOAD_TIME_ERROR_FLAG", 1);  // the last start found no server
    world->beginConstruction();
    engine::GameObject* dlc = world->createObject("DlcManager");
    Quenmark::DLC::BuildDlcScreens(*dlc->addComponent<Quenmark::DLC::DlcUIView>());
    auto* manager = dlc->addComponent<Quenmark::DLC::DlcManager>();
    manager->baseSrvUrlWithEndSlash = "http://127.0.0.1:9/";
    manager->diskDlcFolderName = "DLC";
    manager->dlcLevelStart = 4;
    manager->totalNumberOfDlcLevels = 3;
    world->endConstruction();
    ASSERT_TRUE(Quenmark::DLC::DlcManager::IsDownloadableLevel(4));
    playOn(afterTheBuiltInLevels());
    EXPECT_FALSE(Quenmark::DLC::DlcUIView::IsWaiting());
}

}  // namespace
}  // namespace flowtest
