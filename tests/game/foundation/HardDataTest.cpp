/*
 * Tests the two HardData templates, Tessarin's and Corvane's, which keep a value in memory and
 * mirror it to the shared preference store. A value is loaded once, in the constructor, and every
 * setValue writes straight through. The store entry is found by key alone, but each type in each
 * copy has its own static key list, which drives the duplicate warning and the bulk reset. That is
 * why a reset in one copy leaves the other copy's entries in place.
 */
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
#include "game/foundation/CorvaneHardData.h"
#include "game/foundation/TessarinHardData.h"

namespace {

using engine::Log;
using engine::LogLevel;
using engine::PreferenceStore;

// Tessarin's copy converts to its value implicitly, while Corvane's must be read through value().
static_assert(std::is_convertible_v<Tessarin::HardData<int>, int>);
static_assert(!std::is_convertible_v<Corvane::HardData<int>, int>);

// Every test starts from an empty shared store. Key lists live for the whole run, so each test
// uses keys of its own.
class HardDataTest : public ::testing::Test {
protected:
    // HardData reads the shared store in its constructor, so the store has to be in place before a
    // test makes any.
    void SetUp() override { PreferenceStore::installShared(PreferenceStore::openInMemory()); }
    void TearDown() override { PreferenceStore::installShared(nullptr); }
    PreferenceStore& store() { return PreferenceStore::shared(); }
};

TEST_F(HardDataTest, AbsentKeyKeepsTheInitialValueAndStoresNothing) {
    Tessarin::HardData<int> number("absent_int", 5);
    Tessarin::HardData<bool> flag("absent_bool", true);
    Tessarin::HardData<float> ratio("absent_float", 0.5f);
    Tessarin::HardData<std::string> text("absent_string", "hi");
    Corvane::HardData<DateTime> when("absent_date", DateTime{2021, 3, 5, 7, 4, 9});
    EXPECT_EQ(number.value(), 5);
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(ratio.value(), 0.5f);
    EXPECT_EQ(text.value(), "hi");
    EXPECT_EQ(when.value(), (DateTime{2021, 3, 5, 7, 4, 9}));
    // Construction must not write the initial value back, or a later change of that default would
    // never reach a player with no saved entry.
    for (const char* key : {"absent_int", "absent_bool", "absent_float", "absent_string", "absent_date"})
        EXPECT_FALSE(store().hasKey(key)) << key;
}

TEST_F(HardDataTest, StoredEntryWinsOverTheInitialValue) {
    store().setInt("stored_int", 9);
    store().setFloat("stored_float", 2.25f);
    store().setString("stored_string", "saved");
    store().setInt("stored_bool", 7);  // written by someone else: anything but 0 is true
    EXPECT_EQ(Tessarin::HardData<int>("stored_int", 5).value(), 9);
    EXPECT_EQ(Tessarin::HardData<float>("stored_float", 1.0f).value(), 2.25f);
    EXPECT_EQ(Tessarin::HardData<std::string>("stored_string", "").value(), "saved");
    EXPECT_TRUE(Tessarin::HardData<bool>("stored_bool", false).value());
    // An entry of another kind leaves the value as it was.
    EXPECT_EQ(Tessarin::HardData<int>("stored_string", 5).value(), 5);
}

TEST_F(HardDataTest, WritesGoThroughAtOnceAndComeBackInALaterRun) {
    TempFolder folder;
    // Replaces the in-memory store from SetUp, which could not outlast a reopening.
    PreferenceStore::installShared(PreferenceStore::open(folder / "prefs.db"));
    {
        Tessarin::HardData<int> stars("run_stars", 0);
        Tessarin::HardData<bool> sound("run_sound", true);
        Corvane::HardData<std::string> version("run_version", "");
        stars.setValue(3);
        sound.setValue(false);
        version.setValue("v7");
        EXPECT_EQ(store().getInt("run_stars"), 3);
        // The fallback of -1 tells a stored false, 0, from a missing entry.
        EXPECT_EQ(store().getInt("run_sound", -1), 0);
        sound.setValue(true);
        EXPECT_EQ(store().getInt("run_sound", -1), 1);
        // Ends on false, the opposite of the initial value used after reopening, so a failed load
        // would show.
        sound.setValue(false);
    }
    // The argument is evaluated before the swap, so the file is opened again while the first store
    // is still installed. The values must already be in the file by then.
    PreferenceStore::installShared(PreferenceStore::open(folder / "prefs.db"));  // the next start
    EXPECT_EQ(Tessarin::HardData<int>("run_stars", 0).value(), 3);
    EXPECT_FALSE(Tessarin::HardData<bool>("run_sound", true).value());
    EXPECT_EQ(Corvane::HardData<std::string>("run_version", "").value(), "v7");
}

TEST_F(HardDataTest, TwoObjectsWithOneKeyDoNotSeeEachOther) {
    Log::Capture log;
    Tessarin::HardData<int> first("shared_key", 1);
    Tessarin::HardData<int> second("shared_key", 1);
    first.setValue(10);
    // The second object loaded before the write and never reads the store again. Only an object
    // built afterwards sees 10.
    EXPECT_EQ(second.value(), 1);
    EXPECT_EQ(Tessarin::HardData<int>("shared_key", 1).value(), 10);
    const int converted = first;
    EXPECT_EQ(converted, 10);
}

TEST_F(HardDataTest, DateIsStoredAsSixFieldsAndLogsWhenLoaded) {
    Corvane::HardData<DateTime> when("date_key", DateTime{});
    when.setValue(DateTime{2020, 12, 31, 23, 59, 59});
    EXPECT_EQ(store().getString("date_key"), "2020##12##31##23##59##59");

    // Capture starts after the first object is built, so only the load of the second one is
    // counted.
    Log::Capture log;
    Corvane::HardData<DateTime> loaded("date_key", DateTime{});
    EXPECT_EQ(loaded.value(), (DateTime{2020, 12, 31, 23, 59, 59}));
    ASSERT_EQ(log.count(LogLevel::Warning), 2);  // the duplicate key, then the date
    EXPECT_EQ(log.entries().back().message, "the date data from player pref: 12/31/2020 11:59:59 PM");
}

TEST_F(HardDataTest, DateTextThatIsNoDateKeepsTheInitialValue) {
    const DateTime initial{2000, 1, 1, 0, 0, 0};
    struct Case {
        const char* text;
        DateTime expected;
    };
    // Text needs at least six parts, and parts after the sixth are ignored. The parsed date must
    // then be valid as a whole: "x" as seconds reads as 0 and passes, but "x" as the month also
    // reads as 0 and is refused. The long year does not fit a 32-bit int.
    const Case cases[] = {
        {"2021##3##5##7##4##9", {2021, 3, 5, 7, 4, 9}},
        {"2021##3##5##7##4##9##extra", {2021, 3, 5, 7, 4, 9}},
        {" 2021##+3##5##7##4##x", {2021, 3, 5, 7, 4, 0}},  // a part that is no integer reads as 0
        {"2021##0##5##7##4##9", initial},                  // month 0
        {"2021##2##29##7##4##9", initial},
        {"2021##3##5##24##0##0", initial},
        {"2021##3##5##7##4", initial},
        {"2021##x##5##7##4##9", initial},
        {"99999999999##3##5##7##4##9", initial},
        {"", initial},
        {"5 March 2021", initial},
    };
    int n = 0;
    Log::Capture log;
    for (const Case& c : cases) {
        // Each case has its own key, so no earlier entry can stand in for the one under test.
        const std::string key = "bad_date_" + std::to_string(n++);
        store().setString(key, c.text);
        EXPECT_EQ(Corvane::HardData<DateTime>(key, initial).value(), c.expected) << c.text;
    }
    // Only errors are ruled out, since a date that loads logs a warning.
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

TEST_F(HardDataTest, ResetDeletesOnlyThatTypesEntries) {
    Tessarin::HardData<int> a("reset_int_a", 0);
    Tessarin::HardData<int> b("reset_int_b", 0);
    Tessarin::HardData<bool> flag("reset_bool", false);
    Tessarin::HardData<float> ratio("reset_float", 0.0f);
    Tessarin::HardData<std::string> text("reset_string", "");
    Corvane::HardData<DateTime> when("reset_date", DateTime{});
    Corvane::HardData<int> corvaneInt("reset_corvane_int", 0);
    a.setValue(1);
    b.setValue(2);
    flag.setValue(true);
    ratio.setValue(0.5f);
    text.setValue("t");
    when.setValue(DateTime{2021, 1, 2, 3, 4, 5});
    corvaneInt.setValue(3);
    // A copy, because the list itself is static and is compared after the reset.
    const auto keysBefore = Tessarin::HardData<int>::keyList;

    Tessarin::HardData<int>::ResetAllHardData();
    EXPECT_FALSE(store().hasKey("reset_int_a"));
    EXPECT_FALSE(store().hasKey("reset_int_b"));
    for (const char* key : {"reset_bool", "reset_float", "reset_string", "reset_date", "reset_corvane_int"})
        EXPECT_TRUE(store().hasKey(key)) << key;
    EXPECT_EQ(a.value(), 1);  // live values stay until written
    // The reset works on the store alone, so memory and store disagree until the next setValue.
    EXPECT_EQ(Tessarin::HardData<int>::keyList, keysBefore);
    a.setValue(4);
    EXPECT_EQ(store().getInt("reset_int_a"), 4);

    Tessarin::HardDataCleaner::Clean();
    // The key list survived the first reset, so reset_int_a, written again since, is found and
    // deleted a second time.
    for (const char* key : {"reset_int_a", "reset_bool", "reset_float", "reset_string"})
        EXPECT_FALSE(store().hasKey(key)) << key;
    EXPECT_TRUE(store().hasKey("reset_date"));
    EXPECT_TRUE(store().hasKey("reset_corvane_int"));  // the other copy's values
    Corvane::HardDataCleaner::Clean();
    EXPECT_FALSE(store().hasKey("reset_corvane_int"));
    // Neither cleaner covers dates: the entry outlives both calls.
    EXPECT_TRUE(store().hasKey("reset_date"));
}

TEST_F(HardDataTest, DuplicateKeysWarnOncePerTypeAndCopy) {
    Log::Capture log;
    // The list is static and holds keys from earlier tests, so the growth is checked rather than
    // the size.
    const auto intKeys = Tessarin::HardData<int>::keyList.size();
    Tessarin::HardData<int> first("dup", 0);
    Tessarin::HardData<bool> otherType("dup", false);
    Corvane::HardData<int> otherCopy("dup", 0);
    // The same key under another type or in the other copy gives no warning, although all three
    // share one store entry.
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
    Tessarin::HardData<int> second("dup", 0);
    ASSERT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_EQ(log.entries()[0].message, "Duplicate keys: dup!");
    // The duplicate is warned about but still added, so the list grows by 2.
    ASSERT_EQ(Tessarin::HardData<int>::keyList.size(), intKeys + 2);
    EXPECT_EQ(Tessarin::HardData<int>::keyList.back(), "dup");
    EXPECT_EQ(second.GetKey(), "dup");
}

TEST_F(HardDataTest, UnsupportedTypeLivesInMemoryOnly) {
    Log::Capture log;
    Tessarin::HardData<double> odd("odd_double", 1.5);
    EXPECT_EQ(odd.type(), Tessarin::HardData<double>::SettingTypes::_UNDEFINEDTYPE);
    // Construction logs twice, first when the type is classified and then when loading is tried.
    // Saving adds a third error below, but the value in memory still changes.
    ASSERT_EQ(log.count(LogLevel::Error), 2);
    EXPECT_EQ(log.entries()[0].message, "Undefined setting type!!!");
    EXPECT_EQ(log.entries()[1].message, "Pref loading not defined for this type");
    odd.setValue(2.5);
    EXPECT_EQ(odd.value(), 2.5);
    EXPECT_EQ(log.entries().back().message, "Pref saving not defined for this type");
    EXPECT_FALSE(store().hasKey("odd_double"));

    EXPECT_EQ(Tessarin::HardData<bool>("t_bool", false).type(), Tessarin::HardData<bool>::SettingTypes::_bool);
    EXPECT_EQ(static_cast<int>(Corvane::HardData<DateTime>("t_date", DateTime{}).type()), 4);
}

}  // namespace
