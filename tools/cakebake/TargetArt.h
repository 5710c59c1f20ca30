#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/math/Math.h"
#include "tools/cakebake/CakeTiers.h"
#include "tools/cakebake/Design.h"

namespace cakebake {

constexpr int TARGET_TEXTURE_SIZE = 512;

// What the game scores a vertex against when cream colour `channel` belongs there: that channel full,
// the others empty, (1, 0, 0, 0) for the first colour and (0, 0, 0, 1) for the fourth.
engine::Color channelTarget(int channel);
// The texel that asks for the channel: (1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1) or (0, 0, 0, 1).
engine::Color channelTexel(int channel);

// The design as a 512 x 512 target texture, addressed the way the game reads it: texel (x, y) is
// the texture coordinate (x / 512, y / 512), rounded to the nearest texel.
std::shared_ptr<engine::Texture> targetTexture(const Design& design, int colourCount, float layerRadius);

// Faint marks on the sponge where the design's parts meet, as a baker scores a cake before icing it: a
// texture in the cake meshes' layout, white but for soft darker lines about 0.022 scene units either side
// of each border, for the sponge's material to multiply its colour by. The side's top edge and the top's
// rim are not marked: the cake's own edge shows that border.
// The texture's alpha names each texel's part for the colour aid, which draws that colour's pattern
// faintly on the sponge (engine/render/Shaders.cpp): 1 - (part + 1) / 8, and 1 off the surface.
std::shared_ptr<engine::Texture> markTexture(const Design& design, int colourCount, const Tier& tier);
float markPartAlpha(int part);

// The per-vertex targets of a pre-iced layer, from its vertices' colour indices.
std::vector<engine::Color> bakedTargets(const std::vector<int>& channels);

}  // namespace cakebake
