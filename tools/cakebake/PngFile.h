#pragma once
#include <string>

#include "engine/assets/Texture.h"

namespace cakebake {

// The texture as a PNG file (top row first, as the engine's PNG loader expects), through zlib: the
// generator writes dozens of 512 x 512 targets, and stb's own compressor is slow at that. Images of at
// most 256 colours become palette PNGs of 1 to 8 bits a pixel (cheapest to decode), others 8-bit RGBA.
// The same pixels give the same bytes. Empty for an empty texture.
std::string encodePng(const engine::Texture& texture);

}  // namespace cakebake
