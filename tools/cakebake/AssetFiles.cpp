/*
 * Encodes assets in memory as path and bytes, one function per asset type, and leaves writing them
 * to the caller.
 */
#include "tools/cakebake/AssetFiles.h"

#include "engine/assets/Gltf.h"
#include "tools/cakebake/ControllerJson.h"
#include "tools/cakebake/JsonText.h"
#include "tools/cakebake/PngFile.h"

namespace cakebake {

// The resource path is used as it stands, so it must be set before the asset comes here; an empty
// one would give a file named just ".glb".
AssetFile meshFile(const engine::Mesh& mesh) {
    const std::vector<std::uint8_t> bytes = engine::Gltf::encode(mesh, true);
    return {mesh.resourcePath + ".glb", std::string(bytes.begin(), bytes.end())};
}

AssetFile textureFile(const engine::Texture& texture) { return {texture.resourcePath + ".png", encodePng(texture)}; }

AssetFile materialFile(const engine::Material& material) {
    return {material.resourcePath + ".material.json", compactJson(material.toJson()) + "\n"};
}

AssetFile dataFile(const engine::DataAsset& data) {
    return {data.resourcePath + ".asset.json", compactJson(data.toJson()) + "\n"};
}

AssetFile controllerFile(const engine::AnimatorController& controller) {
    return {controller.resourcePath + ".controller.json", controllerJson(controller) + "\n"};
}

}  // namespace cakebake
