/*
 * Gives graphics their final colour, where group alpha scales only the alpha, and reflects the
 * fields they share.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Reflect.h"

namespace engine {

Color Graphic::drawColor(const UiNode& node) const {
    Color c = color * tint;
    c.a *= node.alpha;
    return c;
}

void Graphic::reflectGraphic(Reflector& r) {
    r.value("color", color);
    r.value("raycastTarget", raycastTarget);
}

}  // namespace engine
