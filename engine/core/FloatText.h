#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Floats to and from text without the locale: the whole text must be the number. The browser
// toolchain's libc++ has no floating-point from_chars/to_chars, so these stand in for them.
std::optional<float> parseFloat(std::string_view text);
// The shortest text that reads back as the same float.
std::string shortestText(float value);

}  // namespace engine
