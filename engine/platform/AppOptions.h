#pragma once
#include <string>

namespace engine {

enum class AppMode {
    Window,     // a real window, real clock
    Offscreen,  // real GL rendering without a window (SDL's offscreen driver), virtual clock
    Headless,   // no window and no GL, virtual clock
};

struct AppOptions {
    AppMode mode = AppMode::Window;
    std::string title = "Frosting";
    int width = 540;  // logical window size, portrait; the drawable may be larger on high-DPI screens
    int height = 960;
    float fixedDt = 1.0f / 60.0f;  // frame time of the virtual clock (Offscreen, Headless)
    int maxFrames = -1;            // stop after that many frames; negative: no limit
    float maxSeconds = -1.0f;      // stop after that much unscaled game time; negative: no limit
    std::string screenshot;        // PNG to write; empty: none
    float screenshotAt = -1.0f;    // game seconds; negative: the last frame
    bool vsync = true;             // window mode, capped further by Screen::targetFrameRate
    bool gles = false;             // an OpenGL ES 3.0 context, as on phones, instead of GL 3.3 core
    int samples = 4;               // multisampling; 0 for none (about halves a software-rendered frame)
    bool renderOnDemand = false;   // Offscreen: draw only frames a capture or screenshot asks for
    std::string renderLog;         // a line a rendered frame: its stage, draw calls, bytes sent; empty: none
};

}  // namespace engine
