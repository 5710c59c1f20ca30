#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Mesh;

// A mesh collider's ray-cast tree, built ahead by the content generator so that the game does not
// build it while a level loads or a phase starts. The file holds the physics library's own form of the
// tree and a checksum of the triangles it was built on; a tree that does not match its mesh is refused.
namespace CollisionTree {
// The resource path of the tree of the mesh at `meshPath`.
std::string pathFor(std::string_view meshPath);
// The tree file of a mesh; empty for a mesh without triangles.
std::string bake(const Mesh& mesh);
}  // namespace CollisionTree

}  // namespace engine
