#pragma once
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Texture.h"

namespace cakebake {

// An asset as the file the resources load it from: its resource path with the type's extension, and
// the bytes. Meshes go in the game's own mesh files, settings in binary documents (engine/assets/BinaryJson.h),
// textures PNG, materials and controllers compact JSON.
struct AssetFile {
    std::string file;
    std::string bytes;
};

AssetFile meshFile(const engine::Mesh& mesh);
AssetFile textureFile(const engine::Texture& texture);
AssetFile materialFile(const engine::Material& material);
AssetFile dataFile(const engine::DataAsset& data);
AssetFile controllerFile(const engine::AnimatorController& controller);
// The binary form of a JSON document the engine wrote (empty if it doesn't parse, which it always does).
std::string binaryDocument(const std::string& json);

}  // namespace cakebake
