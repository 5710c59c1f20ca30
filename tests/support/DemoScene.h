#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/math/Math.h"

namespace engine {
class World;
}

// Scenery for tests and benchmarks that run before (or without) the game's scenes.
namespace demo {

using engine::Mesh;
using engine::Vec2;
using engine::Vec3;
using engine::World;

// A lit stand-in scene for before the game's scenes exist: a cream-covered cake on a board, piped
// strands round its top, a turntable rig carrying the camera and the light, a gradient backdrop, and
// the target preview drawn by a second camera in a corner (layer "SecondaryOnly").
void buildDemoScene(World& world);

// A surface of revolution about +Y from a profile of (radius, height) points, bottom to top; faces
// outward, with normals from the profile and uv = (angle / 360, position along the profile).
std::shared_ptr<Mesh> makeLatheMesh(const std::vector<Vec2>& profile, int sides);
// A cake layer: radius, height and a rounded top edge; vertex colours transparent black (no cream).
std::shared_ptr<Mesh> makeCakeMesh(float radius, float height, float edgeRadius, int sides);
// A tube of `sides` vertices per ring along a path, one ring per path point, closed at both ends.
std::shared_ptr<Mesh> makeTubeMesh(const std::vector<Vec3>& path, float radius, int sides);

}  // namespace demo
