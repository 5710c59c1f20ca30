/*
 * Checks DateTime's validity test, its differences in seconds, its ordering and its default text,
 * all on fixed values except for one call to now.
 */
#include "game/foundation/DateTime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, ValidOnlyForRealDatesAndTimes) {
    struct Case {
        DateTime value;
        bool valid;
    };
    // February 29 follows the full leap rule: 2000 divides by 400 and has it, 1900 divides only by
    // 100 and does not. The remaining false rows each push one field just out of range.
    const Case cases[] = {
        {{2020, 2, 29, 0, 0, 0}, true},    {{2021, 2, 29, 0, 0, 0}, false}, {{1900, 2, 29, 0, 0, 0}, false},
        {{2000, 2, 29, 23, 59, 59}, true}, {{2021, 4, 31, 0, 0, 0}, false}, {{2021, 13, 1, 0, 0, 0}, false},
        {{2021, 0, 1, 0, 0, 0}, false},    {{2021, 1, 0, 0, 0, 0}, false},  {{0, 1, 1, 0, 0, 0}, false},
        {{2021, 1, 1, 24, 0, 0}, false},   {{2021, 1, 1, 0, 60, 0}, false}, {{2021, 1, 1, 0, 0, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.isValid(), c.valid) << c.value.year << "-" << c.value.month << "-" << c.value.day;
    EXPECT_TRUE(DateTime::now().isValid());
}

TEST(DateTime, SecondsAcrossDaysYearsAndLeapDays) {
    const DateTime newYear{2021, 1, 1, 0, 0, 0};
    EXPECT_EQ(newYear.secondsSince(DateTime{2020, 12, 31, 23, 59, 59}), 1);
    // Two days, because February 29 lies between them in 2020.
    EXPECT_EQ((DateTime{2020, 3, 1, 0, 0, 0}).secondsSince(DateTime{2020, 2, 28, 0, 0, 0}), 2 * 86400);
    EXPECT_EQ(newYear.secondsSince(DateTime{2020, 1, 1, 0, 0, 0}), 366 * 86400);
    // The result is signed: an earlier date minus a later one is negative.
    EXPECT_EQ((DateTime{2020, 1, 1, 0, 0, 0}).secondsSince(newYear), -366 * 86400);
    EXPECT_LT((DateTime{2020, 12, 31, 23, 59, 59}), newYear);
    EXPECT_GT((DateTime{2021, 1, 1, 0, 0, 1}), newYear);
}

TEST(DateTime, DefaultTextIsMonthDayYearWithTwelveHourClock) {
    EXPECT_EQ((DateTime{2021, 3, 5, 7, 4, 9}).toString(), "3/5/2021 7:04:09 AM");
    EXPECT_EQ((DateTime{2021, 12, 25, 0, 0, 0}).toString(), "12/25/2021 12:00:00 AM");
    EXPECT_EQ((DateTime{2021, 12, 25, 12, 30, 0}).toString(), "12/25/2021 12:30:00 PM");
    // The year is padded to four digits and minutes and seconds to two, but month, day and hour
    // are not. Hour 13 shows as 1 PM, and hour 0 as 12 AM.
    EXPECT_EQ((DateTime{999, 1, 1, 13, 5, 59}).toString(), "1/1/0999 1:05:59 PM");
}

}  // namespace
