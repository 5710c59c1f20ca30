// The primitive colliders and the mesh collider: their fields and the shapes they describe.
#include "engine/assets/Mesh.h"
#include "engine/core/Reflect.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void BoxCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    r.value("center", center);
    r.value("size", size);
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

void SphereCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    r.value("center", center);
    r.value("radius", radius);
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

void CapsuleCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    r.value("center", center);
    r.value("radius", radius);
    r.value("height", height);
    r.value("direction", direction);
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    // An axis index must be 0, 1 or 2, so a stored direction of 5 gives axis 2 and -1 gives axis
    // 0. The field itself keeps its value.
    s.axis = clamp(direction, 0, 2);
    return s;
}

void MeshCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    r.asset("sharedMesh", sharedMesh);
}

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    s.mesh = sharedMesh.get();
    // The pointer alone can't tell that a mesh was edited in place, so the stamp goes along with
    // it. setMesh raises it when the mesh or its geometry versions differ.
    s.meshStamp = stamp_;
    return s;
}

void MeshCollider::setMesh(std::shared_ptr<Mesh> mesh) {
    // Read before the move below empties the parameter. A null mesh counts as version 0 for both.
    const unsigned positions = mesh ? mesh->version(MeshPositions) : 0;
    const unsigned indices = mesh ? mesh->version(MeshIndices) : 0;
    // sharedMesh is also handed to the reflector in reflect(), so matching it is not enough:
    // stampedMesh_ must show that the current stamp was raised for this mesh. Setting an unchanged
    // mesh again leaves the stamp alone.
    if (mesh == sharedMesh && mesh.get() == stampedMesh_ && positions == positionsVersion_ &&
        indices == indicesVersion_)
        return;
    sharedMesh = std::move(mesh);
    stampedMesh_ = sharedMesh.get();
    positionsVersion_ = positions;
    indicesVersion_ = indices;
    ++stamp_;
}

}  // namespace engine
