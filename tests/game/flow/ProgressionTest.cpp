// Level progression: stored progress, unlocks, numbering, the next slot and the endless fill.
#include "FlowFixture.h"

#include <fmt/format.h>
#include <limits>

#include "engine/core/Log.h"
#include "game/flow/LevelLoader.h"

namespace flowtest {
namespace {

// These tests check how level progress is stored, unlocked and numbered. A test seeds the store
// with keys, builds a loader from a list of areas (a level count, then the stars an area asks
// for), and reads the result through the loader or its static calls, which work on the one current
// instance. Seeding has to come before makeLoader, because the loader takes its progress from the
// store as it starts. Later changes go the other way, from the loader into the store.
class ProgressionTest : public FlowTest {};

TEST_F(ProgressionTest, FreshInstallStartsAtLevelOne) {
    LevelLoader* loader = makeLoader({area(10), area(10, 5)});
    EXPECT_EQ(LevelLoader::instance(), loader);
    EXPECT_EQ(loader->GetTotalStarCount(), 0);
    EXPECT_EQ(LevelLoader::Last_ai(), 0);
    EXPECT_EQ(LevelLoader::Last_li(), 0);
    EXPECT_EQ(LevelLoader::GetLevelName(0, 0), "Level 1");
    EXPECT_EQ(loader->GetLastLevelCumulativeNumber(), 1);
    // Each ring place takes two entries, an area and a level, so 80 entries make the default 40
    // places.
    EXPECT_EQ(loader->randomlevelcollection.size(), 80u);
    EXPECT_FALSE(loader->checkcontainment(0, 0));
    // Every level has its own star entry, so an area of ten levels has ten.
    EXPECT_EQ(loader->areaDefinitions[1].stars.size(), 10u);
    // Nothing is written until something changes.
    EXPECT_FALSE(store().hasKey("UNLOCKED_PROGRSS_0"));
    EXPECT_FALSE(store().hasKey("RANDOM_INDEX_0_AREA"));
}

TEST_F(ProgressionTest, NumbersAndNamesCountEarlierAreas) {
    makeLoader({area(10), area(10), area(10)});
    // Two earlier areas of ten levels, then the first level of this one: 10 + 10 + 0 + 1 = 21.
    EXPECT_EQ(LevelLoader::GetLevelCumulativeNumber(2, 0), 21);
    EXPECT_EQ(LevelLoader::GetLevelName(0, 4), "Level 5");
    EXPECT_EQ(LevelLoader::GetLevelName(2, 10), "Level 31");  // past the end it goes on counting
}

// With no loader there are no area sizes to add up. The cumulative number falls back to level
// index plus one, ignoring the area, and the name gives area and level, both counted from one. The
// last area is -1 instead of 0, so callers can tell this state from a fresh install.
TEST_F(FlowTest, WithoutALoaderNamesUseAreaAndLevel) {
    EXPECT_EQ(LevelLoader::instance(), nullptr);
    EXPECT_EQ(LevelLoader::Last_ai(), -1);
    EXPECT_EQ(LevelLoader::GetLevelCumulativeNumber(3, 4), 5);
    EXPECT_EQ(LevelLoader::GetLevelName(1, 2), "Level 2-3");
    EXPECT_EQ(LevelLoader::FetchAppropriateDefinition(0, 0), nullptr);
}

TEST_F(ProgressionTest, StoredProgressIsReadUnderItsKeys) {
    store().setInt("UNLOCKED_PROGRSS_0", 3);
    store().setInt("stars_0_1", 2);
    store().setInt("stars_1_0", 3);
    store().setInt("RAI", 1);
    store().setInt("RLI", 1);
    // Ring place 1 holds area 0, level 2. The lookup takes area first, so (0, 2) is found below
    // and (2, 0) is not.
    store().setInt("RANDOM_INDEX_1_AREA", 0);
    store().setInt("RANDOM_INDEX_1_LEVEL", 2);
    store().setInt("LAST_INDEX", 2);
    LevelLoader* loader = makeLoader({area(3), area(2)});

    EXPECT_EQ(loader->areaDefinitions[0].completedCount(), 3);
    EXPECT_EQ(loader->GetTotalStarCount(), 5);
    EXPECT_EQ(loader->GetStarFor(loader->areaDefinitions[0].levelDefinitions[1]), 2);
    EXPECT_EQ(loader->LastRandomIndex->value(), 2);
    EXPECT_TRUE(loader->checkcontainment(0, 2));
    EXPECT_FALSE(loader->checkcontainment(2, 0));

    // Setting stars writes through to the store at once, with no separate save step.
    loader->SetStarFor(loader->areaDefinitions[1].levelDefinitions[1], 1);
    EXPECT_EQ(store().getInt("stars_1_1"), 1);
}

TEST_F(ProgressionTest, OutOfRangeProgressIsTakenAsAbsent) {
    // Adding two values of this size would overflow an int, so the star total is right only if
    // they are dropped before the sum.
    const int big = std::numeric_limits<int>::max();
    struct Entry {
        const char* key;
        int value;
    };
    // Good and bad values are mixed to show that each is judged by itself: the 3 in stars_0_2 and
    // the 1 in RLI survive, while their neighbours fall back to a default. LAST_INDEX 40 is just
    // past the end, as the places run from 0 to 39.
    for (Entry e : {Entry{"UNLOCKED_PROGRSS_0", 3}, Entry{"UNLOCKED_PROGRSS_1", -5}, Entry{"UNLOCKED_PROGRSS_2", big},
                    Entry{"stars_0_0", big}, Entry{"stars_0_1", big}, Entry{"stars_0_2", 3}, Entry{"stars_1_0", -1},
                    Entry{"RAI", 7}, Entry{"RLI", 1}, Entry{"RANDOM_INDEX_0_AREA", 0},
                    Entry{"RANDOM_INDEX_0_LEVEL", 99}, Entry{"LAST_INDEX", 40}})
        store().setInt(e.key, e.value);
    engine::Log::Capture log;
    LevelLoader* loader = makeLoader({area(3), area(2), area(2)});

    // All the rejected entries share a single warning, which lists them as key=value.
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("UNLOCKED_PROGRSS_1=-5")) << log.entries()[0].message;
    EXPECT_EQ(loader->GetTotalStarCount(), 3);
    EXPECT_EQ(loader->areaDefinitions[0].completedCount(), 3);
    EXPECT_EQ(loader->areaDefinitions[1].completedCount(), 0);
    EXPECT_EQ(loader->areaDefinitions[2].completedCount(), 0);
    // Area 0 is complete and area 1 asks for no stars, so play stands at area 1. Its stored -5
    // counts as 0, which gives level 0.
    EXPECT_EQ(LevelLoader::Last_ai(), 1);
    EXPECT_EQ(LevelLoader::Last_li(), 0);
    EXPECT_EQ(loader->randomAreaIndex->value(), 0);
    EXPECT_EQ(loader->randomLevelIndex->value(), 1);
    EXPECT_EQ(loader->LastRandomIndex->value(), 0);
    EXPECT_FALSE(loader->checkcontainment(0, 99));
    // Level 99 does not exist in area 0, so the whole place is emptied to -1, including its valid
    // area number.
    EXPECT_EQ(loader->randomlevelcollection[0].value(), -1);
    // Slot 5 is past the end of the last area and is filled by the random choice. That still works
    // because the bad RAI became 0, which makes the choice area 0, level 1.
    EXPECT_NE(LevelLoader::FetchAppropriateDefinition(2, 5), nullptr);
    EXPECT_EQ(store().getInt("stars_0_0"), big);  // left alone until the game writes it
}

// Before the downloadable areas came, area 10 was the last one and endless play counted on past its
// end; with areas after it, that area is simply complete.
TEST_F(ProgressionTest, EndlessProgressPastAnAreaThatIsNoLongerLastCompletesIt) {
    store().setInt("UNLOCKED_PROGRSS_0", 7);
    store().setInt("stars_0_0", 3);
    engine::Log::Capture log;
    LevelLoader* loader = makeLoader({area(2), area(3)});
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 0);
    // A count above the area's size is cut down to it, here 7 to 2, and is not reported as a bad
    // value.
    EXPECT_EQ(loader->areaDefinitions[0].completedCount(), 2);
    EXPECT_EQ(LevelLoader::Last_ai(), 1);
    EXPECT_EQ(LevelLoader::Last_li(), 0);
}

