#pragma once
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

// The root of a screen-space user interface, drawn above the 3D scene. Layout happens in canvas units:
// the canvas is at least the reference resolution both ways and grows along the screen's longer side
// (scale factor = the smaller of screen height / reference height and screen width / reference width).
// Canvases with a higher sortOrder draw on top.
class Canvas : public Component {
public:
    using KindClass = Canvas;
    static constexpr Kind kKind = KindCanvas;
    Canvas() { markKind(kKind); }
    const char* typeName() const override { return "Canvas"; }
    void reflect(Reflector& r) override;

    Vec2 referenceResolution{540.0f, 960.0f};
    int sortOrder = 0;

    float scaleFactor(const Vec2& screenSize) const;
    Vec2 size(const Vec2& screenSize) const;  // in canvas units
    float scaleFactor() const;                // on the current Screen
    Vec2 size() const;

    // A canvas with no canvas above it; nested canvases are laid out and drawn as part of their root.
    bool isRoot() const;
};

Vec2 currentScreenSize();

}  // namespace engine
