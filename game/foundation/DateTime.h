#pragma once
#include <compare>
#include <cstdint>
#include <string>

// A calendar date and a time of day to the second, as the device clock shows it (no time zone).
struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;

    // The local date and time now, without the fraction of the second.
    static DateTime now();

    // A real calendar day of the years 1 to 9999 and a real time of day.
    bool isValid() const;

    // Seconds from `earlier` to this one; negative when `earlier` is later.
    std::int64_t secondsSince(const DateTime& earlier) const;

    // The platform's default text form, "M/D/YYYY h:mm:ss AM" (3/5/2021 7:04:09 AM).
    std::string toString() const;

    // Field by field from the year down, which is the order in time.
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};
