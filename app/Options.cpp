#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>

namespace {

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/frosting";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/frosting";
    return "frosting-data";
}

std::string defaultResources(const char* argv0) {
    // Next to the binary first (installed or built tree), then the build-time location.
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (!ec) {
        for (auto dir : {exe.parent_path() / "resources", exe.parent_path().parent_path() / "resources"})
            if (std::filesystem::is_directory(dir, ec)) return dir.string();
    }
#ifdef FROSTING_BUILD_RESOURCES
    return FROSTING_BUILD_RESOURCES;
#else
    return "resources";
#endif
}

// "WxH", both at least 64 and at most 8192.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        width = std::stoi(text.substr(0, x));
        height = std::stoi(text.substr(x + 1));
    } catch (...) {
        return false;
    }
    return width >= 64 && height >= 64 && width <= 8192 && height <= 8192;
}

// "A-B" with 1 <= A <= B.
bool parseRange(const std::string& text, int& from, int& to) {
    const auto dash = text.find('-');
    try {
        if (dash == std::string::npos) {
            from = to = std::stoi(text);
        } else {
            from = std::stoi(text.substr(0, dash));
            to = std::stoi(text.substr(dash + 1));
        }
    } catch (...) {
        return false;
    }
    return from >= 1 && to >= from;
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
    Options o;
    CLI::App app{"Frosting, a cake-decorating game"};
    bool headless = false, offscreen = false;
    std::uint64_t seed = 0;
    std::string autoplay, screenshot, size;
    app.add_flag("--headless", headless, "no rendering; virtual clock");
    app.add_flag("--offscreen", offscreen, "real rendering without a window");
    app.add_option("--data-dir", o.dataDir, "the persistent data folder");
    app.add_option("--resources", o.resources, "the resource root");
    auto* seedOpt = app.add_option("--seed", seed, "fixes randomness");
    std::uint64_t monkeySeed = 0;
    auto* monkeyOpt = app.add_option("--monkey", monkeySeed, "random taps, drags, holds and keys from this seed");
    auto* fixedDtOpt = app.add_option("--fixed-dt", o.fixedDt, "frame time of the virtual clock, seconds")->check(CLI::Range(0.0001f, 1.0f));
    app.add_option("--frames", o.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", o.seconds, "stop after S seconds of game time")->check(CLI::NonNegativeNumber);
    app.add_option("--script", o.script, "scripted input file");
    app.add_option("--autoplay", autoplay, "the bot plays levels A to B");
    app.add_option("--player", o.player, "how the bot plays: perfect, careful or rough")
        ->check(CLI::IsMember({"perfect", "careful", "rough"}));
    app.add_option("--report", o.report, "JSON report at exit");
    app.add_option("--render-log", o.renderLog, "a line a rendered frame: stage (0 other, 1 play, 2 settled), draw calls, bytes sent");
    app.add_option("--screenshot", screenshot, "PNG of the frame: FILE[@SECONDS]");
    app.add_option("--config", o.config, "SDK stand-in settings (JSON)");
    app.add_option("--dlc-server", o.dlcServer, "content-server base address");
    app.add_flag("--log", o.log, "keep the engine log on");
    app.add_option("--inspect", o.inspect, "print a template's object tree as JSON and exit");
    app.add_flag("--analytics-summary", o.analyticsSummary, "print the recorded analytics per level and exit");
    app.add_option("--gallery", o.gallery, "write a picture and the UI elements of every screen to DIR and exit");
    app.add_option("--size", size, "screen size in pixels, WxH (portrait: 540x960)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    }
    if (headless && offscreen) {
        std::fprintf(stderr, "--headless and --offscreen exclude each other\n");
        exitCode = 2;
        return std::nullopt;
    }
    o.mode = headless ? Options::Mode::Headless : offscreen ? Options::Mode::Offscreen : Options::Mode::Window;
    if (*seedOpt) o.seed = seed;
    if (*monkeyOpt) o.monkey = monkeySeed;
    if (!autoplay.empty() && !parseRange(autoplay, o.autoplayFrom, o.autoplayTo)) {
        std::fprintf(stderr, "--autoplay wants A-B with 1 <= A <= B, got '%s'\n", autoplay.c_str());
        exitCode = 2;
        return std::nullopt;
    }
    if (!screenshot.empty()) {
        const auto at = screenshot.rfind('@');
        o.screenshot = screenshot.substr(0, at);
        if (at != std::string::npos) {
            try {
                o.screenshotAt = std::stof(screenshot.substr(at + 1));
            } catch (...) {
                std::fprintf(stderr, "--screenshot wants FILE[@SECONDS], got '%s'\n", screenshot.c_str());
                exitCode = 2;
                return std::nullopt;
            }
        }
    }
    if (!size.empty() && !parseSize(size, o.width, o.height)) {
        std::fprintf(stderr, "--size wants WxH in pixels, got '%s'\n", size.c_str());
        exitCode = 2;
        return std::nullopt;
    }
    if (o.galleryMode()) {
        // A gallery walks a fresh install: its own data folder, thrown away afterwards, never the player's.
        o.dataDir = (std::filesystem::path(o.gallery) / ".gallery-data").string();
        if (o.mode == Options::Mode::Window) o.mode = Options::Mode::Offscreen;
        if (!*seedOpt) o.seed = 1;
        if (!*fixedDtOpt) o.fixedDt = 1.0f / 30.0f;
    }
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    if (o.resources.empty()) o.resources = defaultResources(argv[0]);
    exitCode = 0;
    return o;
}