// Stored completed counts and stars -> the latest slot.
TEST_F(ProgressionTest, UnlocksNeedTheStarsAndThePreviousAreaComplete) {
    // The latest slot lies in the furthest area that is open, meaning that every area before it is
    // complete and the star total reaches what it asks. The level is that area's completed count.
    // With area 0 complete but only 2 of 3 stars, this gives (0, 3), one past the area's last
    // level.
    struct Case {
        const char* what;
        std::vector<int> completed;  // per area
        int stars;                   // stored on level 0 of area 0
        int lastArea, lastLevel;
        std::vector<bool> unlocked;
    };
    const Case cases[] = {
        {"fresh", {0, 0, 0}, 0, 0, 0, {true, false, false}},
        {"middle of area 0", {2, 0, 0}, 3, 0, 2, {true, false, false}},
        {"area 0 complete, area 1 asks 3 stars", {3, 0, 0}, 3, 1, 0, {true, true, false}},
        {"area 0 complete, too few stars", {3, 0, 0}, 2, 0, 3, {true, false, false}},
        {"area 1 complete, area 2 asks 6", {3, 2, 0}, 3, 1, 2, {true, true, false}},
        {"stars without completion", {1, 2, 0}, 3, 0, 1, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys from the case before would otherwise leak into this one.
        store().deleteAll();
        for (size_t a = 0; a < c.completed.size(); ++a)
            store().setInt(fmt::format("UNLOCKED_PROGRSS_{0}", a), c.completed[a]);
        store().setInt("stars_0_0", c.stars);
        // A loader still alive in the old world would keep its own progress and make the new one
        // remove itself, so each case starts with an empty world.
        world = std::make_unique<engine::World>();
        LevelLoader* loader = makeLoader({area(3), area(2, 3), area(2, 6)});
        EXPECT_EQ(LevelLoader::Last_ai(), c.lastArea);
        EXPECT_EQ(LevelLoader::Last_li(), c.lastLevel);
        for (size_t a = 0; a < c.unlocked.size(); ++a) EXPECT_EQ(loader->IsAreaUnlocked(static_cast<int>(a)), c.unlocked[a]) << a;
    }
}

TEST_F(ProgressionTest, AnAreaWaitingForStarsReportsWhatIsMissing) {
    store().setInt("UNLOCKED_PROGRSS_0", 3);
    store().setInt("stars_0_0", 2);
    store().setInt("stars_0_1", 1);
    LevelLoader* loader = makeLoader({area(3), area(2, 7)});
    // The result is the index of the completed area whose successor lacks stars, not of the locked
    // area itself, and -1 when nothing is waiting.
    EXPECT_EQ(loader->areaWaitingForStars(), 0);
    // The area asks for 7 stars and 2 + 1 are stored, so 4 are missing.
    EXPECT_EQ(loader->starsMissingForArea(1), 4);
    EXPECT_EQ(loader->starsMissingForArea(0), 0);

    // The two calls bring the total to 3 + 1 + 3 = 7, exactly what area 1 asks. Reaching the
    // number is enough, and the area opens without a new loader.
    loader->SetStarFor(loader->areaDefinitions[0].levelDefinitions[2], 3);
    loader->SetStarFor(loader->areaDefinitions[0].levelDefinitions[0], 3);
    EXPECT_EQ(loader->areaWaitingForStars(), -1);
    EXPECT_EQ(loader->starsMissingForArea(1), 0);
    EXPECT_EQ(LevelLoader::Last_ai(), 1);
}

TEST_F(ProgressionTest, NextSlotIgnoresStarsAndRunsPastTheEnd) {
    // Area 1 asks for 100 stars nobody has, yet the slot after (0, 2) is still (1, 0). Whether
    // that slot may be played is a separate question, answered by the unlock checks.
    makeLoader({area(3), area(2, 100), area(2)});
    struct Case {
        int a, l, nextA, nextL;
    };
    const Case cases[] = {
        {0, 0, 0, 1}, {0, 2, 1, 0}, {1, 1, 2, 0}, {2, 1, 2, 2}, {2, 7, 2, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelLoader::GetNextLevel_ai(c.a, c.l), c.nextA) << c.a << "," << c.l;
        EXPECT_EQ(LevelLoader::GetNextLevel_li(c.a, c.l), c.nextL) << c.a << "," << c.l;
    }
}

TEST_F(ProgressionTest, SlotsPastTheEndAreFilledByTheRandomChoice) {
    store().setInt("RAI", 0);
    store().setInt("RLI", 1);
    LevelLoader* loader = makeLoader({area(3), area(2)});
    const LevelDefinition* inside = LevelLoader::FetchAppropriateDefinition(1, 1);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->sequence_AI, 1);
    EXPECT_EQ(inside->sequence_LI, 1);
    // Slot 2 is the first past the end and 9 lies well beyond it. Both give the same level, since
    // the fill depends on the stored choice and not on the slot.
    for (int li : {2, 9}) {
        const LevelDefinition* past = LevelLoader::FetchAppropriateDefinition(1, li);
        ASSERT_NE(past, nullptr);
        // Comparing addresses shows that the fill is the area's own definition and not a copy.
        EXPECT_EQ(past, &loader->areaDefinitions[0].levelDefinitions[1]);
    }
    // Only the last area runs on; elsewhere a slot past the end has no level.
    EXPECT_EQ(LevelLoader::FetchAppropriateDefinition(0, 3), nullptr);
    EXPECT_EQ(LevelLoader::FetchAppropriateDefinition(2, 0), nullptr);
}

