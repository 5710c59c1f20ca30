/*
 * Gathers pushes on a body between physics steps and keeps the body registered with its World's
 * physics world. addForce and addTorque only add to pending_, so velocity stays unchanged until
 * takePendingForces hands the totals over. Enabling joins the physics world; disabling and
 * destruction leave it through a weak pointer.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::~Rigidbody() {
    // The lock is empty if the body never joined or the physics world is already gone. physics_ is
    // not reset on disable, so this can repeat onDisable's remove.
    if (auto physics = physics_.lock()) physics->remove(this);
}

void Rigidbody::reflect(Reflector& r) {
    r.value("mass", mass);
    r.value("drag", drag);
    r.value("angularDrag", angularDrag);
    r.value("useGravity", useGravity);
    r.value("isKinematic", isKinematic);
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: pending_.force += force; break;
        // Turned into a velocity change here, which keeps mass out of it: 10 units/s² with a 0.02
        // s step adds 0.2 units/s.
        case ForceMode::Acceleration: pending_.velocityChange += force * Time::fixedDeltaTime(); break;
        case ForceMode::Impulse: pending_.impulse += force; break;
        case ForceMode::VelocityChange: pending_.velocityChange += force; break;
    }
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: pending_.torque += torque; break;
        case ForceMode::Acceleration: pending_.angularVelocityChange += torque * Time::fixedDeltaTime(); break;
        case ForceMode::Impulse: pending_.torqueImpulse += torque; break;
        case ForceMode::VelocityChange: pending_.angularVelocityChange += torque; break;
    }
}

Rigidbody::PendingForces Rigidbody::takePendingForces() {
    PendingForces taken = pending_;
    // Cleared once copied, so a push counts in one step only.
    pending_ = PendingForces{};
    return taken;
}

void Rigidbody::onEnable() {
    if (World* w = world()) {
        auto physics = PhysicsWorld::of(*w);
        // Held weakly, so a body doesn't keep the physics world alive after its World goes away.
        physics_ = physics;
        physics->add(this);
    }
}

void Rigidbody::onDisable() {
    if (auto physics = physics_.lock()) physics->remove(this);
}

}  // namespace engine
