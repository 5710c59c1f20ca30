// glTF import: any bytes must give a valid mesh or an error line; a mesh that loads must write out and
// load again.
#include <cstdint>
#include <cstdlib>

#include "engine/assets/Gltf.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::setEnabled(false);
        return true;
    }();
    (void)quiet;
    auto mesh = engine::Gltf::decode({data, size}, "Meshes/fuzz.gltf");
    if (!mesh) return 0;
    if (!mesh->valid()) std::abort();
    const auto again = engine::Gltf::encode(*mesh, size % 2 == 0);
    auto back = engine::Gltf::decode(again, "Meshes/again.glb");
    if (!back || back->vertices != mesh->vertices || back->indices != mesh->indices) std::abort();
    return 0;
}
