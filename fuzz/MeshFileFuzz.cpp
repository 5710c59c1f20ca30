// Mesh files: any bytes must give a sound mesh or an error line; a mesh that loads must write out and
// load again the same.
#include <cstdint>
#include <cstdlib>

#include "engine/assets/MeshFile.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::setEnabled(false);
        return true;
    }();
    (void)quiet;
    auto mesh = engine::MeshFile::decode({data, size}, "Meshes/fuzz.mesh");
    if (!mesh) return 0;
    if (!mesh->valid()) std::abort();
    const auto back = engine::MeshFile::decode(engine::MeshFile::encode(*mesh), "Meshes/again.mesh");
    if (!back || back->vertices != mesh->vertices || back->indices != mesh->indices ||
        back->morphTargets.size() != mesh->morphTargets.size())
        std::abort();
    return 0;
}
