#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Math.h"

namespace cakebake {

// The kinds of target design, from the simplest to the busiest.
enum class DesignKind { Solid, TopSide, Halves, Bands, Rings, Stripes, Spiral, Dots, Checker, Heart };

// A target design: its kind and up to two whole-number parameters (counts of bands, rings, stripes,
// spiral turns, dots; checker columns and rows). Which cream colour covers which part of a layer
// follows from the design and the number of colours: pattern part i takes colour i modulo the count.
struct Design {
    DesignKind kind = DesignKind::Solid;
    int a = 0;
    int b = 0;

    bool operator==(const Design&) const = default;
};

// A point of a layer's cream surface, in the terms the designs use.
struct SurfacePoint {
    bool top = false;
    float angle = 0.0f;   // turns around the layer, 0..1, from +X towards +Z (atan2(z, x))
    float height = 0.0f;  // sides: 0 at the foot .. 1 at the rim
    float radius = 0.0f;  // top: 0 at the centre .. 1 at the rim
    float layerRadius = 1.0f;  // scene units; designs with round parts keep them round with it
};

// Where a texture coordinate of the cake meshes lies on the surface: the sides fill the lower half of
// the texture (u around, v up), the top is the disc of diameter 0.5 around (0.5, 0.75).
SurfacePoint surfaceAtUv(const engine::Vec2& uv, float layerRadius = 1.0f);

// The colour index (0 .. colourCount - 1) the design wants at a point.
int colourAt(const Design& design, int colourCount, const SurfacePoint& point);

// "rings:3", "checker:8:2", "solid".
std::optional<Design> parseDesign(std::string_view text, std::string& error);
std::string formatDesign(const Design& design);
// File and folder name of a design drawn with a number of colours on a layer of `layerRadius`:
// "Rings3c2", "Checker8x2c2"; "Dots8c2r76" for designs whose shapes depend on the layer's size.
std::string designTag(const Design& design, int colourCount, float layerRadius = 1.0f);
// True when the design's parts change with the layer's radius (the dots keep their size).
bool dependsOnLayerSize(DesignKind kind);
// Fewest colours the design needs to show at all (a solid needs one, every other kind two).
int minColours(DesignKind kind);
// How many of the colours the design gives some part of a layer.
int coloursShown(const Design& design, int colourCount);

}  // namespace cakebake
