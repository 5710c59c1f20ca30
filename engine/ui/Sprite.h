#pragma once
#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Asset.h"
#include "engine/math/Math.h"

namespace engine {

// A texture as UI art: the 9-slice border (left, bottom, right, top, in texture pixels) keeps corners
// unstretched in sliced images; pixelsPerUnit says how many texture pixels make one canvas unit there
// (art drawn at twice the size uses 2 and stays crisp on big screens).
class Sprite final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::Sprite;
    AssetType assetType() const override { return kAssetType; }

    Sprite() = default;
    explicit Sprite(std::shared_ptr<Texture> texture, Vec4 border = Vec4(0.0f), float pixelsPerUnit = 1.0f)
        : texture(std::move(texture)), border(border), pixelsPerUnit(pixelsPerUnit) {}

    std::shared_ptr<Texture> texture;
    Vec4 border{0.0f};
    float pixelsPerUnit = 1.0f;

    bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
    Vec2 pixelSize() const;  // of the texture; 0 without one
    float aspect() const;    // width / height; 1 without a texture
};

}  // namespace engine
