// dlcpack: builds the content-server folder of the downloadable levels.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "engine/core/Log.h"
#include "tools/dlcpack/DlcPack.h"

// Reads the command line into DlcPackOptions, runs buildDlcPack once and turns its result into the
// exit code: 0 on success, 1 with the message on stderr.
int main(int argc, char** argv) {
    CLI::App app{"Builds the content-server folder of the downloadable levels"};
    DlcPackOptions options;
    std::string input, output;
    app.add_option("--levels", input, "folder with \"Level N.template.json\" per level (and \"shared/\")");
    app.add_option("--out", output, "the content-server folder to write (files go to its Android/)")->required();
    app.add_option("--first", options.firstLevel, "number of the first level")->capture_default_str();
    app.add_option("--count", options.levelCount, "number of levels")->capture_default_str();
    app.add_flag("--placeholders", options.placeholders, "make a small template for levels without one");
    app.add_option("--version", options.version, "version identifier (default: from the archives' checksums)");
    // Returns from main here on --help or bad arguments, before anything is written.
    CLI11_PARSE(app, argc, argv);

    // Copied after parsing, when the strings are filled; without --levels the input path stays
    // empty, so every level needs --placeholders.
    options.input = input;
    options.output = output;
    std::string error;
    if (!buildDlcPack(options, error)) {
        std::fprintf(stderr, "dlcpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
