#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/assets/ResourceSource.h"
#include "engine/assets/Texture.h"
#include "engine/core/Asset.h"
#include "engine/math/Math.h"

namespace engine {

// Shader name plus named properties. "_Color" is the main colour, "_MainTex" the main texture.
class Material final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::Material;
    AssetType assetType() const override { return kAssetType; }

    std::string shader = "Standard";  // "Standard", "Cake", "Unlit", "Sprite"
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, float, std::less<>> floats;
    std::shared_ptr<Texture> mainTexture;
    int renderQueue = 2000;  // 3000 and above draw as transparent, back to front

    Color color() const { return getColor("_Color"); }
    void setColor(const Color& c) { setColor("_Color", c); }
    Color getColor(std::string_view property) const;  // white when unset
    void setColor(std::string_view property, const Color& c);
    bool hasColor(std::string_view property) const;
    float getFloat(std::string_view property, float fallback = 0.0f) const;
    void setFloat(std::string_view property, float v);

    std::shared_ptr<Material> clone() const;

    // Material files: {"shader": "Cake", "renderQueue": 2000, "colors": {"_Color": [r, g, b, a]},
    // "floats": {"_Gloss": 0.5}, "mainTexture": "Textures/target"}; every key optional.
    static std::shared_ptr<Material> parse(std::string_view json, const AssetResolver& resolver = {},
                                           std::string_view sourceName = "material");
    std::string toJson() const;
    unsigned version() const { return version_; }

private:
    unsigned version_ = 1;
};

}  // namespace engine
