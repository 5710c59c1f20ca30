#pragma once
#include <string>

#include "engine/math/Math.h"

namespace engine {

// A component whose colour an animation can drive (an image, a renderer). The Animator sends colour
// tracks to the first ColorTarget on the track's object, else to a MeshRenderer's own material.
class ColorTarget {
public:
    virtual ~ColorTarget() = default;
    virtual void setAnimatedColor(const std::string& property, Color color) = 0;
};

}  // namespace engine
