#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The command line of `frosting`, parsed once in main.
struct Options {
    enum class Mode { Window, Offscreen, Headless };
    Mode mode = Mode::Window;
    std::string dataDir;
    std::string resources;
    std::optional<std::uint64_t> seed;
    float fixedDt = 1.0f / 60.0f;
    int frames = -1;
    float seconds = -1.0f;
    std::string script;
    int autoplayFrom = 0, autoplayTo = 0;
    std::string player = "perfect";  // how the bot plays: perfect or hand, or careful, casual or rough from the screen
    std::string vision = "normal";   // how the screen-seeing bot sees colours: normal, deutan, protan, tritan
    std::optional<bool> colourAid;   // stored as the player's setting before the game starts
    std::string report;
    std::string renderLog;
    std::string screenshot;
    float screenshotAt = -1.0f;  // game seconds; negative: the last frame
    std::string config;
    std::string dlcServer;
    bool log = false;
    std::string inspect;
    bool analyticsSummary = false;
    std::string gallery;  // folder for the pictures and element lists of every screen
    int width = 540, height = 960;
    // A gallery at several sizes (`--size 540x960,720x1280` or `--size all`): one fresh run a size,
    // into DIR/<W>x<H>/.
    std::vector<std::pair<int, int>> gallerySizes;
    std::optional<std::uint64_t> monkey;  // seed of the random gestures

    bool galleryMode() const { return !gallery.empty(); }

    bool autoplay() const { return autoplayTo >= autoplayFrom && autoplayFrom > 0; }
    // A bot that sees only the rendered screen: it needs pictures, drawn only on the frames it looks at.
    bool screenPlayer() const { return autoplay() && player != "perfect" && player != "hand"; }
};

// Parses argv; on a usage error or --help prints to stdout/stderr and returns the exit code in `exitCode`.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);
