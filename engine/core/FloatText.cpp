/*
 * Converts floats to and from text, with the standard library's functions where it has them for
 * floats and with strtof and snprintf otherwise. Both parsers give an empty optional on failure.
 */
#include "engine/core/FloatText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace engine {

#if defined(__cpp_lib_to_chars)

std::optional<float> parseFloat(std::string_view text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over counts as failure: "1.5x" stops at the x and is rejected rather than read as
    // 1.5.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string shortestText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from result.ptr.
    return std::string(buffer, result.ptr);
}

#else

std::optional<float> parseFloat(std::string_view text) {
    // from_chars takes no sign but '-', no spaces and no hex: keep strtof to the same.
    if (text.empty() || text.size() > 64) return std::nullopt;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+')) return std::nullopt;
    if (text.front() == '+') return std::nullopt;
    // A string_view need not end in a zero, which strtof relies on to stop.
    const std::string copy(text);
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::string shortestText(float value) {
    char buffer[32];
    // Nine significant digits are enough to tell any two floats apart. 0.5 already reads back at
    // one digit, while 0.125 needs three.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

#endif

}  // namespace engine
