/*
 * Turns the pointer state of each frame into handler calls and answers whether the UI owns the
 * pointer. Each update finds the handler under the pointer, then reports hover changes, press and
 * release in that order, so a handler is entered before it is pressed. The hovered and pressed
 * references carry state between frames. A press is also recorded as begun on the UI or on the
 * game, and that record holds until the next press.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTree.h"

namespace engine {
namespace {

EventSystem* currentSystem = nullptr;

using HandlerCall = void (PointerHandler::*)(const PointerEvent&);

// Targets are tested again at each send, because an earlier handler in the same frame may have
// disabled or destroyed this one.
void send(Component* target, HandlerCall call, const PointerEvent& e) {
    if (!target || !target->alive() || !target->isActiveAndEnabled()) return;
    if (auto* h = dynamic_cast<PointerHandler*>(target)) (h->*call)(e);
}

GameObject* uiHit(const World& world, const Vec2& point) { return raycastUi(world, point, currentScreenSize()); }

}  // namespace

EventSystem* EventSystem::current() { return currentSystem; }

EventSystem::~EventSystem() {
    if (currentSystem == this) currentSystem = nullptr;
}

void EventSystem::onEnable() { currentSystem = this; }

void EventSystem::onDisable() {
    if (currentSystem == this) currentSystem = nullptr;
    hovered_ = nullptr;
    pressed_ = nullptr;
    tested_ = false;
}

Component* EventSystem::handlerFor(GameObject* hit) {
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components())
            if (dynamic_cast<PointerHandler*>(c.get()) && c->alive() && c->isActiveAndEnabled()) return c.get();
        // The root canvas's own components have been tried by now; handlers above it do not
        // receive UI events.
        if (const Canvas* canvas = t->gameObject()->getComponent<Canvas>(); canvas && canvas->isRoot()) break;
    }
    return nullptr;
}

void EventSystem::notePress() {
    // Both update and pointerOverUi come here, and whichever runs first in the frame does the hit
    // test. The frame stamp makes the second call return, so their order does not matter.
    if (!Input::pointerDown() || pressFrame_ == Time::frameCount()) return;
    pressFrame_ = Time::frameCount();
    const World* w = world();
    pressBeganOnUi_ = w && uiHit(*w, Input::pointerPosition()) != nullptr;
}

bool EventSystem::pointerOverUi() {
    const World* w = World::current();
    if (!w) return false;
    EventSystem* es = current();
    if (es && (Input::pointerHeld() || Input::pointerUp())) {
        es->notePress();
        return es->pressBeganOnUi_;
    }
    return uiHit(*w, Input::pointerPosition()) != nullptr;
}

bool EventSystem::needsHitTest(const Vec2& position) const {
    if (!tested_ || Input::pointerDown() || Input::pointerUp()) return true;
    if (position == testedAt_) return false;
    // A drag that began on the game belongs to the game: no enter or exit along its way.
    return !Input::pointerHeld() || pressBeganOnUi_;
}

void EventSystem::update() {
    const Vec2 position = Input::pointerPosition();
    const PointerEvent e{position};
    // The UI is hit-tested on pointer events only; between them the pointer stays over what it was over.
    Component* handler = hovered_.get();
    if (needsHitTest(position)) {
        handler = handlerFor(uiHit(*world(), position));
        tested_ = true;
        testedAt_ = position;
    }

    if (handler != hovered_.get()) {
        // Exit goes out before enter, and hovered_ changes in between, so the entered handler
        // already sees itself as hovered.
        send(hovered_.get(), &PointerHandler::onPointerExit, e);
        hovered_ = handler;
        send(handler, &PointerHandler::onPointerEnter, e);
    }
    if (Input::pointerDown()) {
        notePress();
        pressed_ = handler;
        send(handler, &PointerHandler::onPointerDown, e);
    }
    if (Input::pointerUp()) {
        Component* pressed = pressed_.get();
        // Cleared before the event, so a handler that asks for pressed() during its release gets
        // null.
        pressed_ = nullptr;
        send(pressed, &PointerHandler::onPointerUp, e);
        // Released over another handler, the pressed one still gets its up event but no click.
        if (pressed && pressed == handler) send(pressed, &PointerHandler::onPointerClick, e);
    }
}

bool EventSystem::tapByName(std::string_view name) {
    World* w = World::current();
    GameObject* object = w ? w->find(name) : nullptr;
    Component* handler = handlerFor(object);
    if (!handler) {
        Log::warning("Nothing to tap named '" + std::string(name) + "'");
        return false;
    }
    if (const auto* s = dynamic_cast<const Selectable*>(handler); s && !s->isInteractable()) {
        Log::warning("'" + std::string(name) + "' is not interactable");
        return false;
    }
    const Rect r = uiCanvasRect(*object, currentScreenSize());
    const Canvas* canvas = object->getComponentInParent<Canvas>();
    // The rect is in canvas units and events carry screen pixels: a centre of (270, 480) at scale
    // 2 becomes (540, 960).
    const PointerEvent e{r.center() * (canvas ? canvas->scaleFactor() : 1.0f)};
    send(handler, &PointerHandler::onPointerDown, e);
    send(handler, &PointerHandler::onPointerUp, e);
    send(handler, &PointerHandler::onPointerClick, e);
    return true;
}

}  // namespace engine
