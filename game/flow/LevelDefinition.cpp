/*
 * Turns one CSV row into a level's IDs and resource paths, and reads the play type and layer count
 * back out of those IDs. Columns are taken by position: a short row leaves the later fields at
 * their defaults, and extra columns are ignored.
 */
#include "game/flow/LevelDefinition.h"

#include <fmt/format.h>

LevelDefinition::LevelDefinition(const CSVRow& levelData, int areaI, int levelIndex)
    : sequence_AI(areaI), sequence_LI(levelIndex), areaPathID(areaI + 1) {
    const auto& f = levelData.fields;
    for (size_t i = 0; i < f.size(); ++i) {
        switch (i) {
            case 0: phaseSequenceID = f[i]; break;
            case 1: baseBreakdownID = f[i]; break;
            case 2: seamTypeID = dataFolder_subPath = f[i]; break;
            case 3: colorVariantID = f[i]; break;
            case 4: title = f[i]; break;
            case 5: worldAvgTimeText = f[i]; break;
            default: break;
        }
    }
    // Area index 0 with base "A", phase "IceFlat", seam "X" and colour "2" gives "Area
    // 1/A_IceFlat/X2".
    resourcePath = fmt::format("Area {0}/{1}_{2}/{3}{4}", areaPathID, baseBreakdownID, phaseSequenceID, seamTypeID,
                               colorVariantID);
    // Leaves out the colour variant, so levels differing only in colour share one data folder.
    resourcePath_dataFolder =
        fmt::format("Area {0}/{1}_{2}/{3}", areaPathID, baseBreakdownID, phaseSequenceID, dataFolder_subPath);
}

std::string LevelDefinition::GetGamePlayType() const {
    if (phaseSequenceID.find("Flat") == std::string::npos) return "error_gameplaytype";
    return phaseSequenceID.find("Ice") != std::string::npos ? "ice & smooth" : "smooth";
}

int LevelDefinition::GetLayerCount() const {
    // The order decides when an ID holds several of these letters: one with both T and A counts as
    // 3.
    if (baseBreakdownID.find('T') != std::string::npos) return 3;
    if (baseBreakdownID.find('A') != std::string::npos) return 2;
    if (baseBreakdownID.find('S') != std::string::npos) return 1;
    return -1;
}
