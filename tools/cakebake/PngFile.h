#pragma once
#include <string>

#include "engine/assets/Texture.h"

namespace cakebake {

// The texture as a PNG file (8-bit RGBA, top row first, as the engine's PNG loader expects), through
// zlib: the generator writes dozens of 512 x 512 targets, and stb's own compressor is slow at that.
// The same pixels give the same bytes. Empty for an empty texture.
std::string encodePng(const engine::Texture& texture);

}  // namespace cakebake
