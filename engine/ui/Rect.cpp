/*
 * Builds affine matrices for column vectors: glm indexes columns first, so m[2] holds the
 * translation, and in a product the rightmost factor acts first.
 */
#include "engine/ui/Rect.h"

#include <cmath>

namespace engine {

Mat3 translation2d(const Vec2& offset) {
    Mat3 m(1.0f);
    m[2] = glm::vec3(offset, 1.0f);
    return m;
}

Mat3 rotation2d(float degrees) {
    const float r = glm::radians(degrees);
    const float c = std::cos(r), s = std::sin(r);
    Mat3 m(1.0f);
    m[0] = glm::vec3(c, s, 0.0f);
    m[1] = glm::vec3(-s, c, 0.0f);
    return m;
}

Mat3 scaling2d(const Vec2& scale) {
    Mat3 m(1.0f);
    m[0][0] = scale.x;
    m[1][1] = scale.y;
    return m;
}

}  // namespace engine
