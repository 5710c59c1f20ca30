/*
 * Turns each kind of baked asset into a file name and its bytes, without touching the disk; the
 * caller writes the result. The name is the asset's resource path plus an extension, so the path
 * must be set beforehand. JSON kept as text ends with a newline, while data assets go through
 * binaryDocument.
 */
#include "tools/cakebake/AssetFiles.h"

#include "engine/assets/BinaryJson.h"
#include "engine/assets/MeshFile.h"
#include "tools/cakebake/ControllerJson.h"
#include "tools/cakebake/JsonText.h"
#include "tools/cakebake/PngFile.h"

namespace cakebake {

AssetFile meshFile(const engine::Mesh& mesh) {
    const std::vector<std::uint8_t> bytes = engine::MeshFile::encode(mesh);
    return {mesh.resourcePath + std::string(engine::MeshFile::kExtension), std::string(bytes.begin(), bytes.end())};
}

AssetFile textureFile(const engine::Texture& texture) { return {texture.resourcePath + ".png", encodePng(texture)}; }

AssetFile materialFile(const engine::Material& material) {
    return {material.resourcePath + ".material.json", compactJson(material.toJson()) + "\n"};
}

AssetFile dataFile(const engine::DataAsset& data) {
    return {data.resourcePath + std::string(engine::json::kBinaryDataExtension), binaryDocument(data.toJson())};
}

std::string binaryDocument(const std::string& json) {
    std::string error;
    // The parser's message is dropped here, so a caller learns of a failure only from the empty
    // result.
    const auto bytes = engine::json::binaryFromText(json, error);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

AssetFile controllerFile(const engine::AnimatorController& controller) {
    return {controller.resourcePath + ".controller.json", controllerJson(controller) + "\n"};
}

}  // namespace cakebake
