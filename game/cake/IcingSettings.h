#pragma once
#include "engine/assets/DataAsset.h"

// Strand limits of the icing maker; a settings asset referenced by the operation settings.
class IcingSettings final : public engine::DataAsset {
public:
    const char* typeName() const override { return "IcingSettings"; }
    void reflect(engine::Reflector& r) override;

    float peelDivisionLength = 0.03f;  // travel limit of every new strand
    int arcVertices = 8;
    float widthSmoothingLerpRate = 20.0f;
    float positionSmoothingLerpRate = 10.0f;
    int fiberCountCutOffLimit = 1000;  // a strand with this many rings is ejected at the next update
    float lengthCutOffLimit = 10000.0f;
    float transitionLength = 0.25f;
    float angleCutOffLimit = 45.0f;  // degrees
    float sustainRegainTime = 0.05f;
};
