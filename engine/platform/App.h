#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "engine/platform/AppOptions.h"
#include "engine/platform/FrameCosts.h"

namespace engine {

class World;
class Renderer;
class Texture;

// The frame loop: window (or offscreen surface) and GL context, input, the world's tick, the 3D pass,
// the overlay passes (the UI), screenshots and the swap.
//
// Each frame: poll events into Input (mouse or first touch as the primary pointer, keys), frame-start
// hooks, world.tick(dt), Renderer, overlay passes, screenshot when due, swap. The window's close button
// and Ctrl+Q quit; Escape is a key like any other, for the game.
class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Window, GL context, renderer and audio (as the mode asks). False, with an error line, when the
    // window or the context cannot be made.
    bool open();
    // One frame; false once the app should stop (a limit reached, quit asked for, or not open).
    bool frame(World& world);
    void close();
    // open, frames until the end, close. Returns the process exit code: 0, or 1 when open failed.
    // In the browser the page drives the frames: run() returns at once (the world must outlive it),
    // and the end hook receives the exit code once the frames end.
    int run(World& world);
    void setEndHook(std::function<void(int exitCode)> hook);

    void requestQuit();
    bool quitRequested() const;

    // Called after the 3D pass of every frame with the drawable size in pixels, in the order added.
    // GL state on entry: the default framebuffer, full viewport, no depth test, culling, blending or
    // scissor. Not called in Headless mode. Returns an id for removeOverlayPass.
    int addOverlayPass(std::function<void(int width, int height)> pass);
    void removeOverlayPass(int id);
    // An overlay pass tells what it sent to the GPU, counted with the frame's uploads in renderCosts.
    void countOverlayUpload(std::size_t bytes);
    // Called every frame after the events are polled and before the world ticks (scripted input, bots).
    int addFrameStartHook(std::function<void()> hook);
    void removeFrameStartHook(int id);
    // Draws this frame (also when rendering is on demand) and hands the finished picture, UI included,
    // row 0 at the bottom, to `look` before the swap. Ask before the world ticks (a frame-start hook).
    // Nothing is handed over without a renderer (Headless mode).
    void requestCapture(std::function<void(const Texture& frame)> look);
    // Asked at each rendered frame's start, before the world ticks: what the frame is part of in
    // renderCosts (the game says which; FrameStage::Other without it).
    void setStageTest(std::function<FrameStage()> test);
    // Called by close() while the GL context is still current, to release GL objects (the UI's), and when
    // a lost context is rebuilt (their names are then dead).
    int addCloseHook(std::function<void()> hook);

    // CPU time of each frame's tick, render and overlays.
    FrameCosts frameCosts() const;
    // Asked after each frame's work: milliseconds of it that were not the game's (a bot playing inside
    // the tick), left out of frameCosts.
    void leaveOutOfFrameCosts(std::function<double()> takeMilliseconds);
    RenderCosts renderCosts() const;  // of the scene renderer; no frames when nothing is rendered
    int frames() const;
    float gameSeconds() const;  // unscaled game time since open
    Renderer* renderer() const;  // null in Headless mode or before open
    const AppOptions& options() const;

#ifdef __EMSCRIPTEN__
    World* runningWorld() const;  // for the page's frame callback
    void endRun();
    // The page's WebGL context came back after a loss: every GL object is made again.
    void rebuildGraphics();
#endif

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
