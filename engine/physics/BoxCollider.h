#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// An axis-aligned box in the object's local frame.
class BoxCollider : public Collider {
public:
    const char* typeName() const override { return "BoxCollider"; }
    void reflect(Reflector& r) override;
    ColliderShape shape() const override;

    Vec3 center{0.0f};
    Vec3 size{1.0f};
};

}  // namespace engine
