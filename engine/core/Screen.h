#pragma once

namespace engine {

// Size of the drawable area in pixels, and its density. Set by the window; 540 x 960 until then.
class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void set(int width, int height, float dpi);
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);  // -1 for the platform default
};

}  // namespace engine
