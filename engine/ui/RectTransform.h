#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

// Where a UI object sits inside its parent's rectangle, in canvas units. The anchors are fractions of
// the parent rectangle; equal anchors pin a fixed-size rectangle to a point, spread anchors stretch it.
// anchoredPosition places the pivot relative to the anchors, sizeDelta is the size beyond what the
// anchors span. The object's Transform adds its own pose on top, about the pivot: localPosition (x, y in
// canvas units), the rotation about z and localScale; animations and tweens move that, not the layout.
// An object under a canvas without a RectTransform fills its parent.
class RectTransform : public Component {
public:
    using KindClass = RectTransform;
    static constexpr Kind kKind = KindRectTransform;
    RectTransform() { markKind(kKind); }
    const char* typeName() const override { return "RectTransform"; }
    void reflect(Reflector& r) override;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};
    // Extra scale for press feedback, multiplied with the Transform's; runtime only, not saved.
    float effectScale = 1.0f;

    struct Placement {
        Vec2 pivotPosition;  // in the parent's local space
        Rect rect;           // relative to the pivot
    };
    Placement place(const Rect& parentRect) const;

    // Layout results on the current Screen, without the Transform poses.
    Rect rect() const;        // relative to the pivot, canvas units
    Rect canvasRect() const;  // from the canvas's bottom-left corner, canvas units
    Rect screenRect() const;  // pixels from the screen's bottom-left corner
    // The four corners in pixels with every pose applied: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2, 4> screenCorners() const;

    // Shorthands for building screens in code.
    void setAnchors(const Vec2& min, const Vec2& max);
    // Offsets of the rectangle's corners from the anchor corners (negative lowers/lefts).
    void setOffsets(const Vec2& offsetMin, const Vec2& offsetMax);
    void stretch(float inset = 0.0f);  // fill the parent, inset on every side
};

// Local rectangle (relative to the pivot) of any object under a canvas: its RectTransform's rect, the full
// canvas for a root canvas, the parent's for an object without a RectTransform.
Rect uiLocalRect(const GameObject& object, const Vec2& screenSize);
Rect uiCanvasRect(const GameObject& object, const Vec2& screenSize);
// Local space (relative to the pivot) to screen pixels, with the poses of the object and its parents.
Mat3 uiLocalToScreen(const GameObject& object, const Vec2& screenSize);
// The object's own pose about its pivot: Transform position (x, y), z rotation, scale and effect scale.
Mat3 uiPose(const GameObject& object);
Mat3 uiPose(const GameObject& object, const RectTransform* rectTransform);  // when it is known already

}  // namespace engine
