/*
 * Finds the colours of a level that lie closest together and puts the result into words.
 * measureContrast boils a level down to one closest pair per vision, and contrastProblem and
 * contrastReport work from that result alone. Pairs are formed inside a layer, so colours in
 * different layers are never compared. Both writers take their verdict from LevelContrast::clear,
 * which keeps the refusal and the report's marks on the same limits.
 */
#include "tools/cakebake/PaletteCheck.h"

#include <cstdio>

namespace cakebake {

using vision::Vision;

// A distance exactly on the limit counts as clear. A vision with no pairs keeps its starting
// distance of 1e9 and is clear too.
bool LevelContrast::clear(Vision v) const {
    return in(v).distance >= (v == Vision::Normal ? NORMAL_VISION_FLOOR : SIMULATED_VISION_AIM);
}

LevelContrast measureContrast(const LevelRecipe& level, const Palette& palette) {
    LevelContrast contrast;
    contrast.level = level.number;
    auto consider = [&](const engine::Color& a, const std::string& aName, const engine::Color& b, const std::string& bName) {
        for (Vision v : vision::ALL_VISIONS) {
            // The enum value is the index, here, in LevelContrast::in and in the report's counts,
            // so the visions must stay numbered 0 to 3.
            ClosestPair& c = contrast.closest[static_cast<size_t>(v)];
            const float d = vision::distance(a, b, v);
            // Strictly less, so of two equally close pairs the one met first stays and the report
            // doesn't depend on anything but the recipe's order.
            if (d < c.distance) c = {d, aName, bName};
        }
    };
    for (const LayerRecipe& layer : level.layers) {
        const engine::Color sponge = spongeColour(palette, layer.sponge);
        for (size_t i = 0; i < layer.colours.size(); ++i) {
            const std::string name = colourName(palette, layer.colours[i]);
            consider(layer.colours[i], name, sponge, "sponge " + layer.sponge);
            // Starting at i + 1 takes each pair of creams once and never a cream with itself:
            // three creams give three pairs here and three against the sponge. A colour listed
            // twice in a layer gives a distance of 0.
            for (size_t j = i + 1; j < layer.colours.size(); ++j)
                consider(layer.colours[i], name, layer.colours[j], colourName(palette, layer.colours[j]));
        }
    }
    return contrast;
}

std::string contrastProblem(const LevelContrast& contrast) {
    if (contrast.clear(Vision::Normal)) return {};
    const ClosestPair& c = contrast.in(Vision::Normal);
    char buf[256];
    std::snprintf(buf, sizeof buf, "level %d: %s and %s are only %.1f apart (CIEDE2000), under %.0f: too close to tell apart",
                  contrast.level, c.first.c_str(), c.second.c_str(), c.distance, NORMAL_VISION_FLOOR);
    return buf;
}

std::string contrastReport(const std::vector<LevelContrast>& levels) {
    std::string text =
        "# How far apart the colours of each level are that a player must tell apart (the creams of a layer,\n"
        "# and each cream against its bare sponge): the closest pair as CIEDE2000, in normal vision and as\n"
        "# full deuteranopia, protanopia and tritanopia see it (Machado 2009). A level needs 15 in normal\n"
        "# vision; under 10 (marked *) a player with that vision needs the colour aid.\n"
        "# level  normal  deutan  protan  tritan  closest pairs (normal / deutan / protan / tritan)\n";
    std::array<int, 4> unclear{};
    for (const LevelContrast& l : levels) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%-6d", l.level);
        // Copies the level number out of buf, which the loop below overwrites for each vision.
        std::string line = buf, pairs;
        for (Vision v : vision::ALL_VISIONS) {
            const ClosestPair& c = l.in(v);
            const bool clear = l.clear(v);
            if (!clear) ++unclear[static_cast<size_t>(v)];
            std::snprintf(buf, sizeof buf, "  %5.1f%c", c.distance, clear ? ' ' : '*');
            line += buf;
            pairs += std::string(pairs.empty() ? "" : " / ") + c.first + "~" + c.second;
        }
        text += line + "  " + pairs + "\n";
    }
    text += "# levels under the mark:";
    for (Vision v : vision::ALL_VISIONS)
        text += std::string(" ") + std::string(vision::visionName(v)) + " " + std::to_string(unclear[static_cast<size_t>(v)]);
    text += " (of " + std::to_string(levels.size()) + ")\n";
    return text;
}

}  // namespace cakebake
