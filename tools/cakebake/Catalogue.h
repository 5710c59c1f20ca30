#pragma once
#include <string>
#include <vector>

#include "tools/cakebake/Recipe.h"

namespace cakebake {

// A level's row of its area's level table and the resource paths that follow from it:
//   phaseSequenceID  per layer "IceFlat" (piped, then smoothed) or "Flat" (pre-iced), joined by "Drop"
//   baseBreakdownID  "S", "A" or "T" for one, two or three layers
//   seamTypeID       the layers' design tags joined by "-", e.g. "Rings3c2-Solidc1"; names the data folder
//   colorVariantID   "v1", "v2"... in level order among the levels sharing that folder
struct LevelSlot {
    const LevelRecipe* recipe = nullptr;
    int area = 0;  // 1-based, as in the paths
    int indexInArea = 0;
    std::string phaseSequenceID, baseBreakdownID, seamTypeID, colorVariantID;

    std::string templatePath() const;  // "Area {a}/{B}_{P}/{S}{C}"
    std::string dataFolder() const;    // "Area {a}/{B}_{P}/{S}"
    // The table row: P,B,S,C,title,time with commas in the title written as '|'.
    std::string tableRow() const;
};

std::vector<LevelSlot> slotsOf(const AreaRecipe& area);

// "Levels/Area {n}": a header line and one row per level, without a final line feed.
std::string levelTable(const std::vector<LevelSlot>& slots);

}  // namespace cakebake
