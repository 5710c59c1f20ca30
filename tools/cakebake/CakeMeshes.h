#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "tools/cakebake/CakeTiers.h"
#include "tools/cakebake/Design.h"

namespace cakebake {

// The meshes of one tier. All but the sponge stand where the tier stands in the level's frame; the
// sponge stands on y = 0, since its object is moved (and dropped) into place.
struct TierMeshes {
    std::shared_ptr<engine::Mesh> sponge;        // what the player sees of the layer
    std::shared_ptr<engine::Mesh> icingSurface;  // the sponge in place: the piping collider
    // The cream surface just inside the sponge, with two morph targets towards the smoothed shell:
    // 0 "sides" (the sides and the top's rim; the first smoothing step), 1 "shell" (everything).
    std::shared_ptr<engine::Mesh> cream;
    // The cream with "shell" applied: the smoothing collider and the cake body the target preview is
    // painted on; same vertices in the same order as the cream.
    std::shared_ptr<engine::Mesh> shell;
};

TierMeshes buildTierMeshes(const Tier& tier);

// The mesh with morph target `index` applied in full, without its morph targets.
std::shared_ptr<engine::Mesh> applyMorphTarget(const engine::Mesh& mesh, int index);

// Per vertex of `cream`: the design's colour index at the vertex's texture coordinates.
std::vector<int> designChannels(const engine::Mesh& cream, const Design& design, int colourCount, float layerRadius);

// The baked cream of a pre-iced layer for one colour: rows of piped cream over the part of the layer
// that takes that colour, standing about as high as the smoothed shell. Null when the design gives the
// colour no part of the layer.
std::shared_ptr<engine::Mesh> bakedCream(const engine::Mesh& cream, const std::vector<int>& channels, int channel);

// A flat disc facing up of radius 0.5: the drop indicator and the drip markers.
std::shared_ptr<engine::Mesh> markerDisc();

}  // namespace cakebake
