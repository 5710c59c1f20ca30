#pragma once
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Texture.h"

namespace cakebake {

// An asset as the file the resources load it from: its resource path with the type's extension, and
// the bytes. Meshes become binary glTF, textures PNG, materials, settings and controllers compact JSON.
struct AssetFile {
    std::string file;
    std::string bytes;
};

AssetFile meshFile(const engine::Mesh& mesh);
AssetFile textureFile(const engine::Texture& texture);
AssetFile materialFile(const engine::Material& material);
AssetFile dataFile(const engine::DataAsset& data);
AssetFile controllerFile(const engine::AnimatorController& controller);

}  // namespace cakebake
