#pragma once
#include <memory>

#include "engine/physics/Collider.h"

namespace engine {

class Mesh;

// A triangle mesh collider. The shape is built from the mesh as it is when set; edits to the mesh show
// only after setMesh is called again. Ray hits report the triangle, barycentric and texture coordinates.
class MeshCollider : public Collider {
public:
    const char* typeName() const override { return "MeshCollider"; }
    void reflect(Reflector& r) override;
    ColliderShape shape() const override;

    // Rebuilds the shape when the mesh, its positions or its triangles changed since the last build.
    void setMesh(std::shared_ptr<Mesh> mesh);

    std::shared_ptr<Mesh> sharedMesh;

private:
    const Mesh* stampedMesh_ = nullptr;
    unsigned positionsVersion_ = 0;
    unsigned indicesVersion_ = 0;
    unsigned stamp_ = 0;
};

}  // namespace engine
