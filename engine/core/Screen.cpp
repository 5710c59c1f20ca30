/*
 * Keeps the screen's size, density and wanted frame rate in one process-wide state; the frame rate
 * is only stored here.
 */
#include "engine/core/Screen.h"

namespace engine {
namespace {

struct ScreenState {
    int width = 540, height = 960;
    float dpi = 160.0f;
    int targetFrameRate = -1;
};

ScreenState& state() {
    static ScreenState s;
    return s;
}

}  // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
float Screen::dpi() { return state().dpi; }
int Screen::targetFrameRate() { return state().targetFrameRate; }
void Screen::setTargetFrameRate(int fps) { state().targetFrameRate = fps; }

void Screen::set(int width, int height, float dpi) {
    ScreenState& s = state();
    // Sizes are at least 1, so a 0 x 0 window becomes 1 x 1 and ratios of the two stay finite.
    s.width = width > 0 ? width : 1;
    s.height = height > 0 ? height : 1;
    s.dpi = dpi > 0 ? dpi : 160.0f;
}

}  // namespace engine
