#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math/Math.h"

namespace vision {

// Normal colour vision and the three full dichromacies (no working L, M or S cones).
enum class Vision { Normal, Deutan, Protan, Tritan };

inline constexpr std::array<Vision, 4> ALL_VISIONS{Vision::Normal, Vision::Deutan, Vision::Protan, Vision::Tritan};
// The deficient ones, in the order the tables list them.
inline constexpr std::array<Vision, 3> DEFICIENT_VISIONS{Vision::Deutan, Vision::Protan, Vision::Tritan};

// "normal", "deutan", "protan", "tritan".
std::string_view visionName(Vision v);
std::optional<Vision> parseVision(std::string_view name);

// An sRGB colour as the vision sees it (Machado, Oliveira and Fernandes 2009 at full severity, applied
// to linear RGB and clamped); alpha is kept. Normal vision returns the colour unchanged.
engine::Color simulate(const engine::Color& srgb, Vision v);

// CIE L*a*b* (D65) of an sRGB colour.
struct Lab {
    float l = 0.0f, a = 0.0f, b = 0.0f;
};
Lab toLab(const engine::Color& srgb);

// The CIEDE2000 colour difference (kL = kC = kH = 1).
float ciede2000(const Lab& x, const Lab& y);
// CIEDE2000 between two sRGB colours as the vision sees them.
float distance(const engine::Color& x, const engine::Color& y, Vision v);

// Whole frames through a vision: the sRGB decoding is a table, so a pixel costs a 3x3 product.
class PixelFilter {
public:
    explicit PixelFilter(Vision v);
    Vision vision() const { return vision_; }
    // RGBA pixels, 4 bytes each.
    void apply(std::uint8_t* rgba, size_t pixelCount) const;

private:
    Vision vision_;
    std::array<float, 9> m_{};
    std::array<float, 256> linear_{};
};

}  // namespace vision
