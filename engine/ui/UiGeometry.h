#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/ui/Rect.h"

namespace engine {

struct UiVertex {
    Vec2 position;  // screen pixels once transformed
    Vec2 uv;
    Color color;  // straight alpha; the renderer premultiplies
};

// A run of triangles that share one texture (null: plain white).
struct UiBatch {
    std::shared_ptr<Texture> texture;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// Triangles of a frame's UI in draw order. Graphics add shapes in their own local space; the current
// transform takes them to screen pixels. A texture change starts a new batch, so consecutive graphics
// with the same texture share one draw.
class UiGeometry {
public:
    void setTransform(const Mat3& localToScreen) { transform_ = localToScreen; }
    void setTexture(const std::shared_ptr<Texture>& texture);

    std::uint32_t addVertex(const Vec2& localPosition, const Vec2& uv, const Color& color);
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void addQuad(const Rect& rect, const Rect& uv, const Color& color);
    // Corners counter-clockwise from bottom-left, with their texture coordinates.
    void addQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], const Color& color);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<UiBatch>& batches() const { return batches_; }
    void clear();

private:
    Mat3 transform_{1.0f};
    std::shared_ptr<Texture> texture_;
    std::vector<UiVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<UiBatch> batches_;
};

}  // namespace engine
