#pragma once
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class Rigidbody;
class World;
struct Ray;

// The Bullet world behind one engine World. Colliders and bodies are in it while they are enabled on
// active objects; it steps once per fixed step and answers ray casts. Made on first use for a World and
// dropped when that World goes away (it lives in the World's fixed-step listener).
class PhysicsWorld {
public:
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static std::shared_ptr<PhysicsWorld> of(World& world);  // made when missing
    static std::shared_ptr<PhysicsWorld> find(const World* world);

    void add(Collider* collider);
    // Leaves every trigger it is in (raising the exits), then drops it.
    void remove(Collider* collider);
    // Drops it without callbacks, for a collider being torn down.
    void forget(Collider* collider);
    void add(Rigidbody* body);
    void remove(Rigidbody* body);

    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance, unsigned layerMask);
    std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance, unsigned layerMask);

    // One physics step: bodies read, integrated and written back, then trigger enters and exits.
    void step(float dt);

    // Gravity of every physics world, those alive and those made later.
    static void setGravityEverywhere(const Vec3& gravity);
    static Vec3 currentGravity();

    int colliderCount() const;
    int bodyCount() const;

private:
    PhysicsWorld();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
