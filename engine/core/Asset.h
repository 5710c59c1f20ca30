#pragma once
#include <string>

namespace engine {

enum class AssetType { Mesh, Texture, Material, Text, Data, Template, AudioClip, Sprite, AnimatorController };

// Base of loadable assets: knows its name and the resource path it came from (empty when made in code).
class Asset {
public:
    virtual ~Asset() = default;
    virtual AssetType assetType() const = 0;
    std::string name;
    std::string resourcePath;
};

}  // namespace engine
