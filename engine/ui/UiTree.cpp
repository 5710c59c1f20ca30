/*
 * Walks a canvas's hierarchy and works out where each object lands on the screen and which group
 * settings hold there. visitCanvas builds the root node, and the recursion derives each child's
 * node from a copy of its parent's, so placement, alpha and flags flow downwards only. Raycasting
 * runs on the same walk, so it uses the same placement and order as other callers of visitCanvas.
 */
#include "engine/ui/UiTree.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Groups can only narrow what they inherit: two nested alphas of 0.5 give 0.25, and a flag once
// false stays false further down. A disabled group changes nothing.
void applyGroup(const CanvasGroup& g, UiNode& node) {
    if (!g.enabled()) return;
    node.alpha *= std::clamp(g.alpha, 0.0f, 1.0f);
    node.interactable = node.interactable && g.interactable;
    node.blocksRaycasts = node.blocksRaycasts && g.blocksRaycasts;
}

void applyGroups(const GameObject& object, UiNode& node) {
    for (const auto& c : object.components())
        if (const auto* g = GameObject::as<const CanvasGroup>(c.get()); g && g->alive()) applyGroup(*g, node);
}

void visitChildren(const UiNode& parent, const std::function<void(const UiNode&)>& visit, bool includeInactive) {
    for (Transform* childTransform : parent.object->transform()->children()) {
        GameObject* child = childTransform->gameObject();
        // Skipping a child skips its whole subtree. Objects being destroyed are left out even when
        // inactive ones are asked for.
        if ((!child->activeSelf() && !includeInactive) || child->destroying()) continue;
        // Starting from a copy keeps one child's groups from reaching its siblings, and leaves a
        // child without a RectTransform with its parent's rectangle.
        UiNode node = parent;
        node.object = child;
        // One pass over the components, telling them by their kind marks rather than by casts.
        const RectTransform* rt = nullptr;
        for (const auto& c : child->components()) {
            if (!c->alive()) continue;
            if (!rt)
                if ((rt = GameObject::as<const RectTransform>(c.get()))) continue;
            if (const auto* g = GameObject::as<const CanvasGroup>(c.get())) applyGroup(*g, node);
        }
        Vec2 pivotPosition(0.0f);
        if (rt) {
            const RectTransform::Placement p = rt->place(parent.rect);
            pivotPosition = p.pivotPosition;
            node.rect = p.rect;
        }
        // Applied from right to left: the object's own pose about its pivot, then the shift to the
        // pivot's place in the parent, then the parent's mapping to the screen.
        node.toScreen = parent.toScreen * translation2d(pivotPosition) * uiPose(*child, rt);
        visit(node);
        visitChildren(node, visit, includeInactive);
    }
}

}  // namespace

std::vector<Canvas*> rootCanvases(const World& world) {
    std::vector<Canvas*> out;
    for (Canvas* c : world.findObjectsOfType<Canvas>())
        if (c->isRoot()) out.push_back(c);
    // A stable sort keeps canvases of equal sortOrder in the order in which the world lists them.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void visitCanvas(const Canvas& canvas, const Vec2& screenSize, const std::function<void(const UiNode&)>& visit,
                 bool includeInactive) {
    if (!includeInactive && !canvas.isActiveAndEnabled()) return;
    UiNode root;
    root.object = canvas.gameObject();
    const Vec2 size = canvas.size(screenSize);
    root.rect = Rect{0.0f, 0.0f, size.x, size.y};
    root.pixelScale = canvas.scaleFactor(screenSize);
    // The root maps canvas units to pixels: with a scale factor of 2, the point (100, 50) lands on
    // pixel (200, 100).
    root.toScreen = scaling2d(Vec2(root.pixelScale));
    applyGroups(*root.object, root);
    visit(root);
    visitChildren(root, visit, includeInactive);
}

GameObject* raycastUi(const World& world, const Vec2& screenPoint, const Vec2& screenSize) {
    // Each later hit overwrites the earlier one, so the walk must run to its end for the topmost
    // object to win. A return inside the visitor ends the current node only.
    GameObject* hit = nullptr;
    for (const Canvas* canvas : rootCanvases(world)) {
        visitCanvas(*canvas, screenSize, [&](const UiNode& node) {
            if (!node.blocksRaycasts) return;
            // Filled at the node's first eligible graphic, so nodes without one cost no matrix
            // inverse.
            std::optional<Vec2> local;
            for (const auto& c : node.object->components()) {
                const auto* g = GameObject::as<const Graphic>(c.get());
                if (!g || !g->enabled() || !g->raycastTarget || !g->alive()) continue;
                if (!local) {
                    if (std::abs(glm::determinant(node.toScreen)) < 1e-8f) return;  // scaled to nothing
                    local = transformPoint(glm::inverse(node.toScreen), screenPoint);
                }
                if (g->hitTest(*local, node.rect)) {
                    hit = node.object;
                    return;
                }
            }
        });
    }
    return hit;
}

}  // namespace engine
