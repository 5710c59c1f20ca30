/*
 * Repeats the gallery by starting the running binary again for each requested size, one child at a
 * time. Each child gets the caller's arguments with only the gallery folder and size swapped, and
 * its exit code feeds the result.
 */
#include "app/GalleryAtSizes.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The same command line with the gallery folder and size of one run.
std::vector<std::string> argsFor(int argc, char** argv, const std::string& dir, const std::string& size) {
    std::vector<std::string> args{"frosting"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool gallery = a == "--gallery", sized = a == "--size";
        // A flag that comes last has no value to swap, so it is copied unchanged by the final
        // branch.
        if ((gallery || sized) && i + 1 < argc) {
            args.push_back(a);
            args.push_back(gallery ? dir : size);
            ++i;
        } else if (a.rfind("--gallery=", 0) == 0) {
            args.push_back("--gallery=" + dir);
        } else if (a.rfind("--size=", 0) == 0) {
            args.push_back("--size=" + size);
        } else {
            args.push_back(a);
        }
    }
    return args;
}

int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return 2;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 2;
    // A child ended by a signal has no exit code and counts as 2, like one that could not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

}  // namespace

int runGalleryAtSizes(int argc, char** argv, const Options& options) {
    int worst = 0;
    for (const auto& [w, h] : options.gallerySizes) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const std::string dir = (std::filesystem::path(options.gallery) / size).string();
        const int code = run(argsFor(argc, argv, dir, size));
        if (code != 0) std::fprintf(stderr, "The gallery at %s ended with %d\n", size.c_str(), code);
        // A failed size does not stop the rest: codes 0, 2, 1 give 2.
        worst = std::max(worst, code);
    }
    return worst;
}
