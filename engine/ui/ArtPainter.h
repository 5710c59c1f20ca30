#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/math/Math.h"

namespace engine {

// Paints UI art from signed distance fields (pixels; negative inside), antialiased by coverage, one
// layer over another. Coordinates are texture pixels with y up, so row 0 is the bottom.
class ArtPainter {
public:
    using Field = std::function<float(Vec2)>;
    using Paint = std::function<Color(Vec2)>;

    ArtPainter(int width, int height);

    void fill(const Field& shape, const Paint& paint);
    void fill(const Field& shape, const Color& color);
    // A blurred copy of a shape, moved by offset: soft shadows and glows.
    void shadow(const Field& shape, const Vec2& offset, float blur, const Color& color);

    std::shared_ptr<Texture> toTexture() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void blend(int x, int y, const Color& straight, float coverage);

    int width_, height_;
    std::vector<Color> pixels_;  // premultiplied
};

// Distance functions for the shapes.
namespace sdf {
float circle(const Vec2& p, const Vec2& centre, float radius);
float roundBox(const Vec2& p, const Vec2& centre, const Vec2& halfSize, float radius);
float segment(const Vec2& p, const Vec2& a, const Vec2& b, float radius);  // a capsule
float polygon(const Vec2& p, const std::vector<Vec2>& points);              // any simple polygon
float ellipse(const Vec2& p, const Vec2& centre, const Vec2& radii);        // approximate, fine for soft art
inline float unite(float a, float b) { return std::min(a, b); }
inline float intersect(float a, float b) { return std::max(a, b); }
inline float subtract(float a, float b) { return std::max(a, -b); }
std::vector<Vec2> star(const Vec2& centre, float outer, float inner, int points = 5);
}  // namespace sdf

// Vertical gradient from bottom colour to top colour across [y0, y1].
Color verticalGradient(float y, float y0, float y1, const Color& bottom, const Color& top);

}  // namespace engine
