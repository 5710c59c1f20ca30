#pragma once
#include <memory>
#include <string_view>

#include "engine/math/Math.h"
#include "game/foundation/TessarinHardData.h"

// The colour aid: when on, every cream colour carries its own pattern (dots, stripes, zigzags, stars,
// by colour index) on the cake, on the piped strands, on its swatch and in the design preview, so that
// a design can be matched without telling hues apart. Stored with the other settings; off by default.
namespace colourAid {

inline constexpr const char* KEY = "SETTINGS_colour_aid";
// The shader global the cake and strand shaders read (engine/render/Shaders.cpp draws the patterns).
inline constexpr std::string_view SHADER_GLOBAL = "_ColourAid";
// A piped cream material's pattern: colour index plus one.
inline constexpr std::string_view PATTERN_PROPERTY = "_Pattern";

// Loaded at first use (tests reset it to read a fresh store).
inline std::unique_ptr<Tessarin::HardData<bool>> _enabled;
bool enabled();
// Stores the choice and switches the patterns on or off at once.
void setEnabled(bool on);
// Tells the running world's shaders the stored choice (at start-up, and after a new world).
void apply();

// The swatch art of colour index i (0..3): "patternDots", "patternStripes", "patternZigzag", "patternStars".
std::string_view patternArt(int index);
// The colour the pattern is drawn in over a cream: darker on light creams, lighter on dark ones.
engine::Color markColour(const engine::Color& cream);

}  // namespace colourAid
