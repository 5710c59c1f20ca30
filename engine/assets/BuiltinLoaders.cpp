/*
 * Turns the raw bytes held by a load context into a text asset or a texture.
 */
#include "engine/assets/BuiltinLoaders.h"

#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<Asset> loadTextAsset(AssetLoadContext& context) {
    const auto& b = context.bytes();
    return std::make_shared<TextAsset>(std::string(reinterpret_cast<const char*>(b.data()), b.size()));
}

std::shared_ptr<Asset> loadTextureAsset(AssetLoadContext& context) {
    const auto& b = context.bytes();
    int width = 0, height = 0;
    // Four bytes a pixel are reserved before decoding: 1024 by 1024 takes 4,194,304. An unreadable
    // header or an oversized side reserves nothing and is left to decodePng.
    if (Texture::pngSize(b.data(), b.size(), width, height) && width <= Texture::kMaxDecodedSide &&
        height <= Texture::kMaxDecodedSide &&
        !context.reserveDecoded(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)) {
        Log::error("Image '" + context.file() + "' would pass the budget for decoded images of its archive; refused");
        return nullptr;
    }
    return Texture::decodePng(b.data(), b.size());
}

}  // namespace engine