TEST_F(ProgressionTest, RingWrapsAfterItsLastPlace) {
    LevelLoader* loader = makeLoader({area(3)}, 3);
    // Four levels go through three places: 0, 1, 2, then 0 again, which leaves the write place at
    // 1. Level 3 is not in this area, but the ring takes it without checking.
    for (int i = 0; i < 4; ++i) {
        loader->AddtoRandomException(0, i);
        loader->changerandomindex();
    }
    EXPECT_EQ(loader->LastRandomIndex->value(), 1);
    EXPECT_TRUE(loader->checkcontainment(0, 3));  // written over place 0
    EXPECT_FALSE(loader->checkcontainment(0, 0));
    EXPECT_TRUE(loader->checkcontainment(0, 2));
    EXPECT_EQ(store().getInt("RANDOM_INDEX_0_LEVEL"), 3);
    EXPECT_EQ(store().getInt("LAST_INDEX"), 1);

    // The store is kept on purpose, so the next loader finds a write place of 1 for a ring that
    // has no places.
    world = std::make_unique<engine::World>();
    LevelLoader* empty = makeLoader({area(3)}, 0);
    EXPECT_TRUE(empty->randomlevelcollection.empty());
    // With an empty ring there is nowhere to write and no size to wrap by, so both calls must
    // leave it empty.
    empty->AddtoRandomException(0, 0);
    empty->changerandomindex();
    EXPECT_FALSE(empty->checkcontainment(0, 0));
}

