#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/assets/Mesh.h"

namespace engine {

// Meshes as the game holds them: a fixed header and then each array as it lies in memory (and goes to
// the GPU), little-endian, so that loading is a few copies. Layout, all fields 32-bit:
//   "FMSH", version, vertex count, index count, channels (1 normals, 2 colours, 4 texture coordinates),
//   morph target count, then per target its name length and whether it has normals, then the names
//   (each padded to four bytes), then positions, normals, colours, texture coordinates, indices, and
//   per target its position deltas and normal deltas.
// A file whose size is not exactly what its header says, with indices outside the vertices or values
// that aren't finite or lie beyond ±1e6, is refused.
class MeshFile {
public:
    static constexpr std::string_view kExtension = ".mesh";
    static constexpr std::uint32_t kVersion = 1;

    static std::vector<std::uint8_t> encode(const Mesh& mesh);
    // Null with an error line naming `file` when the bytes are not a sound mesh of this version.
    static std::shared_ptr<Mesh> decode(std::span<const std::uint8_t> bytes, std::string_view file);
};

}  // namespace engine
