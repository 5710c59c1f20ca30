#pragma once
#include <memory>

#include "engine/assets/Mesh.h"

// Cake meshes made in code: a cake body and the cream surface over it, with the cream's smoothing steps
// as morph targets. Both stand on y = 0 around the y axis.
class CakeMeshBuilder {
public:
    // Sides and top (no bottom) of a cylinder with vertices about `spacing` apart and outward normals.
    // Texture coordinates: the sides fill the lower half (u around, v up), the top is a disc of
    // diameter 0.5 centred at (0.5, 0.75).
    // With `uvSeam` the sides' first column is repeated at u = 1, so that a texture wraps round them
    // without squeezing itself into the last quad.
    static std::shared_ptr<engine::Mesh> cylinder(float radius, float height, float spacing, bool uvSeam = false);

    // The cream surface of a layer: the cylinder shrunk by `inset` (so that it sits inside the body),
    // with morph target 0 lifting the top and morph target 1 pushing the sides out, each by
    // inset + `thickness`: the smoothed shell.
    static std::shared_ptr<engine::Mesh> cream(float radius, float height, float spacing, float inset, float thickness);
};
