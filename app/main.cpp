// frosting: the game, and the same binary for automation (headless runs, reports, screenshots).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>

#include "engine/assets/Inspect.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/store/PreferenceStore.h"
#ifndef __EMSCRIPTEN__
#include "app/GalleryAtSizes.h"
#endif
#include "app/GameSession.h"
#include "app/Options.h"
#include "game/scenes/GameComponents.h"

namespace {

// The final !ec matters: is_empty returns false when it fails, so a folder that can't be read
// would otherwise pass as filled.
bool hasResources(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) && !std::filesystem::is_empty(folder, ec) && !ec;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<Options> parsed = parseOptions(argc, argv, exitCode);
    if (!parsed) return exitCode;
    const Options& options = *parsed;

    engine::Resources::setRoot(options.resources);
    registerGameComponents();
    // Inspecting comes after the root is set and the components are registered, and before any
    // data folder is made.
    if (!options.inspect.empty()) return engine::inspect(options.inspect, std::cout, std::cerr);

#ifndef __EMSCRIPTEN__
    if (options.gallerySizes.size() > 1) return runGalleryAtSizes(argc, argv, options);
#endif
    std::error_code ec;
    // Clears what an interrupted gallery may have left, so each one starts fresh. An error here is
    // overwritten by create_directories, whose result is the one checked.
    if (options.galleryMode()) std::filesystem::remove_all(options.dataDir, ec);
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "The data folder '%s' can't be made: %s\n", options.dataDir.c_str(), ec.message().c_str());
        return 2;
    }
    // Placed before the resources check, so the summary can be printed without the game's
    // resources.
    if (options.analyticsSummary) return GameSession::printAnalyticsSummary(options, std::cout);

    if (!hasResources(options.resources)) {
        std::fprintf(stderr, "The resources folder '%s' is missing or empty; pass --resources with the game's resources\n",
                     engine::escapedForLog(options.resources).c_str());
        return 2;
    }

    // A monkey run is repeatable from its seed alone.
    engine::Random::seed(options.seed.value_or(options.monkey.value_or(static_cast<std::uint64_t>(std::random_device{}()))));

#ifdef __EMSCRIPTEN__
    // The page keeps running the frames after main returns: the session must outlive it.
    static GameSession* session = new GameSession(options);
    return session->run();
#else
    GameSession session(options);
    const int result = session.run();
    if (options.galleryMode()) {
        // The session is destroyed only when main returns, after its folder is gone, so the shared
        // store is replaced with null before the removal.
        engine::PreferenceStore::installShared(nullptr);
        std::filesystem::remove_all(options.dataDir, ec);
    }
    return result;
#endif
}
