/*
 * Derives size and aspect from the texture, with fallbacks that spare callers a division by zero.
 */
#include "engine/ui/Sprite.h"

namespace engine {

Vec2 Sprite::pixelSize() const {
    if (!texture) return Vec2(0.0f);
    return {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
}

float Sprite::aspect() const {
    const Vec2 s = pixelSize();
    return s.x > 0 && s.y > 0 ? s.x / s.y : 1.0f;
}

}  // namespace engine
