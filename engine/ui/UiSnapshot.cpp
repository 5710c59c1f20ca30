/*
 * Turns the laid-out canvases into a flat list of the images and labels that show. A first pass
 * walks the root canvases in draw order and fills two lists side by side: the visible elements,
 * and the raycast targets that may hide earlier ones. A second pass marks the elements whose
 * centre lies under a later target, and a third copies the rest out and links each to the image it
 * sits on. Both later passes rely on the draw order of the first.
 */
#include "engine/ui/UiSnapshot.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTree.h"

namespace engine {
namespace {

// The screen-aligned box around a local rectangle after the node's poses.
Rect screenBox(const Mat3& toScreen, const Rect& local) {
    // All four corners are mapped, because under a rotation any of them can become an extreme: a 2
    // by 2 square turned by 45 degrees gives a box about 2.83 wide.
    const Vec2 corners[] = {local.min(), {local.x, local.y + local.height}, local.max(), {local.x + local.width, local.y}};
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Vec2& c : corners) {
        const Vec2 p = transformPoint(toScreen, c);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// The ink of a label: the union of its glyph quads, in local units.
bool inkBox(Text& text, const UiNode& node, Rect& out) {
    const TextLayout& layout = text.layoutIn(node.rect, node.pixelScale);
    // Without glyphs the bounds would stay at their inverted start values, so the caller is told
    // that there is no ink.
    if (layout.glyphs.empty()) return false;
    Vec2 lo(1e9f), hi(-1e9f);
    for (const PlacedGlyph& g : layout.glyphs) {
        lo = glm::min(lo, g.quad.min());
        hi = glm::max(hi, g.quad.max());
    }
    out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

// The walk starts at the parent, so an object does not count as below itself.
bool isBelow(const GameObject* object, const GameObject* ancestor) {
    for (const Transform* t = object->transform()->parent(); t; t = t->parent())
        if (t->gameObject() == ancestor) return true;
    return false;
}

struct Seen {
    UiElement element;
    GameObject* object = nullptr;
    bool isImage = false;
};

struct Blocker {
    GameObject* object = nullptr;
    Rect rect;
    size_t order = 0;  // elements seen before it lie under it
};

}  // namespace

std::vector<UiElement> snapshotUi(const World& world, Vec2 screenSize) {
    std::vector<Seen> seen;
    std::vector<Blocker> blockers;
    for (Canvas* canvas : rootCanvases(world)) {
        const std::string canvasName = canvas->gameObject()->name();
        const bool banner = canvasName == "HouseBannerCanvas";
        visitCanvas(*canvas, screenSize, [&](const UiNode& node) {
            GameObject* g = node.object;
            if (g == canvas->gameObject()) return;
            auto* graphic = g->getComponent<Graphic>();
            if (!graphic || !graphic->enabled()) return;
            auto* image = dynamic_cast<Image*>(graphic);
            auto* text = dynamic_cast<Text*>(graphic);
            if (!image && !text) return;
            const Rect box = screenBox(node.toScreen, node.rect);
            // Recorded before the visibility tests below, so a fully transparent raycast target
            // still covers what lies under it. With three elements seen so far the order is 3,
            // which puts indices 0 to 2 beneath it. The banner's graphics cover nothing.
            if (graphic->raycastTarget && node.blocksRaycasts && !banner) blockers.push_back({g, box, seen.size()});
            // The three alphas multiply: a group at 0.1 with a colour at 0.1 gives 0.01, which is
            // dropped.
            if (node.alpha * graphic->color.a * graphic->tint.a < 0.02f) return;
            if (image && image->type == ImageType::Filled && image->fillAmount <= 0.0f) return;
            Seen s;
            s.object = g;
            s.isImage = image != nullptr;
            s.element.name = g->name();
            std::string path = g->name();
            for (Transform* t = g->transform()->parent(); t; t = t->parent()) {
                path = t->gameObject()->name() + "/" + path;
                if (t->gameObject() == canvas->gameObject()) break;
            }
            s.element.path = path;
            s.element.rect = box;
            s.element.banner = banner;
            if (text) {
                Rect ink;
                // A label without ink is left out of the elements, though its blocker, if any,
                // stays recorded.
                if (text->text.empty() || !inkBox(*text, node, ink)) return;
                s.element.rect = screenBox(node.toScreen, ink);
                s.element.text = text->text;
            }
            const auto* control = g->getComponent<Selectable>();
            s.element.tappable = control && control->isInteractable() && node.interactable && graphic->raycastTarget &&
                                 node.blocksRaycasts;
            seen.push_back(std::move(s));
        });
    }

    // Drop what a later raycast target covers at its centre (a window's shade, a card on top); a control's
    // own children do not cover it.
    std::vector<bool> covered(seen.size(), false);
    for (size_t i = 0; i < seen.size(); ++i) {
        const Vec2 centre = seen[i].element.rect.center();
        for (const Blocker& b : blockers)
            if (b.order > i && b.object != seen[i].object && !isBelow(b.object, seen[i].object) && b.rect.contains(centre)) {
                covered[i] = true;
                break;
            }
    }
    std::vector<UiElement> out;
    // Maps an index in seen to one in out, with -1 for what was dropped: if the middle one of
    // three is covered, it holds 0, -1, 1.
    std::vector<int> kept(seen.size(), -1);
    for (size_t i = 0; i < seen.size(); ++i) {
        if (covered[i]) continue;
        UiElement e = seen[i].element;
        // Ancestors come earlier in draw order and the nearest comes last of them, so searching
        // backwards finds it first. Labels and covered images are passed over in favour of an
        // image further up.
        for (size_t j = i; j-- > 0;)
            if (kept[j] >= 0 && seen[j].isImage && isBelow(seen[i].object, seen[j].object)) {
                e.parent = kept[j];
                break;
            }
        kept[i] = static_cast<int>(out.size());
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace engine
