#pragma once
#include <cstdint>
#include <optional>
#include <string>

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
    std::string player = "perfect";  // how the bot plays: perfect, careful or rough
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
    std::optional<std::uint64_t> monkey;  // seed of the random gestures

    bool galleryMode() const { return !gallery.empty(); }

    bool autoplay() const { return autoplayTo >= autoplayFrom && autoplayFrom > 0; }
};

// Parses argv; on a usage error or --help prints to stdout/stderr and returns the exit code in `exitCode`.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);
