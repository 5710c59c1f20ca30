#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Math.h"

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A colour in 0..1 as the texture stores it (rounded to the nearest byte).
Rgba8 toRgba8(const Color& c);

// A 2D RGBA8 texture with CPU-side pixels. Edits become visible to the renderer after apply().
class Texture final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::Texture;
    AssetType assetType() const override { return kAssetType; }

    Texture() = default;
    Texture(int width, int height, Color fill = Color(1.0f));

    int width() const { return width_; }
    int height() const { return height_; }
    Color getPixel(int x, int y) const;  // clamped to the edges
    void setPixel(int x, int y, const Color& c);
    Color getPixelBilinear(float u, float v) const;  // u, v in [0, 1], clamped
    const std::vector<Rgba8>& pixels() const { return pixels_; }
    std::vector<Rgba8>& pixels() { return pixels_; }
    void apply() {
        ++version_;
        rectChanges_.clear();
    }
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // An edit that changed only `rect`, so that a copy a few edits behind can take just what changed.
    void applyRect(PixelRect rect);
    // The rectangles changed since `version`, when all edits since then were applyRect and the texture
    // still remembers them; false means the copy must take the whole texture.
    bool changedSince(unsigned version, std::vector<PixelRect>& rects) const;
    unsigned version() const { return version_; }

    bool linearFilter = true;
    bool repeat = false;

    // PNG through stb_image; null with an error log line on failure. Width and height above 8192 are refused.
    static std::shared_ptr<Texture> loadPng(const std::filesystem::path& file);
    static std::shared_ptr<Texture> decodePng(const std::uint8_t* data, size_t size);
    // Width and height from a PNG header, without decoding; false when it is unreadable.
    static bool pngSize(const std::uint8_t* data, size_t size, int& width, int& height);
    // Images larger than this on a side are refused before decoding.
    static constexpr int kMaxDecodedSide = 4096;
    bool savePng(const std::filesystem::path& file) const;

    mutable std::shared_ptr<void> gpuData;

private:
    int width_ = 0, height_ = 0;
    std::vector<Rgba8> pixels_;  // row 0 is the bottom row, as texture coordinates go
    unsigned version_ = 1;
    struct RectChange {
        unsigned version;
        PixelRect rect;
    };
    std::vector<RectChange> rectChanges_;  // the latest applyRect, oldest first, of consecutive versions
};

}  // namespace engine
