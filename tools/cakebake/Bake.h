#pragma once
#include <filesystem>
#include <string>

namespace cakebake {

struct BakeOptions {
    std::filesystem::path content;       // the content folder (palette.txt, areas/, downloadable/)
    std::filesystem::path resources;     // the game's resource root
    std::filesystem::path downloadable;  // the downloadable levels for dlcpack; empty: not made
    std::filesystem::path report;        // the content report (colour contrast per level); empty: not written
};

struct BakeSummary {
    int areas = 0;
    int levels = 0;
    int downloadableLevels = 0;
    size_t files = 0;
};

// Turns the content into the resource tree (and the downloadable levels' folder):
//   Levels/Areas.csv, Levels/Area N.csv, Levels/Recipes.txt
//   Area N/B_P/SC.template.json and the level's files under Area N/B_P/S/
//   Shared/Meshes, Shared/Materials, Shared/Settings, Shared/Rigs, Shared/Targets, Sounds/
// and, for dlcpack, Level N.template.json, Level N/<its files> and shared/<shared files>.
// The same content gives the same bytes. False with `error` set on bad content (a level whose colours
// are too close to tell apart among it) or a failed write.
bool bake(const BakeOptions& options, BakeSummary& summary, std::string& error);

}  // namespace cakebake
