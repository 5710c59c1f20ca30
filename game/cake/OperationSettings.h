#pragma once
#include <memory>

#include "engine/assets/DataAsset.h"
#include "game/cake/IcingSettings.h"

// Tool parameters of a phase; a settings asset.
class OperationSettings final : public engine::DataAsset {
public:
    const char* typeName() const override { return "OperationSettings"; }
    void reflect(engine::Reflector& r) override;

    std::shared_ptr<IcingSettings> icingSettings;
    float flatteningRate = 1.5f;      // per second and per turntable revolution per second
    float brushRadius = 0.08f;
    float extrusion = -0.02f;         // along the hit normal; negative goes into the surface
    float defaultTunnelHeight = 0.2f;
    float defaultRadMult = 5.0f;      // of the squared brush radius, for the flatten and morph reach
    float primaryInnerRad = 0.736f;
    float secondaryInnerRad = 0.736f;
    // Drawn width of a piped strand; 0 draws it 2.14 brush radii wide. Content sets it to the width
    // within which the brush paints enough to match, so that strands laid touching cover the cake.
    float strandWidth = 0.0f;

    // The brush radius the strand code is given: its strands come out `strandWidth` wide.
    float strandBrushRadius() const { return strandWidth > 0.0f ? strandWidth * 0.5f / 1.07f : brushRadius; }
};
