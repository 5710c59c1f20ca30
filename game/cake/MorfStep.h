#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/math/Math.h"

namespace engine {
class Reflector;
}

// One authored target shape of a deformable mesh, with how long and where it takes to reach it.
// The shape is `meshFilter` (same vertex order as the deformable mesh) or, when that is absent,
// the deformable mesh's own morph target number `morphTargetIndex` (a glTF morph target).
struct MorfStep {
    bool log = false;
    std::shared_ptr<engine::Mesh> meshFilter;
    int morphTargetIndex = -1;
    float secondaryWeight = 0.0f;
    std::shared_ptr<engine::Mesh> secondaryFilter;  // the deformable mesh itself when absent
    std::vector<engine::Vec3> varray;
    std::vector<engine::Vec3> narray;
    float completionTime = 1.0f;
    float previousCompletionRequirement = 1.0f;
    engine::Vec2 minMaxAngle{0.0f, 180.0f};

    // Blends the target toward the secondary shape into varray and narray, one entry per vertex of
    // `optionalSecondary` (the deformable mesh).
    void Init(const std::shared_ptr<engine::Mesh>& optionalSecondary);

    void reflect(engine::Reflector& r);
};
