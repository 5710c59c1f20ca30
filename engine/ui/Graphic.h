#pragma once
#include <string>

#include "engine/anim/ColorTarget.h"
#include "engine/core/Component.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/UiTree.h"

namespace engine {

// Something a canvas draws: an image, a text, particles. Drawn in hierarchy order (later siblings on
// top); with raycastTarget it catches the pointer and blocks what lies below, the 3D scene included.
// Colour tracks of animations set its colour, whatever property they name: a graphic has one colour.
class Graphic : public Component, public ColorTarget {
public:
    using KindClass = Graphic;
    static constexpr Kind kKind = KindGraphic;
    Graphic() { markKind(kKind); }
    Color color{1.0f};
    bool raycastTarget = true;
    // Multiplied with color by buttons and toggles (press and disabled tints); runtime only, not saved.
    Color tint{1.0f};

    // Adds the triangles of this graphic in its local space (the node's rect, relative to the pivot).
    virtual void populate(UiGeometry& out, const UiNode& node) = 0;
    // Whether the pointer at a local point hits this graphic.
    virtual bool hitTest(const Vec2& localPoint, const Rect& rect) const { return rect.contains(localPoint); }

    void setAnimatedColor(const std::string& property, Color c) override { color = c; }

    // color x tint x the alpha of the canvas groups above.
    Color drawColor(const UiNode& node) const;

protected:
    void reflectGraphic(Reflector& r);
};

}  // namespace engine
