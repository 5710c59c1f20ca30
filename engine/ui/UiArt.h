#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Sprite.h"

namespace engine {

// The game's UI art, drawn in code. The content generator paints it into the resources under
// "UiArt/" (a PNG and a .sprite.json with the border per piece), and the game loads it from there at
// first use, painting only what is not there. Shapes are white (tinted by the image colour) unless they
// carry their own colours (the stars). Art is drawn at twice its canvas size (pixelsPerUnit 2) so that
// it stays crisp on big screens; the sliced pieces carry their 9-slice border.
namespace UiArt {
inline constexpr std::string_view kFolder = "UiArt/";
std::shared_ptr<Sprite> roundedPanel();      // sliced, radius 20 units, soft drop shadow
std::shared_ptr<Sprite> pillButton();        // sliced, candy button: darker lip below, gloss on top
std::shared_ptr<Sprite> circle();
std::shared_ptr<Sprite> star();              // gold, glossy, outlined
std::shared_ptr<Sprite> starOutline();       // the empty star slot, white outline on a faint fill
std::shared_ptr<Sprite> lockIcon();
std::shared_ptr<Sprite> playIcon();          // a rounded triangle pointing right
std::shared_ptr<Sprite> hand();              // pointing hand for hints, outlined to read on any ground
std::shared_ptr<Sprite> checkMark();
std::shared_ptr<Sprite> gear();
std::shared_ptr<Sprite> arrowLeft();
std::shared_ptr<Sprite> arrowRight();
std::shared_ptr<Sprite> minimize();          // a chevron down onto a bar: tuck a window away
std::shared_ptr<Sprite> progressBarFrame();  // sliced trough with a white rim
std::shared_ptr<Sprite> progressBarFill();   // glossy bar for a horizontally filled image
// The colour aid's patterns over a round swatch (index 0 dots, 1 stripes, 2 zigzags, 3 stars), four
// cells across, the same shapes the cake shader draws on the cream.
std::shared_ptr<Sprite> pattern(int index);

// By the names "panel", "pill", "circle", "star", "starOutline", "lock", "play", "hand", "check", "gear",
// "arrowLeft", "arrowRight", "minimize", "barFrame", "barFill", "patternDots", "patternStripes",
// "patternZigzag", "patternStars"; null for any other name.
std::shared_ptr<Sprite> byName(std::string_view name);
const std::vector<std::string>& names();
// Painted now, whatever is baked (for the content generator).
std::shared_ptr<Sprite> paint(std::string_view name);
}  // namespace UiArt

}  // namespace engine
