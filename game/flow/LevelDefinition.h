#pragma once
#include <string>

#include "game/flow/CSVRow.h"

// The authored level that fills a slot, built from one level-table row. Immutable once built.
struct LevelDefinition {
    std::string title;
    int sequence_AI = 0;
    int sequence_LI = 0;
    int areaPathID = 0;
    std::string phaseSequenceID;
    std::string baseBreakdownID;
    std::string seamTypeID;
    std::string colorVariantID;
    std::string dataFolder_subPath;
    std::string resourcePath;
    std::string resourcePath_dataFolder;
    std::string worldAvgTimeText;

    LevelDefinition() = default;
    LevelDefinition(const CSVRow& levelData, int areaI, int sequence_LI);

    std::string GetGamePlayType() const;
    int GetLayerCount() const;
};
