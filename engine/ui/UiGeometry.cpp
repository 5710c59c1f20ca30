/*
 * Collects a frame's vertices and indices and cuts the index list into runs by texture. The
 * transform and texture are applied as each shape is added, so callers set both before adding it;
 * changing them later leaves earlier shapes alone.
 */
#include "engine/ui/UiGeometry.h"

namespace engine {

void UiGeometry::setTexture(const std::shared_ptr<Texture>& texture) {
    if (texture_ != texture) texture_ = texture;
}

std::uint32_t UiGeometry::addVertex(const Vec2& localPosition, const Vec2& uv, const Color& color) {
    vertices_.push_back({transformPoint(transform_, localPosition), uv, color});
    return static_cast<std::uint32_t>(vertices_.size() - 1);
}

void UiGeometry::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Checked here rather than in setTexture, so a texture that is set but never drawn with leaves
    // no empty batch behind.
    if (batches_.empty() || batches_.back().texture != texture_)
        batches_.push_back({texture_, static_cast<std::uint32_t>(indices_.size()), 0});
    indices_.insert(indices_.end(), {a, b, c});
    batches_.back().indexCount += 3;
}

void UiGeometry::addQuad(const Rect& rect, const Rect& uv, const Color& color) {
    const Vec2 corners[4] = {rect.min(), {rect.x + rect.width, rect.y}, rect.max(), {rect.x, rect.y + rect.height}};
    const Vec2 uvs[4] = {uv.min(), {uv.x + uv.width, uv.y}, uv.max(), {uv.x, uv.y + uv.height}};
    addQuad(corners, uvs, color);
}

// Shares two corners between the triangles: with first = 8 the indices are 8, 9, 10 and 8, 10, 11.
void UiGeometry::addQuad(const Vec2 (&corners)[4], const Vec2 (&uvs)[4], const Color& color) {
    const std::uint32_t first = addVertex(corners[0], uvs[0], color);
    for (int i = 1; i < 4; ++i) addVertex(corners[i], uvs[i], color);
    addTriangle(first, first + 1, first + 2);
    addTriangle(first, first + 2, first + 3);
}

void UiGeometry::clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    transform_ = Mat3(1.0f);
    texture_.reset();
}

}  // namespace engine
