#pragma once

namespace engine {

// In the browser the page paints the splash's picture as soon as it loads, long before the game draws
// its first frame: this is how long the player has been looking at it, in real seconds. 0 outside the
// browser, before the page painted it, and on a virtual clock (runs that must repeat exactly).
float pageSplashSeconds();

}  // namespace engine
