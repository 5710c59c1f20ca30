#pragma once
// Internal to engine/assets: a quick reader for the JSON our tools write.
#include <string_view>

#include "engine/assets/JsonFields.h"

namespace engine::json {

// Parses `text` into the same tree nlohmann's parser builds (numbers of the same kinds, a repeated key
// keeps its first place and its last value), or returns false for anything it doesn't take: malformed
// text, but also text it leaves to nlohmann (\u escapes, bytes beyond ASCII, integers beyond 64 bits,
// numbers it would round to zero or infinity). The caller then parses again with nlohmann, which
// gives the tree or words the error. Nesting must have been bounded before.
bool parsePlainJson(std::string_view text, Json& out);

}  // namespace engine::json
