#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/assets/Mesh.h"

namespace engine {

// glTF 2.0 meshes. Import takes the file's first mesh with its triangle primitives merged: positions,
// normals, colours (vec3/vec4, float or normalised), the first texture coordinates, indices (u8/u16/u32)
// and morph targets (POSITION and NORMAL deltas; names from the mesh's extras "targetNames").
// Coordinates are taken as they stand (the engine's Y up, +Z forward); nothing is mirrored. Values that
// are not finite or lie beyond ±1e6 are refused.
class Gltf {
public:
    // Reads a file next to the glTF by resource path (external buffers); may be empty.
    using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view file)>;

    // `file` names the source in error lines and locates external buffers. Null with an error line when
    // the data is broken (out-of-range indices or accessors, missing attributes, unsupported layouts).
    static std::shared_ptr<Mesh> decode(std::span<const std::uint8_t> bytes, std::string_view file,
                                        const FileReader& readFile = {});
    // One mesh with its morph targets, buffers embedded: .glb when `binary`, else .gltf text.
    static std::vector<std::uint8_t> encode(const Mesh& mesh, bool binary);

    // Files outside the resources (tools); binary when the name ends with ".glb".
    static bool save(const Mesh& mesh, const std::filesystem::path& file);
    static std::shared_ptr<Mesh> load(const std::filesystem::path& file);
};

}  // namespace engine
