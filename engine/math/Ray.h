#pragma once
#include "engine/math/Math.h"

namespace engine {

// A half-line from `origin`: what a camera casts through a screen point and physics casts against colliders.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    Vec3 at(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
