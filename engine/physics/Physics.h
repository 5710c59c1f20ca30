#pragma once
#include <limits>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
struct Ray;

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // faces the ray's origin
    float distance = 0.0f;
    Collider* collider = nullptr;
    // Mesh colliders only; -1 and zeros otherwise.
    int triangleIndex = -1;
    Vec3 barycentricCoordinate{0.0f};  // weights of the triangle's three corners
    Vec2 textureCoord{0.0f};           // interpolated from the mesh's uv

    Transform* transform() const;
    GameObject* gameObject() const;
    Rigidbody* rigidbody() const;
};

// Queries and settings of the physics world of the current engine World.
class Physics {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr unsigned AllLayers = 0xFFFFFFFFu;
    static constexpr unsigned DefaultRaycastLayers = ~(1u << 2);  // all but "Ignore Raycast"

    // The nearest hit within maxDistance on a collider whose object's layer is in the mask.
    static bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        unsigned layerMask = DefaultRaycastLayers);
    // One hit per collider (its nearest), nearest first.
    static std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = Infinity,
                                              unsigned layerMask = DefaultRaycastLayers);

    static void setGravity(const Vec3& gravity);  // for every physics world, now and later
    static Vec3 gravity();
};

}  // namespace engine
