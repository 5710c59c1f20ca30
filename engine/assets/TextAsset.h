#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Asset.h"

namespace engine {

// A text or binary file from the resources (.txt, .csv, .json, .bytes), kept byte for byte.
class TextAsset final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::Text;
    AssetType assetType() const override { return kAssetType; }

    TextAsset() = default;
    explicit TextAsset(std::string content) : content_(std::move(content)) {}

    const std::string& text() const { return content_; }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(content_.data()), content_.size()};
    }
    size_t size() const { return content_.size(); }

private:
    std::string content_;
};

}  // namespace engine
