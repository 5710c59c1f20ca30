#pragma once
#include <string>
#include <string_view>

namespace cakebake {

// JSON text without the blanks and line breaks outside strings: the engine writes templates and data
// files indented, which for vertex lists is most of the file.
std::string compactJson(std::string_view json);

// A quoted, escaped JSON string.
std::string jsonString(std::string_view text);
// The shortest text that reads back as the same float.
std::string jsonNumber(float value);

}  // namespace cakebake
