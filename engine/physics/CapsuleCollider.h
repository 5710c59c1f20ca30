#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule along one local axis; height runs from cap to cap.
class CapsuleCollider : public Collider {
public:
    const char* typeName() const override { return "CapsuleCollider"; }
    void reflect(Reflector& r) override;
    ColliderShape shape() const override;

    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 = X, 1 = Y, 2 = Z
};

}  // namespace engine
