#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Mesh;

// A mesh collider's ray-cast tree, built ahead by the content generator so that the game does not
// build it while a level loads or a phase starts. The file holds the tree's nodes in a layout of our own
// (fixed sizes, little-endian: the same file for 64-bit machines and the 32-bit browser build) and a
// checksum of the triangles it was built on and of itself; a tree that does not match its mesh, or
// whose indices would lead outside the tree or the mesh, is refused.
namespace CollisionTree {
// The resource path of the tree of the mesh at `meshPath`.
std::string pathFor(std::string_view meshPath);
// The tree file of a mesh; empty for a mesh without triangles.
std::string bake(const Mesh& mesh);
}  // namespace CollisionTree

}  // namespace engine
