/*
 * Computes UI layout on demand by walking up the parents to the root canvas, with no cached
 * results. place() resolves one rectangle against its parent's; uiLocalRect and uiCanvasRect
 * repeat it down the chain for pure layout, while uiLocalToScreen also multiplies in each object's
 * pose. The recursion ends at a root canvas, or at a parentless object, which is measured against
 * the screen size.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

const GameObject* parentObject(const GameObject& object) {
    Transform* p = object.transform()->parent();
    return p ? p->gameObject() : nullptr;
}

// A nested canvas does not count, so layout passes through it like any other object.
const Canvas* rootCanvasOn(const GameObject& object) {
    const Canvas* c = object.getComponent<Canvas>();
    return c && c->isRoot() ? c : nullptr;
}

}  // namespace

void RectTransform::reflect(Reflector& r) {
    r.value("anchorMin", anchorMin);
    r.value("anchorMax", anchorMax);
    r.value("pivot", pivot);
    r.value("anchoredPosition", anchoredPosition);
    r.value("sizeDelta", sizeDelta);
}

// Example on one axis: parent from 0 to 800, anchors 0 and 1, sizeDelta -20, pivot 0.5. The size
// is 780, the pivot lands at 400 and the rect starts at -390 relative to it.
RectTransform::Placement RectTransform::place(const Rect& parent) const {
    const Vec2 size = (anchorMax - anchorMin) * parent.size() + sizeDelta;
    const Vec2 anchorReference = parent.min() + (anchorMin + (anchorMax - anchorMin) * pivot) * parent.size();
    Placement p;
    p.pivotPosition = anchorReference + anchoredPosition;
    p.rect = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return p;
}

Rect RectTransform::rect() const { return uiLocalRect(*gameObject(), currentScreenSize()); }
Rect RectTransform::canvasRect() const { return uiCanvasRect(*gameObject(), currentScreenSize()); }

// Scales the pose-free canvas rectangle, so rotation and localScale do not show here;
// screenCorners() includes them.
Rect RectTransform::screenRect() const {
    const Vec2 screen = currentScreenSize();
    const Canvas* canvas = gameObject()->getComponentInParent<Canvas>();
    const float scale = canvas ? canvas->scaleFactor(screen) : 1.0f;
    const Rect r = uiCanvasRect(*gameObject(), screen);
    return Rect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

std::array<Vec2, 4> RectTransform::screenCorners() const {
    const Vec2 screen = currentScreenSize();
    const Mat3 m = uiLocalToScreen(*gameObject(), screen);
    const Rect r = uiLocalRect(*gameObject(), screen);
    return {transformPoint(m, r.min()), transformPoint(m, {r.x, r.y + r.height}), transformPoint(m, r.max()),
            transformPoint(m, {r.x + r.width, r.y})};
}

void RectTransform::setAnchors(const Vec2& min, const Vec2& max) {
    anchorMin = min;
    anchorMax = max;
}

// Uses the current pivot, so set the pivot first. Offsets 10 and -10 give sizeDelta -20 and, with
// pivot 0.5, anchoredPosition 10 - 10 = 0.
void RectTransform::setOffsets(const Vec2& offsetMin, const Vec2& offsetMax) {
    sizeDelta = offsetMax - offsetMin;
    anchoredPosition = offsetMin + sizeDelta * pivot;
}

void RectTransform::stretch(float inset) {
    setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    setOffsets(Vec2(inset), Vec2(-inset));
}

Rect uiLocalRect(const GameObject& object, const Vec2& screenSize) {
    if (const Canvas* c = rootCanvasOn(object)) {
        const Vec2 s = c->size(screenSize);
        return Rect{0.0f, 0.0f, s.x, s.y};
    }
    const GameObject* parent = parentObject(object);
    const Rect parentRect = parent ? uiLocalRect(*parent, screenSize) : Rect{0.0f, 0.0f, screenSize.x, screenSize.y};
    if (const RectTransform* rt = object.getComponent<RectTransform>()) return rt->place(parentRect).rect;
    // Without a RectTransform the object keeps its parent's rectangle and origin, which is why
    // uiLocalToScreen adds no pivot offset for it.
    return parentRect;
}

Rect uiCanvasRect(const GameObject& object, const Vec2& screenSize) {
    if (const Canvas* c = rootCanvasOn(object)) {
        const Vec2 s = c->size(screenSize);
        return Rect{0.0f, 0.0f, s.x, s.y};
    }
    const GameObject* parent = parentObject(object);
    const Rect parentRect = parent ? uiCanvasRect(*parent, screenSize) : Rect{0.0f, 0.0f, screenSize.x, screenSize.y};
    const RectTransform* rt = object.getComponent<RectTransform>();
    if (!rt) return parentRect;
    const RectTransform::Placement p = rt->place(parentRect);
    // The parent rectangle is in canvas coordinates here, so the pivot is too, and adding the
    // pivot-relative corner gives a canvas position.
    return Rect{p.pivotPosition.x + p.rect.x, p.pivotPosition.y + p.rect.y, p.rect.width, p.rect.height};
}

Mat3 uiPose(const GameObject& object) { return uiPose(object, object.getComponent<RectTransform>()); }

Mat3 uiPose(const GameObject& object, const RectTransform* rt) {
    const Transform* t = object.transform();
    const Vec3 position = t->localPosition();
    const Vec3 xAxis = t->localRotation() * Vec3(1.0f, 0.0f, 0.0f);
    // The z angle is read from where the rotation sends the x axis, projected onto the screen
    // plane.
    const float degrees = glm::degrees(std::atan2(xAxis.y, xAxis.x));
    const float effect = rt ? rt->effectScale : 1.0f;
    const Vec3 scale = t->localScale();
    // Scale acts first, then rotation, then the move. Another order would shear a non-uniformly
    // scaled object or swing it around the parent's point.
    return translation2d({position.x, position.y}) * rotation2d(degrees) * scaling2d(Vec2(scale.x, scale.y) * effect);
}

Mat3 uiLocalToScreen(const GameObject& object, const Vec2& screenSize) {
    // A root canvas contributes only its scale factor; its own Transform is ignored.
    if (const Canvas* c = rootCanvasOn(object)) return scaling2d(Vec2(c->scaleFactor(screenSize)));
    const GameObject* parent = parentObject(object);
    if (!parent) return uiPose(object);
    const Mat3 parentMatrix = uiLocalToScreen(*parent, screenSize);
    const RectTransform* rt = object.getComponent<RectTransform>();
    const Vec2 pivotPosition = rt ? rt->place(uiLocalRect(*parent, screenSize)).pivotPosition : Vec2(0.0f);
    return parentMatrix * translation2d(pivotPosition) * uiPose(object);
}

}  // namespace engine
