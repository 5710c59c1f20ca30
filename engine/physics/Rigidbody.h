#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class PhysicsWorld;

enum class ForceMode {
    Force,          // newtons, over the next physics step
    Acceleration,   // units/s², over the next physics step, mass ignored
    Impulse,        // change of momentum, at the next physics step
    VelocityChange  // change of velocity, at the next physics step, mass ignored
};

// A body moved by the physics world. Its colliders are the non-trigger colliders on this object and on
// children without a body of their own. The fields are the body's state: the world reads them before
// each physics step and writes velocity and pose back after it, so setting velocity directly works.
// A kinematic body is not moved by physics; it follows its transform and pushes dynamic bodies.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;
    const char* typeName() const override { return "Rigidbody"; }
    void reflect(Reflector& r) override;

    Vec3 velocity{0.0f};         // world units per second
    Vec3 angularVelocity{0.0f};  // world axis, radians per second
    float mass = 1.0f;
    float drag = 0.0f;           // fraction of velocity lost per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    // Forces gathered since the last physics step; taken (and cleared) by the physics world.
    struct PendingForces {
        Vec3 force{0.0f};  // applied over the step
        Vec3 torque{0.0f};
        Vec3 impulse{0.0f};  // momentum, applied at the start of the step
        Vec3 torqueImpulse{0.0f};
        Vec3 velocityChange{0.0f};
        Vec3 angularVelocityChange{0.0f};
    };
    PendingForces takePendingForces();

protected:
    // Join and leave the physics world; subclasses that override them must call these.
    void onEnable() override;
    void onDisable() override;

private:
    PendingForces pending_;
    std::weak_ptr<PhysicsWorld> physics_;
};

}  // namespace engine
