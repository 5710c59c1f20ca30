/*
 * Rasterises distance functions into a float colour buffer, then converts it to a texture. fill()
 * and shadow() turn the distance at each pixel centre into coverage and blend() lays colour over
 * earlier paint, so call order is layer order. The buffer stays premultiplied; toTexture() only
 * reads it.
 */
#include "engine/ui/ArtPainter.h"

#include <algorithm>
#include <cmath>

namespace engine {

ArtPainter::ArtPainter(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), pixels_(static_cast<size_t>(width_ * height_), Color(0.0f)) {}

void ArtPainter::blend(int x, int y, const Color& c, float coverage) {
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    Color& d = pixels_[static_cast<size_t>(y * width_ + x)];
    // Source-over in premultiplied form: alpha 0.5 painted on alpha 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75.
    d = Color(Vec3(c) * a, a) + d * (1.0f - a);
}

void ArtPainter::fill(const Field& shape, const Paint& paint) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Vec2 p(x + 0.5f, y + 0.5f);
            // The edge is a one-pixel ramp: distance -0.5 gives full coverage, 0 half, 0.5 none.
            const float coverage = std::clamp(0.5f - shape(p), 0.0f, 1.0f);
            if (coverage > 0.0f) blend(x, y, paint(p), coverage);
        }
    }
}

void ArtPainter::fill(const Field& shape, const Color& color) {
    fill(shape, [&color](Vec2) { return color; });
}

void ArtPainter::shadow(const Field& shape, const Vec2& offset, float blur, const Color& color) {
    blur = std::max(blur, 0.5f);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float d = shape(Vec2(x + 0.5f, y + 0.5f) - offset);
            // Fades over 2 * blur pixels centred on the edge; the floor on blur keeps the divisor
            // above zero.
            const float coverage = 1.0f - smoothStep(0.0f, 1.0f, (d + blur) / (2.0f * blur));
            if (coverage > 0.0f) blend(x, y, color, coverage);
        }
    }
}

std::shared_ptr<Texture> ArtPainter::toTexture() const {
    auto t = std::make_shared<Texture>(width_, height_, Color(1.0f, 1.0f, 1.0f, 0.0f));
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Color& p = pixels_[i];
        // Stored straight; transparent pixels keep white so that nothing dark bleeds in at the edges.
        const Vec3 rgb = p.a > 1e-4f ? Vec3(p) / p.a : Vec3(1.0f);
        auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        t->pixels()[i] = Rgba8{byte(rgb.r), byte(rgb.g), byte(rgb.b), byte(p.a)};
    }
    t->apply();
    return t;
}

namespace sdf {

float circle(const Vec2& p, const Vec2& centre, float radius) { return glm::length(p - centre) - radius; }

float roundBox(const Vec2& p, const Vec2& centre, const Vec2& halfSize, float radius) {
    // Symmetry folds p into one quadrant. Half size (10, 5), radius 2, p 13 right of centre: q =
    // (5, -3), so the distance is 5 + 0 - 2 = 3.
    const Vec2 q = glm::abs(p - centre) - halfSize + Vec2(radius);
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float segment(const Vec2& p, const Vec2& a, const Vec2& b, float radius) {
    const Vec2 pa = p - a, ba = b - a;
    // Clamping gives the round ends; the floored divisor makes a zero-length segment a circle.
    const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

float polygon(const Vec2& p, const std::vector<Vec2>& v) {
    // Distances stay squared until the return, so one root is enough; v must not be empty.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        // Each edge that a horizontal ray from p crosses flips the sign, so an odd count means
        // inside.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float ellipse(const Vec2& p, const Vec2& centre, const Vec2& radii) {
    const Vec2 q = (p - centre) / radii;
    const float k = glm::length(q);
    // Exact on the outline only: radii (10, 5) and p 20 along x give 5, not 10.
    return (k - 1.0f) * std::min(radii.x, radii.y);
}

std::vector<Vec2> star(const Vec2& centre, float outer, float inner, int points) {
    std::vector<Vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starts straight up; five points make ten vertices 36 degrees apart, outer and inner in
        // turn.
        const float angle = glm::radians(90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(points));
        const float r = i % 2 == 0 ? outer : inner;
        v.push_back(centre + Vec2(std::cos(angle), std::sin(angle)) * r);
    }
    return v;
}

}  // namespace sdf

Color verticalGradient(float y, float y0, float y1, const Color& bottom, const Color& top) {
    return lerp(bottom, top, inverseLerp(y0, y1, y));
}

}  // namespace engine
