/*
 * Runs the game loop over SDL and OpenGL: frame() measures or takes a time step, feeds input,
 * ticks the world, draws it with the overlays, serves captures and screenshots, then swaps and
 * paces. open() has to succeed before frame() does anything, and close() undoes whatever open()
 * got done, including a half-finished attempt. State sits in Impl, where flags such as quit,
 * screenshotPending and capture are set at one point and acted on at a later point of the loop. On
 * the desktop run() loops until frame() returns false; in a browser the page's animation callback
 * calls frame() and finishes through endRun().
 */
#include "engine/platform/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/PointerMapping.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Renderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// A page never quits to a blank canvas: leaving it is the browser's business.
#ifdef __EMSCRIPTEN__
constexpr bool windowCanQuit = false;
#else
// Gates the quit event, the close button and the quit key in handle(); requestQuit() works on
// either platform.
constexpr bool windowCanQuit = true;
#endif

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An ordered list of callbacks with ids counted up from 1 and not reused: two adds, remove(1) and
// another add leave ids 2 and 3. Removing an unknown id does nothing. The loops that call hooks
// walk a copy of the list, so a hook may add or remove hooks while running; such a change takes
// effect from the next pass, and a hook removed during a pass is still called in it.
template <class F>
struct Hooks {
    std::vector<std::pair<int, F>> list;
    int next = 0;
    int add(F f) {
        list.emplace_back(++next, std::move(f));
        return next;
    }
    void remove(int id) { std::erase_if(list, [id](const auto& p) { return p.first == id; }); }
};

}  // namespace

struct App::Impl {
    AppOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Renderer> renderer;
    // Set once SDL's video subsystem is up, so close() shuts it down only if this app started it.
    bool sdlVideo = false;
    bool opened = false;
    bool quit = false;
    // True from open() until the run's one screenshot has been dealt with; stays false when no
    // file is asked for.
    bool screenshotPending = false;
    int frames = 0;
    // Unscaled time at open(). The time limit, the screenshot time and gameSeconds() count from
    // here, so a clock that is already running doesn't shorten the run.
    float startTime = 0;
    Clock::time_point lastFrame;
    // Meaningful only while fingerDown is true.
    SDL_FingerID primaryFinger = 0;
    bool fingerDown = false;
    FrameCostRecorder costs;
    RenderCostRecorder renderCosts;
    std::function<FrameStage()> stageTest;
    std::function<double()> notTheGames;  // milliseconds of a frame's work left out of its cost
    std::FILE* renderLog = nullptr;
    Hooks<std::function<void(int, int)>> overlays;
    // Also serves as the estimate for the next frame: draw() reserves this amount before setting
    // it back to zero.
    std::size_t overlayUploads = 0;  // what this frame's overlay passes sent to the GPU
    Hooks<std::function<void()>> frameStartHooks;
    Hooks<std::function<void()>> closeHooks;
    std::function<void(int)> endHook;
    std::function<void(const Texture&)> capture;  // wanted of this frame
    World* world = nullptr;  // the world run() drives, for the browser's frame callback

    bool openWindow();
    void updateScreen();
    Vec2 drawableSize() const;
    Vec2 windowSize() const;
    void pollEvents();
    void handle(const SDL_Event& e);
    bool limitReached() const;
    bool screenshotDue(bool lastFrame) const;
    void draw(World& world, FrameStage stage);
    void takeScreenshot(bool lastFrame);
};

