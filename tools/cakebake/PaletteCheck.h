#pragma once
#include <array>
#include <string>
#include <vector>

#include "tools/cakebake/Recipe.h"
#include "tools/vision/Vision.h"

namespace cakebake {

// Closer than this in normal vision (CIEDE2000) and two creams read as one on a phone: refused.
inline constexpr float NORMAL_VISION_FLOOR = 15.0f;
// The aim under each colour-vision simulation; below it a player with that vision needs the colour aid.
inline constexpr float SIMULATED_VISION_AIM = 10.0f;

// The closest of the pairs a player must tell apart, as one vision sees them.
struct ClosestPair {
    float distance = 1e9f;
    std::string first, second;  // palette names, or #RRGGBB; a sponge as "sponge NAME"
};

// A level's colour contrast per vision (in vision::ALL_VISIONS order). The pairs are those of each
// layer: every two of its creams (they lie side by side on the cake and as swatches in the picker) and
// each cream against the bare sponge it must cover.
struct LevelContrast {
    int level = 0;
    std::array<ClosestPair, 4> closest;

    const ClosestPair& in(vision::Vision v) const { return closest[static_cast<size_t>(v)]; }
    // Whether a player with that vision tells every pair apart without the colour aid.
    bool clear(vision::Vision v) const;
};

LevelContrast measureContrast(const LevelRecipe& level, const Palette& palette);
// Empty when the level's colours are far enough apart in normal vision, else what is too close.
std::string contrastProblem(const LevelContrast& contrast);
// The content report: one line per level with the closest pair per vision, then the counts.
std::string contrastReport(const std::vector<LevelContrast>& levels);

}  // namespace cakebake
