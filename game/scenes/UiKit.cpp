/*
 * Turns short descriptions of a layout into UI objects. Apart from canvas(), the builders all come
 * down to node(), which creates a child and copies a Place into its rect transform; image() and
 * label() add a graphic to such a node, and buttons, switches and windows are put together from
 * those. Siblings created later are drawn over earlier ones, so the order of calls in a builder is
 * also its stacking order. The returned pointers do not own anything: the objects belong to the
 * world.
 */
#include "game/scenes/UiKit.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalWindow.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiArt.h"

namespace ui {

using engine::Vec2;

// Moving the pivot onto the anchor is the whole difference from centred(). For example, at(1, 0,
// (-14, 96), ...) puts the box's bottom-right corner 14 left of and 96 above the parent's.
Place Place::at(float ax, float ay, Vec2 position, Vec2 size) {
    Place p = centred(ax, ay, position, size);
    p.pivot = Vec2(ax, ay);
    return p;
}

Place Place::centred(float ax, float ay, Vec2 position, Vec2 size) {
    Place p;
    p.anchorMin = p.anchorMax = Vec2(ax, ay);
    p.position = position;
    p.size = size;
    return p;
}

Place Place::fill(float inset) {
    Place p;
    p.anchorMin = Vec2(0.0f);
    p.anchorMax = Vec2(1.0f);
    // Between stretched anchors the size is added to the parent's, so a negative one shrinks the
    // box: fill(36) in a card of 460 by 600 gives 388 by 528, still centred.
    p.size = Vec2(-2.0f * inset);
    return p;
}

Place Place::top(float height, float offset, float sideInset) {
    Place p;
    p.anchorMin = Vec2(0.0f, 1.0f);
    p.anchorMax = Vec2(1.0f, 1.0f);
    p.pivot = Vec2(0.5f, 1.0f);
    // Y grows upward, so the offset is negated and callers give a plain distance down: top(80, 24)
    // covers 24 to 104 below the parent's top edge.
    p.position = Vec2(0.0f, -offset);
    p.size = Vec2(-2.0f * sideInset, height);
    return p;
}

Place Place::bottom(float height, float offset, float sideInset) {
    Place p;
    p.anchorMin = Vec2(0.0f, 0.0f);
    p.anchorMax = Vec2(1.0f, 0.0f);
    p.pivot = Vec2(0.5f, 0.0f);
    p.position = Vec2(0.0f, offset);
    p.size = Vec2(-2.0f * sideInset, height);
    return p;
}

engine::GameObject* canvas(engine::World& world, const std::string& name, int sortOrder) {
    engine::GameObject* g = world.createObject(name);
    g->setLayer(5);
    g->addComponent<engine::Canvas>()->sortOrder = sortOrder;
    return g;
}

// The parent must not be null, since both the world and the parent transform come from it.
engine::GameObject* node(engine::GameObject* parent, const std::string& name, const Place& place) {
    engine::GameObject* g = parent->world()->createObject(name, parent->transform());
    g->setLayer(5);
    auto* rt = g->addComponent<engine::RectTransform>();
    rt->anchorMin = place.anchorMin;
    rt->anchorMax = place.anchorMax;
    rt->pivot = place.pivot;
    rt->anchoredPosition = place.position;
    rt->sizeDelta = place.size;
    return g;
}

engine::Image* image(engine::GameObject* parent, const std::string& name, const Place& place,
                     std::shared_ptr<engine::Sprite> sprite, engine::Color color, bool raycastTarget) {
    auto* img = node(parent, name, place)->addComponent<engine::Image>();
    img->sprite = std::move(sprite);
    // Tests the member because the parameter has been moved from. A sprite with a border is drawn
    // in slices, which keeps its corners in shape at any size; a null sprite is allowed and leaves
    // the type as it was.
    if (img->sprite && img->sprite->hasBorder()) img->type = engine::ImageType::Sliced;
    img->color = color;
    img->raycastTarget = raycastTarget;
    return img;
}

engine::Text* label(engine::GameObject* parent, const std::string& name, const Place& place, const std::string& text,
                    float fontSize, engine::Color color, engine::TextAnchor alignment, bool bold) {
    auto* t = node(parent, name, place)->addComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = alignment;
    t->bold = bold;
    // Text lets presses through, so a tap on a button's caption lands on the button's body.
    t->raycastTarget = false;
    t->shrinkToFit = true;  // a longer number or name must never run out of its box
    return t;
}

engine::Button* button(engine::GameObject* parent, const std::string& name, const Place& place,
                       const std::string& text, engine::Color color, float fontSize) {
    engine::Image* body = image(parent, name, place, engine::UiArt::pillButton(), color, true);
    label(body->gameObject(), "Label", Place::fill(6.0f), text, fontSize, colors::white,
          engine::TextAnchor::MiddleCenter, true);
    return body->gameObject()->addComponent<engine::Button>();
}

Answers answers(engine::GameObject* card, const std::string& leftName, const std::string& leftText, engine::Color leftColor,
                const std::string& rightName, const std::string& rightText, engine::Color rightColor) {
    const Vec2 size(170.0f, 76.0f);
    // The centres sit at 27% and 73% of the card's width and 68 above its bottom edge. On a card
    // of 440 the buttons cover about 34 to 204 and 236 to 406; on one narrower than about 370 they
    // would overlap.
    return {button(card, leftName, Place::centred(0.27f, 0.0f, Vec2(0.0f, 68.0f), size), leftText, leftColor),
            button(card, rightName, Place::centred(0.73f, 0.0f, Vec2(0.0f, 68.0f), size), rightText, rightColor)};
}

engine::Button* iconButton(engine::GameObject* parent, const std::string& name, const Place& place,
                           std::shared_ptr<engine::Sprite> icon, engine::Color color) {
    engine::Image* body = image(parent, name, place, engine::UiArt::circle(), color, true);
    // The icon takes 55% of the shorter side, about 35 in a button of 64. This reads the size as
    // the box's own, so the Place should come from at() or centred(), not from a stretched one.
    const float side = std::min(place.size.x, place.size.y) * 0.55f;
    if (icon) image(body->gameObject(), "Icon", Place::at(0.5f, 0.5f, Vec2(0.0f), Vec2(side)), std::move(icon), colors::white);
    return body->gameObject()->addComponent<engine::Button>();
}

engine::Toggle* toggle(engine::GameObject* parent, const std::string& name, const Place& place,
                       const std::string& caption) {
    // The row gets a suffix because the plain name goes to the track, the object that carries the
    // Toggle and takes the presses.
    engine::GameObject* row = node(parent, name + "Row", place);
    // With zero size the caption fills its anchors exactly: the left 65% of the row at full
    // height.
    label(row, "Caption", Place{Vec2(0.0f), Vec2(0.65f, 1.0f), Vec2(0.0f, 0.5f), Vec2(0.0f), Vec2(0.0f)}, caption,
          30.0f, colors::cocoa, engine::TextAnchor::MiddleLeft, true);
    engine::Image* track = image(row, name, Place::at(1.0f, 0.5f, Vec2(-10.0f, 0.0f), Vec2(96.0f, 50.0f)),
                                 engine::UiArt::pillButton(), engine::Color(0.78f, 0.74f, 0.76f, 1.0f), true);
    engine::Image* on = image(track->gameObject(), "On", Place::fill(0.0f), engine::UiArt::pillButton(), colors::mint);
    engine::Image* knob = image(track->gameObject(), "Knob", Place::at(0.5f, 0.5f, Vec2(22.0f, 2.0f), Vec2(40.0f)),
                                engine::UiArt::circle(), colors::white);
    auto* t = track->gameObject()->addComponent<engine::Toggle>();
    t->graphic = on;
    t->knob = knob->gameObject()->getComponent<engine::RectTransform>();
    // The two positions mirror each other. The knob is 40 wide and the track 96, so at 22 from the
    // centre it stops 6 short of the end.
    t->knobOffPosition = Vec2(-22.0f, 2.0f);
    t->knobOnPosition = Vec2(22.0f, 2.0f);
    return t;
}

Window window(engine::GameObject* parent, const std::string& name, Vec2 size, engine::Color color, bool dimBehind) {
    Window w;
    w.root = node(parent, name, Place::fill());
    if (dimBehind) {
        // The shade comes before the card so that the card is drawn over it. It covers only as
        // much as the parent does, so the parent should span the screen.
        image(w.root, "Shade", Place::fill(), nullptr, colors::shade, true);
        w.root->addComponent<engine::ModalWindow>();
    }
    // The card takes raycasts itself, so a press on an empty part of it does not fall through to
    // what lies behind.
    w.card = image(w.root, "Card", Place::at(0.5f, 0.5f, Vec2(0.0f), size), engine::UiArt::roundedPanel(), color, true)
                 ->gameObject();
    return w;
}

}  // namespace ui
