/*
 * Turns argv into one Options value. CLI11 fills some fields directly and puts others into local
 * strings, which are checked and decoded afterwards by the small parsers above parseOptions. The
 * checks run in sequence and the first failure ends the parse with nullopt, a message and an exit
 * code, so a caller gets either a complete Options or none. Gallery settings are applied next, and
 * the default folders are looked up last, only for paths still empty by then.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/SmallFile.h"

namespace {

// An empty variable counts as unset, and XDG_DATA_HOME wins over HOME: with XDG_DATA_HOME=/x the
// result is /x/frosting, whatever HOME says.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/frosting";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/frosting";
    // Progress in the current folder is easily lost: say where it goes.
    std::error_code ec;
    // If the current folder can't be read, current_path(ec) gives an empty path instead of
    // throwing, and the result is the relative "frosting-data".
    const std::string here = (std::filesystem::current_path(ec) / "frosting-data").string();
    std::fprintf(stderr, "Neither XDG_DATA_HOME nor HOME is set; keeping the game's data in '%s' (--data-dir chooses)\n",
                 engine::escapedForLog(here).c_str());
    return here;
}

// Returns false so that a check can print, set the exit code and fail in a single return
// statement.
bool refuse(int& exitCode, const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    exitCode = 2;
    return false;
}

// Paths the player names must name something: an empty one would quietly mean the current folder or
// the default data folder.
bool pathsNamed(const std::vector<std::pair<const CLI::Option*, const std::string*>>& paths, int& exitCode) {
    // count() tells an option given as '' from one left out; the value alone is empty in both
    // cases.
    for (const auto& [option, value] : paths)
        if (option->count() > 0 && value->empty()) return refuse(exitCode, option->get_name() + " wants a path, got ''");
    return true;
}

// Files read whole at start are checked before they are read.
bool smallFileNamed(const char* option, const std::string& path, int& exitCode) {
    // Empty means the option wasn't given: parseOptions calls pathsNamed first, which has already
    // refused an explicit ''.
    if (path.empty()) return true;
    const std::string problem = engine::smallFileProblem(path);
    if (problem.empty()) return true;
    return refuse(exitCode, std::string(option) + " '" + engine::escapedForLog(path) + "' " + problem);
}

// CLI11's range checks let NaN through (every comparison with it is false).
bool finite(const char* option, float value, int& exitCode) {
    // Infinities are refused here along with NaN.
    if (std::isfinite(value)) return true;
    return refuse(exitCode, std::string(option) + " wants a number, got " + std::to_string(value));
}

std::string defaultResources(const char* argv0) {
    // Next to the binary first (installed or built tree), then the build-time location.
    std::error_code ec;
    // canonical follows the link to the real binary, so starting the game through a symlink still
    // finds the resources beside the real file. Where /proc doesn't exist it sets ec and the
    // fallback below is used.
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/f/bin/frosting this tries /opt/f/bin/resources, then /opt/f/resources.
        for (auto dir : {exe.parent_path() / "resources", exe.parent_path().parent_path() / "resources"})
            if (std::filesystem::is_directory(dir, ec)) return dir.string();
    }
#ifdef FROSTING_BUILD_RESOURCES
    // Returned without checking that it exists; main refuses a missing or empty folder before a
    // session starts.
    return FROSTING_BUILD_RESOURCES;
#else
    return "resources";
#endif
}

// "WxH", both at least 64 and at most 8192.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    // stoi throws both when there are no digits and when the number overflows an int; either way
    // the size is refused.
    try {
        width = std::stoi(text.substr(0, x));
        height = std::stoi(text.substr(x + 1));
    } catch (...) {
        return false;
    }
    // The outputs are already written when the range check fails: "70x10" leaves 70 and 10 behind
    // with a false result. Callers must drop them, as parseOptions does by returning nullopt.
    return width >= 64 && height >= 64 && width <= 8192 && height <= 8192;
}

// The sizes a gallery is shown at by `--size all`: three phones and a 4:3 tablet.
constexpr std::pair<int, int> GALLERY_SIZES[] = {{540, 960}, {720, 1280}, {1080, 2340}, {1536, 2048}};

// "all", or sizes separated by commas; false at the first that is not "WxH".
bool parseSizes(const std::string& text, std::vector<std::pair<int, int>>& sizes) {
    if (text == "all") {
        sizes.assign(std::begin(GALLERY_SIZES), std::end(GALLERY_SIZES));
        return true;
    }
    // The <= lets a trailing comma produce one last empty piece, which parseSize refuses; empty
    // text fails the same way. For "540x960,720x1280" (16 characters) the first comma is at 7, so
    // the second piece starts at 8 and ends at 16; from then becomes 17 and the loop stops. A true
    // result therefore means at least one size.
    for (size_t from = 0; from <= text.size();) {
        const size_t comma = std::min(text.find(',', from), text.size());
        int w = 0, h = 0;
        if (!parseSize(text.substr(from, comma - from), w, h)) return false;
        sizes.emplace_back(w, h);
        from = comma + 1;
    }
    return true;
}

// "A-B" with 1 <= A <= B.
bool parseRange(const std::string& text, int& from, int& to) {
    const auto dash = text.find('-');
    try {
        if (dash == std::string::npos) {
            // A lone number is a range of one: "7" gives 7 to 7.
            from = to = std::stoi(text);
        } else {
            // A leading dash leaves nothing before it, so stoi throws and "-3" is refused.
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
    // These locals hold values that must be combined or decoded before they fit a field of
    // Options.
    bool headless = false, offscreen = false;
    std::uint64_t seed = 0;
    std::string autoplay, screenshot, size;
    app.add_flag("--headless", headless, "no rendering; virtual clock");
    app.add_flag("--offscreen", offscreen, "real rendering without a window");
    auto* dataDirOpt = app.add_option("--data-dir", o.dataDir, "the persistent data folder");
    auto* resourcesOpt = app.add_option("--resources", o.resources, "the resource root");
    auto* seedOpt = app.add_option("--seed", seed, "fixes randomness");
    std::uint64_t monkeySeed = 0;
    auto* monkeyOpt = app.add_option("--monkey", monkeySeed, "random taps, drags, holds and keys from this seed");
    auto* fixedDtOpt = app.add_option("--fixed-dt", o.fixedDt, "frame time of the virtual clock, seconds")->check(CLI::Range(0.0001f, 1.0f));
    // The check applies only to values given on the command line, so the default of -1 stays as
    // the mark of "no limit given".
    app.add_option("--frames", o.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", o.seconds, "stop after S seconds of game time")->check(CLI::NonNegativeNumber);
    auto* scriptOpt = app.add_option("--script", o.script, "scripted input file");
    app.add_option("--autoplay", autoplay, "the bot plays levels A to B");
    app.add_option("--player", o.player,
                   "how the bot plays: perfect or hand (read the game), or careful, casual or rough (see only the screen)")
        ->check(CLI::IsMember({"perfect", "careful", "casual", "rough", "hand"}));
    app.add_option("--vision", o.vision, "the screen-seeing bot's eyesight: normal, deutan, protan or tritan")
        ->check(CLI::IsMember({"normal", "deutan", "protan", "tritan"}));
    std::string colourAid;
    app.add_option("--colour-aid", colourAid, "a pattern on each cream colour: on or off (kept as the setting)")
        ->check(CLI::IsMember({"on", "off"}));
    auto* reportOpt = app.add_option("--report", o.report, "JSON report at exit");
    app.add_option("--render-log", o.renderLog, "a line a rendered frame: stage (0 other, 1 play, 2 settled), draw calls, bytes sent");
    app.add_option("--screenshot", screenshot, "PNG of the frame: FILE[@SECONDS]");
    auto* configOpt = app.add_option("--config", o.config, "SDK stand-in settings (JSON)");
    app.add_option("--dlc-server", o.dlcServer, "content-server base address");
    app.add_flag("--log", o.log, "keep the engine log on");
    auto* inspectOpt = app.add_option("--inspect", o.inspect, "print a template's object tree as JSON and exit");
    app.add_flag("--analytics-summary", o.analyticsSummary, "print the recorded analytics per level and exit");
    auto* galleryOpt =
        app.add_option("--gallery", o.gallery, "write a picture and the UI elements of every screen to DIR and exit");
    app.add_option("--size", size, "screen size in pixels, WxH (portrait: 540x960); a gallery also takes several, comma-separated, or all");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here too: CLI11 throws for it, app.exit prints the help text and returns
        // 0, so nullopt alone doesn't mean an error.
        exitCode = app.exit(e);
        return std::nullopt;
    }
    if (headless && offscreen) {
        std::fprintf(stderr, "--headless and --offscreen exclude each other\n");
        exitCode = 2;
        return std::nullopt;
    }
    // The chain stops at the first failure, so one message is printed. pathsNamed has to come
    // first because smallFileNamed takes an empty path for an absent option.
    if (!pathsNamed({{dataDirOpt, &o.dataDir},
                     {resourcesOpt, &o.resources},
                     {scriptOpt, &o.script},
                     {reportOpt, &o.report},
                     {configOpt, &o.config},
                     {inspectOpt, &o.inspect},
                     {galleryOpt, &o.gallery}},
                    exitCode) ||
        !smallFileNamed("--config", o.config, exitCode) || !smallFileNamed("--script", o.script, exitCode) ||
        !finite("--seconds", o.seconds, exitCode) || !finite("--fixed-dt", o.fixedDt, exitCode))
        return std::nullopt;
    o.mode = headless ? Options::Mode::Headless : offscreen ? Options::Mode::Offscreen : Options::Mode::Window;
    // The option converts to true when it was given, so --seed 0 is a real seed and differs from
    // no seed at all.
    if (*seedOpt) o.seed = seed;
    if (*monkeyOpt) o.monkey = monkeySeed;
    // Left empty when the option is absent, which keeps "not given" apart from "off".
    if (!colourAid.empty()) o.colourAid = colourAid == "on";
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
                // stof accepts "nan" and "inf"; throwing here sends them to the same message as
                // text that isn't a number.
                if (!std::isfinite(o.screenshotAt)) throw std::invalid_argument("not finite");
            } catch (...) {
                std::fprintf(stderr, "--screenshot wants FILE[@SECONDS], got '%s'\n", screenshot.c_str());
                exitCode = 2;
                return std::nullopt;
            }
        }
    }
    if (!o.gallery.empty() && (size == "all" || size.find(',') != std::string::npos)) {
        if (!parseSizes(size, o.gallerySizes)) {
            std::fprintf(stderr, "--size wants WxH sizes in pixels separated by commas, or all, got '%s'\n", size.c_str());
            exitCode = 2;
            return std::nullopt;
        }
        // Cleared so that the single-size parse below is skipped. The first size becomes the
        // current one: 540x960 for "all".
        size.clear();
        std::tie(o.width, o.height) = o.gallerySizes.front();
    }
    if (!size.empty() && !parseSize(size, o.width, o.height)) {
        std::fprintf(stderr, "--size wants WxH in pixels, got '%s'\n", size.c_str());
        exitCode = 2;
        return std::nullopt;
    }
    // This comes after the parse so that it can override --data-dir. An explicit --seed or
    // --fixed-dt is kept; otherwise the seed is 1 and the step 1/30 s, which makes galleries
    // repeatable. Only Window mode is changed, so --headless stays headless.
    if (o.galleryMode()) {
        // A gallery walks a fresh install: its own data folder, thrown away afterwards, never the player's.
        o.dataDir = (std::filesystem::path(o.gallery) / ".gallery-data").string();
        if (o.mode == Options::Mode::Window) o.mode = Options::Mode::Offscreen;
        if (!*seedOpt) o.seed = 1;
        if (!*fixedDtOpt) o.fixedDt = 1.0f / 30.0f;
    }
    // Looked up only when still empty, so the notice about missing variables isn't printed for a
    // run that has its folder.
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    if (o.resources.empty()) o.resources = defaultResources(argv[0]);
    exitCode = 0;
    return o;
}
