#pragma once
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

// Baked vertex colours of one deformable mesh.
struct MeshCol {
    std::vector<engine::Color> vcols;

    MeshCol() = default;
    explicit MeshCol(std::vector<engine::Color> colors) : vcols(std::move(colors)) {}
    void reflect(engine::Reflector& r) { r.list("vcols", vcols); }
};

// The baked data of one cake layer: per deformable mesh of the phase (by its index), its colours.
class FlattenPhaseDataLoader final : public engine::DataAsset {
public:
    const char* typeName() const override { return "FlattenPhaseDataLoader"; }
    void reflect(engine::Reflector& r) override { r.list("meshColKeeps", meshColKeeps); }

    std::vector<MeshCol> meshColKeeps;
};
