#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere; under non-uniform scale it takes the largest axis scale.
class SphereCollider : public Collider {
public:
    const char* typeName() const override { return "SphereCollider"; }
    void reflect(Reflector& r) override;
    ColliderShape shape() const override;

    Vec3 center{0.0f};
    float radius = 0.5f;
};

}  // namespace engine
