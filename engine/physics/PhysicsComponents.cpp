/*
 * Ties the name of each collider type and of the rigid body to its C++ class in ComponentRegistry,
 * so the names here must match those used in templates.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void registerPhysicsComponents() {
    ComponentRegistry::add<BoxCollider>("BoxCollider");
    ComponentRegistry::add<SphereCollider>("SphereCollider");
    ComponentRegistry::add<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::add<MeshCollider>("MeshCollider");
    ComponentRegistry::add<Rigidbody>("Rigidbody");
}

}  // namespace engine
