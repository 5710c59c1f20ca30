#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class Mesh;
class PhysicsWorld;
class Rigidbody;

// What a collider's shape is made of, in the collider's own (unscaled) units. The physics world builds
// its shape from this and the object's world scale, and rebuilds it when either changes.
struct ColliderShape {
    enum class Kind { None, Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::None;
    Vec3 center{0.0f};
    Vec3 size{0.0f};      // box: full size
    float radius = 0.0f;  // sphere, capsule
    float height = 0.0f;  // capsule: end to end, caps included
    int axis = 1;         // capsule: 0 = X, 1 = Y, 2 = Z
    const Mesh* mesh = nullptr;
    unsigned meshStamp = 0;  // bumped by MeshCollider::setMesh when the shape must be rebuilt
    bool operator==(const ColliderShape&) const = default;
};

// Base of the collision shapes. While enabled on an active object it takes part in ray casts (by the
// object's layer), triggers and, unless it is a trigger, in the collisions of rigid bodies.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;

    // The enabled rigid body on this object or the nearest parent that has one; null for a static collider.
    Rigidbody* attachedRigidbody() const;

    virtual ColliderShape shape() const = 0;
    void reflect(Reflector& r) override;

protected:
    // Join and leave the physics world; subclasses that override them must call these.
    void onEnable() override;
    void onDisable() override;

private:
    std::weak_ptr<PhysicsWorld> physics_;
};

}  // namespace engine
