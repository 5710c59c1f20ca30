/*
 * Derives each level's IDs from its recipe, then spells the resource paths and the area's table
 * from those IDs. The slots come first, since paths and rows only read what was filled in there.
 * They point into the area's level list, which must outlive them and not reallocate.
 */
#include "tools/cakebake/Catalogue.h"

#include <algorithm>
#include <map>

#include "tools/cakebake/CakeTiers.h"

namespace cakebake {

std::string LevelSlot::templatePath() const { return dataFolder() + colorVariantID; }

std::string LevelSlot::dataFolder() const {
    return "Area " + std::to_string(area) + "/" + baseBreakdownID + "_" + phaseSequenceID + "/" + seamTypeID;
}

std::string LevelSlot::tableRow() const {
    std::string title = recipe->title;
    // Fields are not quoted, so a comma left in the title would shift the time into another
    // column.
    std::replace(title.begin(), title.end(), ',', '|');
    return phaseSequenceID + "," + baseBreakdownID + "," + seamTypeID + "," + colorVariantID + "," + title + "," +
           std::to_string(recipe->worldAvgSeconds);
}

std::vector<LevelSlot> slotsOf(const AreaRecipe& area) {
    static const char* const bases[] = {"S", "A", "T"};
    std::vector<LevelSlot> slots;
    std::map<std::string, int> variantsPerFolder;
    for (size_t i = 0; i < area.levels.size(); ++i) {
        const LevelRecipe& level = area.levels[i];
        LevelSlot s;
        s.recipe = &level;
        s.area = area.number;
        s.indexInArea = static_cast<int>(i);
        for (size_t k = 0; k < level.layers.size(); ++k) {
            const LayerRecipe& layer = level.layers[k];
            // The first layer gets the prefix only with dropFirst: two pre-iced layers give
            // "FlatDropFlat", or else "DropFlatDropFlat".
            if (k || level.dropFirst) s.phaseSequenceID += "Drop";
            if (k) {
                s.seamTypeID += "-";
            }
            s.phaseSequenceID += layer.preIced ? "Flat" : "IceFlat";
            s.seamTypeID += designTag(layer.design, static_cast<int>(layer.colours.size()), tier(static_cast<int>(k)).radius);
        }
        s.baseBreakdownID = bases[std::clamp(static_cast<int>(level.layers.size()), 1, 3) - 1];
        // Must follow the other IDs, since the folder is built from them. A new folder's count
        // starts at 0, so its first level is v1.
        s.colorVariantID = "v" + std::to_string(++variantsPerFolder[s.dataFolder()]);
        slots.push_back(std::move(s));
    }
    return slots;
}

std::string levelTable(const std::vector<LevelSlot>& slots) {
    std::string text = "phaseSequenceID,baseBreakdownID,seamTypeID,colorVariantID,title,worldAvgTime";
    for (const LevelSlot& s : slots) text += "\n" + s.tableRow();
    return text;
}

}  // namespace cakebake
