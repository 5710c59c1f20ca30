#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"

namespace engine {

void Canvas::reflect(Reflector& r) {
    r.value("referenceResolution", referenceResolution);
    r.value("sortOrder", sortOrder);
}

float Canvas::scaleFactor(const Vec2& screenSize) const {
    if (referenceResolution.y <= 0.0f || screenSize.y <= 0.0f) return 1.0f;
    const float byHeight = screenSize.y / referenceResolution.y;
    if (referenceResolution.x <= 0.0f || screenSize.x <= 0.0f) return byHeight;
    // A phone narrower than the reference shrinks by its width instead, so that the screens never lose
    // their sides; the canvas then grows taller.
    return std::min(byHeight, screenSize.x / referenceResolution.x);
}

Vec2 Canvas::size(const Vec2& screenSize) const { return screenSize / scaleFactor(screenSize); }
float Canvas::scaleFactor() const { return scaleFactor(currentScreenSize()); }
Vec2 Canvas::size() const { return size(currentScreenSize()); }

bool Canvas::isRoot() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->getComponent<Canvas>()) return false;
    return true;
}

Vec2 currentScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

}  // namespace engine
