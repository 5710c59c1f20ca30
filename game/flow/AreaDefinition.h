#pragma once
#include <memory>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "game/flow/LevelDefinition.h"
#include "game/foundation/TessarinHardData.h"

// An authored area as set in the game scene: its star requirement and its level tables (entry 0 is used).
struct AreaData {
    int starToEnter = 0;
    std::vector<std::shared_ptr<engine::TextAsset>> sequenceAndVariantData_CSV;
    // Its levels come from the content server as archives ("Level N" for level number N), not from
    // the built-in resources.
    bool downloadable = false;
};

// One area of the catalogue with its persistent progress (attached by the level loader).
struct AreaDefinition {
    int starToEnter = 0;
    bool downloadable = false;
    std::vector<LevelDefinition> levelDefinitions;
    std::vector<Tessarin::HardData<int>> stars;
    std::unique_ptr<Tessarin::HardData<int>> lastUnlockedLevelIndex;

    AreaDefinition() = default;
    // Null data logs "null prefab" and gives an area with no levels.
    AreaDefinition(const AreaData* data, int areaI, int csvChoice);

    int levelCount() const { return static_cast<int>(levelDefinitions.size()); }
    int completedCount() const { return lastUnlockedLevelIndex ? lastUnlockedLevelIndex->value() : 0; }
};
