#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

// A piece of text with one style. Unset fields take the Text's own values.
struct TextSpan {
    std::string text;
    std::optional<float> size;
    std::optional<Color> color;
    bool bold = false;

    bool operator==(const TextSpan&) const = default;
};

// Splits text with the tags <size=N>, <color=#RRGGBB>, <color=#RRGGBBAA>, <color='name'> (also "name"
// or a bare name) and <b>, each closed by </size>, </color>, </b>, into styled spans. A tag that does not
// parse, is never closed, or closes something that is not open is kept as plain text.
std::vector<TextSpan> parseRichText(std::string_view text);

// red, green, blue, yellow, magenta, cyan, white, black, grey/gray, orange, purple and a few more.
std::optional<Color> namedColor(std::string_view name);

}  // namespace engine
