#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/math/Math.h"

namespace engine {

class Mesh;
class PortableBvh;

// A mesh's triangles copied for Bullet, which keeps pointers into them, and the tree over them: read
// from a baked tree file when one matches the triangles, else built here (the costly part).
class TriangleTree {
public:
    // `baked` may be empty; a file that does not match is refused and the tree is built instead.
    explicit TriangleTree(const Mesh& mesh, std::span<const std::uint8_t> baked = {});
    ~TriangleTree();
    TriangleTree(const TriangleTree&) = delete;
    TriangleTree& operator=(const TriangleTree&) = delete;

    btBvhTriangleMeshShape* shape() const { return shape_.get(); }
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    bool fromFile() const { return fromFile_; }
    const std::string& refusal() const { return refusal_; }  // why the baked file was not used
    std::string file() const;  // the tree as a file for later loads

private:
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;
    std::unique_ptr<btTriangleIndexVertexArray> arrays_;
    std::unique_ptr<PortableBvh> bvh_;
    std::unique_ptr<btBvhTriangleMeshShape> shape_;  // declared last: destroyed first
    bool fromFile_ = false;
    std::string refusal_;
};

}  // namespace engine
