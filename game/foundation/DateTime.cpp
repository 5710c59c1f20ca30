/*
 * Converts between clock time, calendar fields and text, using chrono's calendar for day counts
 * and validity.
 */
#include "game/foundation/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

std::int64_t daysSinceEpoch(const DateTime& t) {
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                              day{static_cast<unsigned>(t.day)}};
    return sys_days(date).time_since_epoch().count();
}

}  // namespace

DateTime DateTime::now() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool DateTime::isValid() const {
    // Ranges are checked before the casts, as chrono's month and day cannot hold arbitrary
    // integers; ok() then rejects days such as 30 February.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    return date.ok() && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::int64_t DateTime::secondsSince(const DateTime& earlier) const {
    const auto secondsOfDay = [](const DateTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; };
    // From 28 February 2021 23:59:50 to 1 March 00:00:10 is one day: 86400 + 10 - 86390 = 20
    // seconds.
    return (daysSinceEpoch(*this) - daysSinceEpoch(earlier)) * 86400 + secondsOfDay(*this) -
           secondsOfDay(earlier);
}

std::string DateTime::toString() const {
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%04d %d:%02d:%02d %s", month, day, year, hour12, minute, second,
                  hour < 12 ? "AM" : "PM");
    return text;
}
