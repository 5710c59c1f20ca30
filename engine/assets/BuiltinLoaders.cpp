#include "engine/assets/BuiltinLoaders.h"

#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"

namespace engine {

std::shared_ptr<Asset> loadTextAsset(AssetLoadContext& context) {
    const auto& b = context.bytes();
    return std::make_shared<TextAsset>(std::string(reinterpret_cast<const char*>(b.data()), b.size()));
}

std::shared_ptr<Asset> loadTextureAsset(AssetLoadContext& context) {
    const auto& b = context.bytes();
    return Texture::decodePng(b.data(), b.size());
}

}  // namespace engine
