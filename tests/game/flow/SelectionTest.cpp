// The level-selection screen: the tile grid, tile states, area browsing, the more-levels question and the
// reset button.
#include "FlowFixture.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/flow/AreaCompleteFunctionality.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/LevelUIItemLoader.h"

namespace flowtest {
namespace {

// Drives the level-selection screen through a Game built by the fixture and compares what the
// tiles and browse buttons show with the progress in the preference store. A test usually writes
// progress first, builds the game, then takes a snapshot of the tiles or presses a real button.
// The store outlives the world, so replacing the world and building again acts as a second run
// with the same saved progress. Pointers held in a Game belong to the world it was built in, so
// each new world needs a new Game.
class SelectionTest : public GameTest {
protected:
    // The views are a snapshot in grid order. Take them again after a Load or refresh, because
    // they do not follow later changes.
    static std::vector<TileView> tiles(const Game& g) {
        std::vector<TileView> out;
        for (const auto& t : g.grid->levelitems) out.push_back(viewOf(t.get()));
        return out;
    }
    // Counts tile objects in the whole world rather than in levelitems, so tiles kept in the pool
    // but not used by the current area are included.
    int tileObjects() const { return static_cast<int>(world->findObjectsOfType<LevelUIItemLoader>(true).size()); }
};

TEST_F(SelectionTest, ALoneLastTileIsCentredInThreeColumns) {
    const Game g = buildGame({area(10), area(9), area(11), area(1), area(4)});
    struct Case {
        int area;
        int tiles;
        int placeholder;  // -1: none
    };
    // A gap is needed only when the level count leaves a remainder of one in rows of three. Ten
    // levels give 11 tiles with the gap at index 9, which puts the last level at index 10, the
    // middle column. Nine and eleven levels need none. A single level gets its gap at index 0.
    for (const Case& c : {Case{0, 11, 9}, Case{1, 9, -1}, Case{2, 11, -1}, Case{3, 2, 0}, Case{4, 5, 3}}) {
        SCOPED_TRACE(c.area);
        g.grid->Load(c.area);
        EXPECT_EQ(g.grid->areaTitle->text, fmt::format("Area {0}", c.area + 1));
        const std::vector<TileView> views = tiles(g);
        ASSERT_EQ(static_cast<int>(views.size()), c.tiles);
        // Numbering runs on across areas: area index 1 follows ten levels, so its first tile is
        // Level 11.
        const int first = LevelLoader::GetLevelCumulativeNumber(c.area, 0);
        for (int t = 0; t < c.tiles; ++t) {
            EXPECT_EQ(views[t].visible, t != c.placeholder) << t;
            // The tile after the gap shows the level that the gap pushed along. In the first case
            // tile 10 maps to level index 9 and reads Level 10.
            const int level = (c.placeholder >= 0 && t == c.tiles - 1) ? c.tiles - 2 : t;
            if (t != c.placeholder) {
                EXPECT_EQ(views[t].name, fmt::format("Level {0}", first + level)) << t;
            }
        }
        // Tiles are pooled: the grid never holds more than the largest area needed.
        EXPECT_EQ(tileObjects(), 11);
    }
    // With centring off the same ten levels take exactly ten tiles, all of them visible, so the
    // gap comes from this flag alone.
    g.grid->centreObjectIfNecessaryFor3ItemColumn = false;
    g.grid->Load(0);
    EXPECT_EQ(g.grid->levelitems.size(), 10u);
    for (const TileView& v : tiles(g)) EXPECT_TRUE(v.visible);
}

TEST_F(SelectionTest, TilesShowLockPlayOrStars) {
    // A count of 2 means slots 0 and 1 are done and slot 2 is the next to play. Only slot 0 gets
    // stars, so slot 1 covers a completed level without any.
    store().setInt("UNLOCKED_PROGRSS_0", 2);
    store().setInt("stars_0_0", 2);
    Game g = buildGame({area(5)});
    const std::vector<TileView> v = tiles(g);
    ASSERT_EQ(v.size(), 5u);
    // Completed with two stars, completed without stars, the first uncompleted one, then locked ones.
    EXPECT_TRUE(v[0].starRow && v[0].interactable && !v[0].locked && !v[0].play);
    EXPECT_EQ(v[0].stars, 2);
    EXPECT_TRUE(v[1].play && v[1].interactable && v[1].stars == 0);
    EXPECT_TRUE(v[2].play && v[2].interactable && !v[2].locked);
    for (int t : {3, 4}) {
        EXPECT_TRUE(v[t].locked) << t;
        EXPECT_FALSE(v[t].starRow || v[t].play || v[t].interactable) << t;
    }
    // A press reports whether it was accepted. The locked tile must refuse it and leave no level
    // running, which the next check confirms before the open tile is tried.
    EXPECT_FALSE(g.grid->levelitems[3]->mainButton->press());
    EXPECT_EQ(g.level(), nullptr);
    EXPECT_TRUE(g.grid->levelitems[2]->mainButton->press());
    ASSERT_NE(g.level(), nullptr);
    EXPECT_EQ(g.level()->levelI(), 2);

    // Test builds: every tile playable when asked, titles instead of numbers.
    world = std::make_unique<engine::World>();
    // The store still holds two completed levels, so tiles 3 and 4 can become playable only
    // through the flag set below.
    g = buildGame({area(5)}, {.testMode = true});
    // The grid has already been filled by now, so the flag shows only after the refresh that
    // follows.
    g.loader->allLevelsUnlocked = true;
    g.browser->RefreshLoader();
    for (int t = 0; t < 5; ++t) {
        const TileView tv = viewOf(g.grid->levelitems[static_cast<size_t>(t)].get());
        EXPECT_TRUE(tv.interactable) << t;
        EXPECT_EQ(tv.name, fmt::format("Title {0}", t));
    }
}

TEST_F(SelectionTest, BrowseButtonsFollowTheEndsAndTheUnlocks) {
    store().setInt("UNLOCKED_PROGRSS_0", 2);
    store().setInt("UNLOCKED_PROGRSS_1", 2);
    // Areas 0 and 1 are both complete, but no stars are stored, so the five that the last area
    // asks for are what keeps it closed.
    const Game g = buildGame({area(2), area(2), area(2, 5)});
    struct Shown {
        bool prev, prevOn, next, nextOn;
    };
    // Reads the buttons at the moment of the call, so it has to be called again after every move.
    auto buttons = [&] {
        return Shown{g.prevArea->gameObject()->activeSelf(), g.prevArea->interactable,
                     g.nextArea->gameObject()->activeSelf(), g.nextArea->interactable};
    };
    // The browser opens on the furthest area the player may enter, not on the first.
    EXPECT_EQ(g.browser->areaIndex, 1);
    Shown s = buttons();
    EXPECT_TRUE(s.prev && s.prevOn && s.next && !s.nextOn);  // area 2 needs five stars
    EXPECT_FALSE(g.nextArea->press());

    g.prevArea->press();
    EXPECT_EQ(g.grid->areaIndex(), 0);
    s = buttons();
    EXPECT_FALSE(s.prev);
    EXPECT_TRUE(s.next && s.nextOn);

    // Setting the index directly gets past the star rule, which the next button would enforce.
    // This is how the test reaches the last area to see its buttons.
    g.browser->areaIndex = 2;
    g.browser->RefreshLoader();
    s = buttons();
    EXPECT_TRUE(s.prev && s.prevOn);
    EXPECT_FALSE(s.next);
    // Unlike the refresh, a restart picks the area afresh from the progress, so it goes back from
    // the closed area 2 to area 1.
    g.browser->RestartLoader();
    EXPECT_EQ(g.grid->areaIndex(), 1);
}

TEST_F(SelectionTest, MoreLevelsQuestionShowsForACompleteAreaUntilAnswered) {
    Game g = buildGame({area(1), area(2)});
    // The fields are filled in before the tick, so the component has its grid, area and panel when
    // its first frame runs.
    auto addQuestion = [&](Game& game) {
        engine::GameObject* entry = world->createObject("MoreLevels", game.selection->transform());
        auto* q = entry->addComponent<AreaCompleteFunctionality>();
        q->areaLoader = game.grid;
        q->areaIndex = 0;
        q->wantsPanel = world->createObject("Panel", game.selection->transform());
        q->wantsPanel->setActive(false);
        tick();
        return q;
    };
    AreaCompleteFunctionality* q = addQuestion(g);
    EXPECT_FALSE(q->gameObject()->activeSelf());

    // Plays the only level of area 0, which completes the area the question watches.
    playSlot(g, 0, 0);
    g.canvas->levelsButton->press();  // back on the selection screen, the grid refreshes
    EXPECT_TRUE(q->gameObject()->activeSelf());
    q->OnMainButtonClick();
    EXPECT_TRUE(q->wantsPanel->activeSelf());
    q->OnNotificationResponse(false);
    EXPECT_FALSE(q->wantsPanel->activeSelf());
    EXPECT_FALSE(q->gameObject()->activeSelf());
    // A refusal is stored as -1, and this saved answer keeps the question hidden below although
    // area 0 stays complete.
    EXPECT_EQ(store().getInt("WANTS_MORE_LEVEL"), -1);

    // Answered: it stays away, now and in later runs.
    g.browser->RefreshLoader();
    EXPECT_FALSE(q->gameObject()->activeSelf());
    world = std::make_unique<engine::World>();
    g = buildGame({area(1), area(2)});
    // The earlier pointer died with the old world, so the question is created again.
    q = addQuestion(g);
    g.browser->RefreshLoader();
    EXPECT_FALSE(q->gameObject()->activeSelf());
}

TEST_F(SelectionTest, ResetErasesTheProgressAndReloadsTheScene) {
    // The scene is registered and loaded before the game is built, so Reset has an active scene to
    // reload. Its builder makes only the marker, so the missing Selection object shows that the
    // old contents are gone.
    world->registerScene(1, "Game", [](engine::World& w) { w.createObject("Rebuilt"); });
    world->loadSceneNow(1);
    store().setInt("stars_0_0", 3);
    store().setInt("SPEED_LEVEL", 4);
    Game g = buildGame({area(2)});
    g.browser->Reset();
    tick();
    EXPECT_FALSE(store().hasKey("stars_0_0"));
    EXPECT_FALSE(store().hasKey("SPEED_LEVEL"));
    EXPECT_NE(world->find("Rebuilt"), nullptr);
    EXPECT_EQ(world->find("Selection"), nullptr);
    // The loader outlives the scene but forgets the erased progress, so a later write can't bring it back.
    EXPECT_EQ(LevelLoader::instance(), g.loader);
    // The total is read from the surviving loader, then the key is checked again to show that
    // reading it wrote nothing back.
    EXPECT_EQ(g.loader->GetTotalStarCount(), 0);
    EXPECT_FALSE(store().hasKey("stars_0_0"));
}

// The downloadable areas follow the built-in ones under the same star rules. Without the download system
// a tap on one of their levels plays its slot with a level on the device.
TEST_F(SelectionTest, ADownloadableAreaShowsOnceTheAreaBeforeItIsDone) {
    AreaData downloadable = area(3, 6);
    downloadable.downloadable = true;
    // The six stars the next area needs are already there (3 + 3), but only one of two levels
    // counts as done. Stars alone must not open it.
    store().setInt("UNLOCKED_PROGRSS_0", 1);
    store().setInt("stars_0_0", 3);
    store().setInt("stars_0_1", 3);
    {
        const Game g = buildGame({area(2), downloadable});
        EXPECT_EQ(g.browser->areaIndex, 0) << "area 1 is not done yet";
        EXPECT_TRUE(g.nextArea->gameObject()->activeSelf());
        EXPECT_FALSE(g.nextArea->interactable);
    }
    store().setInt("UNLOCKED_PROGRSS_0", 2);
    world = std::make_unique<engine::World>();
    const Game g = buildGame({area(2), downloadable});
    EXPECT_EQ(g.browser->areaIndex, 1);
    EXPECT_EQ(g.grid->areaTitle->text, "Area 2");
    const std::vector<TileView> v = tiles(g);
    ASSERT_EQ(v.size(), 3u);
    // Two built-in levels come first, so the downloadable area starts at number 3.
    EXPECT_EQ(v[0].name, "Level 3");
    EXPECT_TRUE(v[0].play && v[0].interactable);
    EXPECT_TRUE(v[1].locked && v[2].locked);
    EXPECT_FALSE(g.nextArea->gameObject()->activeSelf());

    // The capture has to exist before the press, since the message is logged while the level
    // loads.
    engine::Log::Capture log;
    EXPECT_TRUE(g.grid->levelitems[0]->mainButton->press());
    ASSERT_NE(LevelPrefabManager::currentLevel(), nullptr) << g.loader->lastLoadError;
    // The running level keeps the number of the tapped slot, 3, while its content comes from area
    // index 0.
    EXPECT_EQ(LevelPrefabManager::currentLevel()->cumulitiveLevelNo, 3);
    EXPECT_EQ(LevelPrefabManager::currentLevel()->sequence_areaIndex(), 0);
    EXPECT_TRUE(log.contains("Level 3 is not on the device"));
}

}  // namespace
}  // namespace flowtest