TEST_F(ProgressionTest, ASecondLoaderRemovesItselfAndTheFirstKeepsTheProgress) {
    LevelLoader* first = makeLoader({area(3)});
    first->SetStarFor(first->areaDefinitions[0].levelDefinitions[0], 2);
    makeLoader({area(5)});
    // The extra loader is gone after a tick. Its five-level area is dropped with it, and the first
    // loader's stars stay.
    tick();
    EXPECT_EQ(LevelLoader::instance(), first);
    EXPECT_EQ(world->findObjectsOfType<LevelLoader>().size(), 1u);
    EXPECT_EQ(first->GetTotalStarCount(), 2);
}

TEST_F(ProgressionTest, AllLevelsUnlockedOnlyInTestMode) {
    for (bool testMode : {false, true}) {
        world = std::make_unique<engine::World>();
        // The fields are set before construction ends so that the loader sees them when it starts.
        // That is when it clears allLevelsUnlocked unless test mode is on.
        world->beginConstruction();
        auto* l = world->createObject("LevelLoader")->addComponent<LevelLoader>();
        l->areaData = {area(2)};
        l->testMode = testMode;
        l->allLevelsUnlocked = true;
        world->endConstruction();
        EXPECT_EQ(l->allLevelsUnlocked, testMode);
    }
}

}  // namespace
}  // namespace flowtest
