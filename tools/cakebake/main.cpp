// cakebake: turns content/ into the game's resource tree and the downloadable levels' folder.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "engine/core/Log.h"
#include "tools/cakebake/Bake.h"

// Exit code 0 means the bake succeeded and its counts went to stdout; a failed bake prints its
// reason to stderr and returns 1, so a build script can stop on it.
int main(int argc, char** argv) {
    CLI::App app{"Turns the level recipes into the game's resources"};
    std::string content, resources, downloadable, report;
    app.add_option("--content", content, "the content folder (palette.txt, areas/, downloadable/)")->required();
    app.add_option("--out", resources, "the resource root to write")->required();
    app.add_option("--dlc-out", downloadable, "where to put the downloadable levels for dlcpack");
    app.add_option("--report", report, "the content report to write (colour contrast per level)");
    // The macro returns from main by itself on bad arguments or --help, so nothing below runs
    // without both required paths.
    CLI11_PARSE(app, argc, argv);

    engine::Log::setEnabled(false);  // level preparation is chatty; problems come back as errors
    // The braces fill the options by position, so these four must stay in the order BakeOptions
    // expects. Optional paths not given are passed as empty strings.
    cakebake::BakeOptions options{content, resources, downloadable, report};
    cakebake::BakeSummary summary;
    std::string error;
    if (!cakebake::bake(options, summary, error)) {
        std::fprintf(stderr, "cakebake: %s\n", error.c_str());
        return 1;
    }
    std::printf("cakebake: %d areas, %d levels, %d downloadable levels, %zu files\n", summary.areas, summary.levels,
                summary.downloadableLevels, summary.files);
    return 0;
}