App::App(AppOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

App::~App() { close(); }

// Calling it on an open app changes nothing and returns true. After a close() it starts a new run
// with the frame count, quit flag and screenshot state reset.
bool App::open() {
    Impl& s = *impl_;
    if (s.opened) return true;
    const AppMode mode = s.options.mode;
    Time::useVirtualClock(mode != AppMode::Window);
    // Automated runs never start a browser.
    if (mode != AppMode::Window) UrlOpener::setProgram("");
    // On failure close() frees what openWindow() left in the members. Since opened is still false,
    // it neither runs the close hooks nor closes the mixer, which hasn't been opened yet.
    if (mode != AppMode::Headless && !s.openWindow()) {
        close();
        return false;
    }
    // Without a window there is no size to query, so the options supply it and the dpi stays as it
    // was.
    if (mode == AppMode::Headless) Screen::set(s.options.width, s.options.height, Screen::dpi());
    // A virtual clock runs faster than real time, so a sound card could not keep pace: use the null device.
    AudioMixer::open(mode == AppMode::Window ? AudioOutput::Device : AudioOutput::Null);
    // A log that can't be written costs an error line, not the run: renderLog stays null and
    // draw() skips it.
    if (!s.options.renderLog.empty() && !s.renderLog) {
        s.renderLog = std::fopen(s.options.renderLog.c_str(), "w");
        if (!s.renderLog) Log::error("The render log can't be written: " + s.options.renderLog);
    }
    s.opened = true;
    s.quit = false;
    s.frames = 0;
    s.startTime = Time::unscaledTime();
    s.screenshotPending = !s.options.screenshot.empty();
    // Taken last, so the first measured time step doesn't include the time spent opening.
    s.lastFrame = Clock::now();
    return true;
}

// Returns false with its partial results still in the members; open() then calls close() to
// release them.
bool App::Impl::openWindow() {
#ifdef __EMSCRIPTEN__
    options.gles = true;  // WebGL2; the canvas is the window, sized by the page
#else
    // The final 0 keeps a video driver already chosen in the environment.
    if (options.mode == AppMode::Offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("No video: ") + SDL_GetError());
        return false;
    }
    // Set before the steps that can still fail, so that close() balances the call above.
    sdlVideo = true;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (options.mode == AppMode::Offscreen) flags |= SDL_WINDOW_HIDDEN;
    // Multisampled first; some drivers refuse it, then plain.
    for (const int samples : {std::max(options.samples, 0), 0}) {
        // SDL reads these attributes when it creates the window, so the second try needs a new
        // window and not just a new context. With 4 samples asked for, the tries are 4 and then 0.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                  options.height, flags);
        if (window) context = SDL_GL_CreateContext(window);
        if (context) break;
        // A window whose context was refused has to go before the next try, or the pointer to it
        // would be overwritten.
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (!window || !context) {
        Log::error(std::string(options.gles ? "No OpenGL ES 3.0 context: " : "No OpenGL 3.3 core context: ") +
                   SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    // Offscreen runs don't wait for a display, so they can go as fast as the machine allows.
    const bool vsync = options.mode == AppMode::Window && options.vsync;
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    // The renderer needs a current GL context, so it is made only after SDL_GL_MakeCurrent.
    renderer = std::make_unique<Renderer>();
    if (!renderer->ready()) return false;
    // Asked for multisampling but given a context without it: smooth the edges the cheap way.
    renderer->setSmoothEdgesWithoutSamples(options.samples > 0);
    updateScreen();
    Log::info(std::string("Rendering with ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

// Size in pixels, while windowSize() is in the units of SDL's mouse events. On a high-density
// display the two differ, for example 1600 against 800 across.
Vec2 App::Impl::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

Vec2 App::Impl::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

void App::Impl::updateScreen() {
    const Vec2 drawable = drawableSize();
    const Vec2 points = windowSize();
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    // When the display can't tell its density, 160 is scaled by pixels per window unit: 1600
    // pixels over 800 units gives 320. A width of zero leaves it at 160.
    if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0 || dpi <= 0)
        dpi = 160.0f * (points.x > 0 ? drawable.x / points.x : 1.0f);
    Screen::set(static_cast<int>(drawable.x), static_cast<int>(drawable.y), dpi);
}

// The order matters: close hooks and then the renderer release GL objects while the context still
// exists, and only then do the context, the window and the video subsystem go. Handles and flags
// are cleared on the way, so a second call, such as the destructor's after run(), finds nothing
// left to do.
void App::close() {
    Impl& s = *impl_;
    if (s.opened)
        for (auto& [id, hook] : std::vector(s.closeHooks.list)) hook();
    s.renderer.reset();
    if (s.context) SDL_GL_DeleteContext(s.context);
    if (s.window) SDL_DestroyWindow(s.window);
    s.context = nullptr;
    s.window = nullptr;
    if (s.opened) AudioMixer::close();
    if (s.renderLog) std::fclose(s.renderLog);
    s.renderLog = nullptr;
    if (s.sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.sdlVideo = false;
    s.opened = false;
}

#ifdef __EMSCRIPTEN__
namespace {

App* pageApp = nullptr;  // the app the page drives, for the page's calls below
// Kept for the life of the page, so a second run doesn't announce a first frame again.
bool pageToldOfFirstFrame = false;

// One animation frame of the page. Headless runs have no picture to wait for: they run frames for a
// slice of the animation frame, so that a bot's level takes seconds, not minutes.
void browserFrame(void* user) {
    App& app = *static_cast<App*>(user);
    const bool headless = app.options().mode == AppMode::Headless;
    const Clock::time_point start = Clock::now();
    bool more = true;
    // With a picture this runs once. Headless, the clock is checked after each frame: frames of 5
    // ms end at 5, 10 and 15 ms, so three of them run before control returns to the page.
    do {
        more = app.frame(*app.runningWorld());
    } while (more && headless && millisecondsSince(start) < 12.0);
    // The page's own picture of the splash gives way to the game's in the same animation frame.
    if (!pageToldOfFirstFrame) {
        pageToldOfFirstFrame = true;
        EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    }
    // Has to come last, because the end hook may destroy the app that `app` refers to.
    if (!more) app.endRun();
}

}  // namespace

World* App::runningWorld() const { return impl_->world; }

// Stops the page's callback first so that no frame runs on a closed app, then closes, and only
// then calls the hook. The hook is moved into a local, so it outlives the app if it destroys it.
void App::endRun() {
    emscripten_cancel_main_loop();
    close();
    impl_->world = nullptr;
    // The hook may destroy this app: nothing of it is touched afterwards.
    const std::function<void(int)> hook = std::move(impl_->endHook);
    if (hook) hook(0);
    pageApp = nullptr;
    EM_ASM({ if (Module.onGameEnd) Module.onGameEnd(); });
}

// Cached meshes and textures see the new renderer's context and are sent again; the UI makes its own anew.
void App::rebuildGraphics() {
    Impl& s = *impl_;
    if (!s.renderer) return;
    // The extensions of the old context went with it.
    EM_ASM({
        const context = GL.currentContext;
        if (context) { context.initExtensionsDone = false; GL.initExtensions(context); }
    });
    // The close hooks make owners drop their GL objects, as in close(), but the window, audio and
    // opened flag stay, so the run goes on.
    for (auto& [id, hook] : std::vector(s.closeHooks.list)) hook();
    s.renderer.reset();
    s.renderer = std::make_unique<Renderer>();
    // A new renderer doesn't know this choice; it is repeated from openWindow().
    s.renderer->setSmoothEdgesWithoutSamples(s.options.samples > 0);
    Log::info("Graphics rebuilt after a lost context");
}

extern "C" EMSCRIPTEN_KEEPALIVE void frosting_graphics_restored() {
    if (pageApp) pageApp->rebuildGraphics();
}
#endif

int App::run(World& world) {
    if (!open()) return 1;
#ifdef __EMSCRIPTEN__
    impl_->world = &world;
    pageApp = this;
    // The first 0 asks for the browser's own animation rate; the second lets this call return, so
    // run() returns 0 before the frames have run.
    emscripten_set_main_loop_arg(browserFrame, this, 0, 0);
#else
    while (frame(world)) {
    }
    close();
#endif
    return 0;
}

void App::setEndHook(std::function<void(int)> hook) { impl_->endHook = std::move(hook); }

// Does nothing and returns false when not open, told to quit or at a limit, so maxFrames of 0 ends
// the run before the first tick. Otherwise it finishes the whole frame and tells whether another
// should follow.
bool App::frame(World& world) {
    Impl& s = *impl_;
    if (!s.opened || s.quit || s.limitReached()) return false;

    // Only Window mode follows real time; the other modes advance by this fixed step, however long
    // a frame takes to compute.
    float dt = s.options.fixedDt;
    if (s.options.mode == AppMode::Window) {
        const Clock::time_point now = Clock::now();
        dt = std::chrono::duration<float>(now - s.lastFrame).count();
        s.lastFrame = now;
    }

    Input::beginFrame();
    if (s.window) s.pollEvents();
    for (auto& [id, hook] : std::vector(s.frameStartHooks.list)) hook();

    // Asked before the tick: the frame in which the game settles still carries the work that got it there.
    const FrameStage stage = s.renderer && s.stageTest ? s.stageTest() : FrameStage::Other;
    const Clock::time_point workStart = Clock::now();
    world.tick(dt);
    // Whether this is the last frame isn't known before the tick and the frame count are done, so
    // only the timed screenshot is asked about here; the last-frame case is handled further down.
    const bool drawn = s.renderer && (!s.options.renderOnDemand || s.capture || s.screenshotDue(false));
    if (drawn) s.draw(world, stage);
    // Covers the tick and this draw, but not captures, screenshots, the swap or the sleep. Work of
    // 9 ms with 3 ms left out counts as 6; the floor keeps a larger deduction from going negative.
    s.costs.add(std::max(0.0, millisecondsSince(workStart) - (s.notTheGames ? s.notTheGames() : 0.0)));
    ++s.frames;
    if (s.capture) {
        const std::function<void(const Texture&)> look = std::move(s.capture);
        // A moved-from function has no defined content, so it is emptied explicitly. Doing this
        // before the call lets `look` request another capture without losing it. A request that
        // finds no drawn frame is dropped.
        s.capture = nullptr;
        if (const auto frame = drawn ? s.renderer->capture() : nullptr) look(*frame);
    }

    // Evaluated after the count went up: with maxFrames of 3, the third frame sees 3, is the last
    // one and returns false.
    const bool last = s.quit || s.limitReached();
    // A last-frame screenshot of a run that draws on demand needs this frame drawn.
    if (!drawn && s.renderer && s.screenshotDue(last)) s.draw(world, stage);
    // Must precede the swap, after which the back buffer's content is undefined.
    s.takeScreenshot(last);
    if (s.window) SDL_GL_SwapWindow(s.window);

    // The swap waits for vsync; a target frame rate below the display's is kept by sleeping.
    const int target = Screen::targetFrameRate();
#ifdef __EMSCRIPTEN__
    const bool paced = false;  // the page's animation frames pace the loop
#else
    const bool paced = s.options.mode == AppMode::Window && target > 0;
#endif
    if (paced) {
        const auto period = std::chrono::duration<double>(1.0 / target);
        // Counted from the start of this frame, so work already done is part of the period: at a
        // target of 50 the period is 20 ms, and 12 ms of work leaves a sleep of 8. A frame that
        // overran isn't delayed further.
        const auto due = s.lastFrame + std::chrono::duration_cast<Clock::duration>(period);
        if (Clock::now() < due) std::this_thread::sleep_until(due);
    }
    return !last;
}

void App::Impl::draw(World& world, FrameStage stage) {
    const Vec2 size = drawableSize();
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer->reserveUploads(overlayUploads);  // the UI sends about what it sent last frame
    renderer->render(world, w, h);
    // Cleared between the reservation, which needs last frame's total, and the passes, which add
    // to it through countOverlayUpload().
    overlayUploads = 0;
    for (auto& [id, pass] : std::vector(overlays.list)) pass(w, h);
    RenderStats stats = renderer->stats();
    stats.uploadedBytes += overlayUploads;
    renderCosts.add(stats, stage);
    // One line per draw: the stage's number, the draw calls, and the bytes sent with the overlays'
    // included.
    if (renderLog) std::fprintf(renderLog, "%d %d %zu\n", static_cast<int>(stage), stats.drawCalls, stats.uploadedBytes);
}

void App::Impl::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void App::Impl::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            if (windowCanQuit) quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateScreen();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && windowCanQuit) quit = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            // Ctrl or the GUI key with Q. The break keeps this Q press from reaching the game.
            if (windowCanQuit && down && e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
                quit = true;
                break;
            }
            // Auto-repeat is dropped, so a held key is fed as one press and one release.
            if (down && e.key.repeat) break;
            Input::feedKey(keyFromSdlKeycode(e.key.keysym.sym), down);
            break;
        }
        // Touches also arrive as mouse events (and mice as touches on phones); each is taken once.
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Input::feedPointerMove(windowPointToPixels(Vec2(e.motion.x, e.motion.y), windowSize(), drawableSize()));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Input::feedPointerButton(windowPointToPixels(Vec2(e.button.x, e.button.y), windowSize(), drawableSize()),
                                     e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_FINGERDOWN:
            // The first finger down is the pointer until it lifts. Others are ignored meanwhile,
            // and one still resting on the screen doesn't take over; it has to touch anew.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || fingerDown) break;
            fingerDown = true;
            primaryFinger = e.tfinger.fingerId;
            // SDL reports fingers as fractions of the window, so the drawable size alone gives
            // pixels, whereas the mouse needs both sizes.
            Input::feedPointerButton(touchToPixels(Vec2(e.tfinger.x, e.tfinger.y), drawableSize()), true);
            break;
        case SDL_FINGERMOTION:
            if (!fingerDown || e.tfinger.fingerId != primaryFinger) break;
            Input::feedPointerMove(touchToPixels(Vec2(e.tfinger.x, e.tfinger.y), drawableSize()));
            break;
        case SDL_FINGERUP:
            if (!fingerDown || e.tfinger.fingerId != primaryFinger) break;
            fingerDown = false;
            Input::feedPointerButton(touchToPixels(Vec2(e.tfinger.x, e.tfinger.y), drawableSize()), false);
            break;
        default:
            break;
    }
}

// A negative limit is off. The small tolerance absorbs rounding in summed float steps: with a
// limit of 1 second, 0.9999995 already counts as reached.
bool App::Impl::limitReached() const {
    if (options.maxFrames >= 0 && frames >= options.maxFrames) return true;
    if (options.maxSeconds >= 0 && Time::unscaledTime() - startTime >= options.maxSeconds - 1e-6f) return true;
    return false;
}

// The last frame takes a picture that is still pending, whatever its time. A negative screenshotAt
// means the last frame is the only moment for it.
bool App::Impl::screenshotDue(bool lastFrame) const {
    if (!screenshotPending) return false;
    return lastFrame || (options.screenshotAt >= 0 && Time::unscaledTime() - startTime >= options.screenshotAt - 1e-6f);
}

void App::Impl::takeScreenshot(bool lastFrame) {
    if (!screenshotDue(lastFrame)) return;
    const bool atTime = options.screenshotAt >= 0 && Time::unscaledTime() - startTime >= options.screenshotAt - 1e-6f;
    // Cleared before the renderer check, so a headless run reports the skipped picture once and
    // not on each frame.
    screenshotPending = false;
    if (!renderer) {
        Log::error("Screenshot " + options.screenshot + " skipped: nothing is rendered in headless mode");
        return;
    }
    if (options.screenshotAt >= 0 && !atTime)
        Log::warning("Screenshot time not reached; " + options.screenshot + " shows the last frame");
    renderer->screenshot(options.screenshot);
}

// Asked during a frame, the frame is still finished and returns false; asked between frames, the
// next call returns false at once.
void App::requestQuit() { impl_->quit = true; }
// Holds one request: a second one made before the frame serves it replaces the first.
void App::requestCapture(std::function<void(const Texture&)> look) { impl_->capture = std::move(look); }
bool App::quitRequested() const { return impl_->quit; }
int App::addOverlayPass(std::function<void(int, int)> pass) { return impl_->overlays.add(std::move(pass)); }
void App::removeOverlayPass(int id) { impl_->overlays.remove(id); }
void App::countOverlayUpload(std::size_t bytes) { impl_->overlayUploads += bytes; }
int App::addFrameStartHook(std::function<void()> hook) { return impl_->frameStartHooks.add(std::move(hook)); }
void App::removeFrameStartHook(int id) { impl_->frameStartHooks.remove(id); }
int App::addCloseHook(std::function<void()> hook) { return impl_->closeHooks.add(std::move(hook)); }
FrameCosts App::frameCosts() const { return impl_->costs.summary(); }
void App::setStageTest(std::function<FrameStage()> test) { impl_->stageTest = std::move(test); }
void App::leaveOutOfFrameCosts(std::function<double()> takeMilliseconds) { impl_->notTheGames = std::move(takeMilliseconds); }

RenderCosts App::renderCosts() const { return impl_->renderCosts.summary(); }
int App::frames() const { return impl_->frames; }
float App::gameSeconds() const { return Time::unscaledTime() - impl_->startTime; }
Renderer* App::renderer() const { return impl_->renderer.get(); }
const AppOptions& App::options() const { return impl_->options; }

}  // namespace engine
