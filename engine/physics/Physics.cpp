/*
 * Forwards ray casts to the physics world of the current World, looked up afresh at each call, and
 * answers hit queries through the hit's collider.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, unsigned layerMask) {
    // The lookup never creates a physics world: with none there is no hit, and `hit` stays as the
    // caller left it.
    auto physics = PhysicsWorld::find(World::current());
    return physics && physics->raycast(ray, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::raycastAll(const Ray& ray, float maxDistance, unsigned layerMask) {
    auto physics = PhysicsWorld::find(World::current());
    if (!physics) return {};
    return physics->raycastAll(ray, maxDistance, layerMask);
}

// The value is kept outside the worlds, so this works with no World.
void Physics::setGravity(const Vec3& gravity) { PhysicsWorld::setGravityEverywhere(gravity); }
Vec3 Physics::gravity() { return PhysicsWorld::currentGravity(); }

}  // namespace engine
