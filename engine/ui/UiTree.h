#pragma once
#include <functional>
#include <vector>

#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class GameObject;
class World;

// One active object of a canvas as the frame sees it.
struct UiNode {
    GameObject* object = nullptr;
    Rect rect;               // local, relative to the pivot, canvas units
    Mat3 toScreen{1.0f};     // local to screen pixels, every pose applied
    float pixelScale = 1.0f; // screen pixels per canvas unit (the canvas scale factor)
    float alpha = 1.0f;      // product of the canvas groups' alphas down to here
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Root canvases of the world that are active, in draw order: by sortOrder, then creation.
std::vector<Canvas*> rootCanvases(const World& world);

// Visits the canvas object and every active object below it in draw order: parents before children,
// siblings in order, so that what comes later lies on top.
// With `includeInactive`, the switched-off objects and what lies below them too, placed as they would be.
void visitCanvas(const Canvas& canvas, const Vec2& screenSize, const std::function<void(const UiNode&)>& visit,
                 bool includeInactive = false);

// The topmost object whose graphic is a raycast target under a screen point, or null.
GameObject* raycastUi(const World& world, const Vec2& screenPoint, const Vec2& screenSize);

}  // namespace engine
