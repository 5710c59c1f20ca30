#pragma once
#include <glm/mat3x3.hpp>

#include "engine/math/Math.h"

namespace engine {

// An axis-aligned rectangle: x, y is the bottom-left corner (y grows upward, like the screen).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// 2D affine transforms as 3 x 3 matrices acting on (x, y, 1).
using Mat3 = glm::mat3;

inline Vec2 transformPoint(const Mat3& m, const Vec2& p) {
    const glm::vec3 r = m * glm::vec3(p, 1.0f);
    return {r.x, r.y};
}
Mat3 translation2d(const Vec2& offset);
Mat3 rotation2d(float degrees);  // counter-clockwise
Mat3 scaling2d(const Vec2& scale);

}  // namespace engine
