/*
 * Converts the integers and dates of persistent values between text and memory. dateFromText
 * splits at "##" and passes each part to GetValue, which turns unreadable text into 0;
 * DateTime::isValid then decides whether the six numbers stand as a date.
 */
#include "game/foundation/HardDataBase.h"

#include <cctype>
#include <limits>

namespace foundation {

int HardDataCommon::GetValue(std::string_view valueStr) {
    // Surrounding blanks and one sign are allowed; anything else, or a number out of range, is 0.
    while (!valueStr.empty() && std::isspace(static_cast<unsigned char>(valueStr.front()))) valueStr.remove_prefix(1);
    while (!valueStr.empty() && std::isspace(static_cast<unsigned char>(valueStr.back()))) valueStr.remove_suffix(1);
    bool negative = false;
    if (!valueStr.empty() && (valueStr.front() == '-' || valueStr.front() == '+')) {
        negative = valueStr.front() == '-';
        valueStr.remove_prefix(1);
    }
    if (valueStr.empty()) return 0;
    long long result = 0;
    for (char c : valueStr) {
        if (c < '0' || c > '9') return 0;
        result = result * 10 + (c - '0');
        // Stops before long long can overflow, yet lets 2147483648 through, because with a minus
        // sign it is the smallest int. Without the sign, the check after the loop turns it into 0.
        if (result > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return 0;
    }
    if (negative) result = -result;
    if (result > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(result);
}

std::string HardDataCommon::dateToText(const DateTime& value) {
    return std::to_string(value.year) + "##" + std::to_string(value.month) + "##" + std::to_string(value.day) +
           "##" + std::to_string(value.hour) + "##" + std::to_string(value.minute) + "##" +
           std::to_string(value.second);
}

std::optional<DateTime> HardDataCommon::dateFromText(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("##", start);
        // "2021##3##5" gives "2021", "3" and "5"; two separators in a row give an empty part,
        // which GetValue reads as 0.
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    // Parts after the sixth are ignored.
    if (parts.size() < 6) return std::nullopt;
    const DateTime date{GetValue(parts[0]), GetValue(parts[1]), GetValue(parts[2]),
                        GetValue(parts[3]), GetValue(parts[4]), GetValue(parts[5])};
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace foundation
