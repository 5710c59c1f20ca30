/*
 * Checks the weighted pickers, from plain weights to ones that correct themselves by past picks.
 * ChancedList rolls by fixed weights, and PseudoChancedList shifts them using a bounded history.
 * PseudoRandomArbitrator does the same over its whole history, and ChanceKeeper builds its list in
 * Init. Tests that depend on random picks mostly seed the shared generator first, and the exact
 * checks are written to hold whichever item comes up.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/foundation/ChanceKeeper.h"
#include "game/foundation/ChancedList.h"
#include "game/foundation/PseudoChancedList.h"
#include "game/foundation/PseudoRandomArbitrator.h"

namespace {

using engine::Log;
using engine::LogLevel;

TEST(ChancedList, ZeroWeightIsNeverPickedAndSharesFollowWeights) {
    engine::Random::seed(11);
    Tessarin::ChancedList<std::string> list;
    list.Add("first", 1.0f);
    list.Add("never", 0.0f);
    list.Add("third", 3.0f);
    int first = 0;
    int third = 0;
    const int rolls = 8000;
    for (int i = 0; i < rolls; ++i) {
        const std::string pick = list.Roll();
        ASSERT_NE(pick, "never");
        (pick == "first" ? first : third)++;
    }
    EXPECT_EQ(first + third, rolls);
    // The share is 1 / (1 + 3) = 0.25. With 8000 rolls the standard deviation is about 0.005, so
    // 0.03 leaves wide room.
    EXPECT_NEAR(first / static_cast<double>(rolls), 0.25, 0.03);
}

TEST(ChancedList, EmptyListFallsThroughToDummy) {
    Tessarin::ChancedList<int> list;
    list.dummy = -7;
    Log::Capture log;
    EXPECT_EQ(list.Roll(), -7);
    EXPECT_TRUE(log.contains("Fallen Through!!"));

    list.Add(3, 1.0f);
    list.Clear();
    EXPECT_EQ(list.count, 0);
    // Clear empties the items but keeps dummy, so the fallback is still -7.
    EXPECT_EQ(list.Roll(), -7);
}

TEST(ChancedList, ChanceOfAbsentItemIsAnErrorThatChangesNothing) {
    Tessarin::ChancedList<int> list;
    list.Add(1, 1.0f);
    list.Add(2, 2.0f);
    list.Add(1, 5.0f);
    Log::Capture log;
    list.ResetChanceFor(9, 4.0f);
    EXPECT_EQ(log.countContaining("Item not found"), 1);
    EXPECT_EQ(list.chances, (std::vector<float>{1.0f, 2.0f, 5.0f}));
    // Reading an absent item gives 0 and logs again, so a 0 alone does not tell an absent item
    // from one of zero weight.
    EXPECT_EQ(list.GetChanceFor(9), 0.0f);
    EXPECT_EQ(log.countContaining("Item not found"), 2);

    list.ResetChanceFor(1, 4.0f);  // first match only
    EXPECT_EQ(list.chances, (std::vector<float>{4.0f, 2.0f, 5.0f}));
    EXPECT_EQ(list.GetChanceFor(1), 4.0f);
    EXPECT_EQ(list.count, 3);
}

TEST(PseudoChancedList, FirstRollShiftsWeightsAwayFromThePick) {
    engine::Random::seed(3);
    Tessarin::PseudoChancedList<char> list;
    list.Refresh(20, 1.0f);
    list.Add('a', 0.5f);
    list.Add('b', 0.5f);
    const char pick = list.Roll();
    const int picked = pick == 'a' ? 0 : 1;
    // Strength is tightness times how full the history is: 1.0 * 1 / 20 = 0.05. The pick has a
    // share of 1, so its weight becomes 0.5 + (0.5 - 1) * 0.05 = 0.475; the other has a share of 0
    // and becomes 0.5 + 0.5 * 0.05 = 0.525.
    EXPECT_FLOAT_EQ(list.pseudoStrength(), 0.05f);
    EXPECT_FLOAT_EQ(list.chances[picked], 0.475f);
    EXPECT_FLOAT_EQ(list.chances[1 - picked], 0.525f);
    EXPECT_EQ(list.chancesOriginal, (std::vector<float>{0.5f, 0.5f}));
}

TEST(PseudoChancedList, NegativeTightnessFavoursTheLastPick) {
    engine::Random::seed(5);
    Tessarin::PseudoChancedList<char> list;
    list.Refresh(20, -0.5f);
    list.Add('a', 0.25f);
    list.Add('b', 0.75f);
    const int picked = list.Roll() == 'a' ? 0 : 1;
    EXPECT_EQ(list.pseudoStrength(), 0.0f);
    // Negative tightness adds its size times the item's share to the original weight. The result
    // is not held to 1: picking 'b' gives 0.75 + 0.5 = 1.25.
    EXPECT_FLOAT_EQ(list.chances[picked], list.chancesOriginal[picked] + 0.5f);
    EXPECT_FLOAT_EQ(list.chances[1 - picked], list.chancesOriginal[1 - picked]);
}

TEST(PseudoChancedList, HistoryIsBoundedAndStrengthFull) {
    engine::Random::seed(9);
    Tessarin::PseudoChancedList<int> list;
    list.Refresh(5, 2.0f);
    for (int i = 0; i < 3; ++i) list.Add(i, 1.0f);
    list.Normalize();
    EXPECT_FLOAT_EQ(list.chancesOriginal[0], 1.0f / 3.0f);
    for (int i = 0; i < 30; ++i) list.Roll();
    EXPECT_EQ(list.pseudoList.size(), 5u);
    // Once five picks fill the history the strength stays at the full tightness, 2.0 * 5 / 5.
    EXPECT_FLOAT_EQ(list.pseudoStrength(), 2.0f);
    for (float c : list.chances) {
        // An item filling the whole history would come to 1/3 + (1/3 - 1) * 2 = -1, so the lower
        // bound matters here.
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 1.0f);
    }
}

TEST(PseudoChancedList, DegenerateSettingsStayUsable) {
    Tessarin::PseudoChancedList<int> list;
    list.Refresh(0, 1.0f);  // no history length would divide by zero
    EXPECT_EQ(list.pseudoSize, 1);
    list.Add(1, 0.0f);
    list.Add(2, 0.0f);
    list.Normalize();  // all zero: left as is, not NaN
    EXPECT_EQ(list.chancesOriginal, (std::vector<float>{0.0f, 0.0f}));
    Log::Capture log;
    for (int i = 0; i < 5; ++i) list.Roll();
    for (float c : list.chances) EXPECT_FALSE(std::isnan(c));
    EXPECT_EQ(list.pseudoList.size(), 1u);
}

TEST(PseudoRandomArbitrator, CorrectsByTheWholeHistory) {
    engine::Random::seed(1);
    // With multiplier 1 and two even ids, the id just picked has a share of 1 and drops to 0.
    Tessarin::PseudoRandomArbitrator arbitrator({{u'a', 0.5f}, {u'b', 0.5f}}, 1.0f);
    const char16_t first = arbitrator.Arbitrate();
    ASSERT_TRUE(first == u'a' || first == u'b');
    // The first id falls to 0.5 + (0.5 - 1) * 1 = 0 and the other rises to 1, which leaves no
    // chance in the second pick.
    EXPECT_EQ(arbitrator.Arbitrate(), first == u'a' ? u'b' : u'a');
    EXPECT_EQ(arbitrator.totalOccurances, 2.0f);
    EXPECT_EQ(arbitrator.data[0].occurances, 1.0f);
}

TEST(PseudoRandomArbitrator, ShortBaseCanFallThroughOnTheFirstPick) {
    engine::Random::seed(2);
    Log::Capture log;
    int fallen = 0;
    for (int i = 0; i < 200; ++i) {
        // A new arbitrator each time keeps every pick a first one, with no history to correct the
        // weights. They sum to 0.2 and are not normalized, so about 160 of 200 picks should fall
        // through.
        Tessarin::PseudoRandomArbitrator arbitrator({{u'x', 0.1f}, {u'y', 0.1f}}, 1.0f);
        if (arbitrator.Arbitrate() == u'?') ++fallen;
    }
    EXPECT_GT(fallen, 100);
    EXPECT_EQ(log.countContaining("We are in trouble here!!"), fallen);
}

TEST(ChanceKeeper, RollsOnlyAfterInit) {
    Tessarin::ChanceKeeper<std::string> keeper;
    keeper.options = {{"Decor/Star", 1.0f}, {"Decor/Heart", 3.0f}};
    Log::Capture log;
    EXPECT_EQ(keeper.Roll(), "");
    EXPECT_TRUE(log.contains("Chance Manager not initialized..."));

    keeper.Init();
    ASSERT_TRUE(keeper.clist.has_value());
    EXPECT_EQ(keeper.clist->pseudoSize, 10);
    EXPECT_EQ(keeper.clist->tightnessFactor, 10.0f);
    // Init normalizes the options: 1 and 3 become 1/4 and 3/4.
    EXPECT_EQ(keeper.clist->chancesOriginal, (std::vector<float>{0.25f, 0.75f}));
    for (int i = 0; i < 20; ++i) {
        const std::string pick = keeper.Roll();
        EXPECT_TRUE(pick == "Decor/Star" || pick == "Decor/Heart") << pick;
    }
}

}  // namespace
