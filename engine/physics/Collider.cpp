/*
 * Joins a collider to its World's physics world on enable and takes it out on disable or
 * destruction, holding that world only weakly.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::~Collider() {
    if (auto physics = physics_.lock()) physics->forget(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The walk starts at this object itself and passes over disabled bodies, so a parent's enabled
    // one is used.
    for (const Transform* t = transform(); t; t = t->parent())
        if (Rigidbody* body = t->gameObject()->getComponent<Rigidbody>(); body && body->isActiveAndEnabled()) return body;
    return nullptr;
}

void Collider::reflect(Reflector& r) { r.value("isTrigger", isTrigger); }

void Collider::onEnable() {
    if (World* w = world()) {
        auto physics = PhysicsWorld::of(*w);
        physics_ = physics;
        physics->add(this);
    }
}

void Collider::onDisable() {
    if (auto physics = physics_.lock()) physics->remove(this);
}

}  // namespace engine
