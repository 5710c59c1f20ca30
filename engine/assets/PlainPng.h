#pragma once
// Internal to engine/assets: the PNGs the game ships, decoded straight through zlib.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/Texture.h"

namespace engine {

// Decodes an 8-bit RGB or RGBA or a 1, 2, 4 or 8-bit palette PNG, not interlaced, into `pixels`
// (bottom row first), or returns false for anything else: other kinds, damaged data or anything
// unusual. The caller then hands the file to the general decoder, which decodes the rest and words
// the refusals.
// Palette indices beyond the palette read as opaque black.
bool decodePlainPng(const std::uint8_t* data, std::size_t size, int maxSide, int& width, int& height,
                    std::vector<Rgba8>& pixels);

}  // namespace engine
