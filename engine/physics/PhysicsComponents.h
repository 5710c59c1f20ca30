#pragma once

namespace engine {

// Makes the colliders and Rigidbody known to templates by their type names. Safe to call again.
void registerPhysicsComponents();

}  // namespace engine
