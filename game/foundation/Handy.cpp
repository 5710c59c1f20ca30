/*
 * Offers static helpers for running an action later and for changing layers, copies and parents of
 * scene objects. Null objects are tolerated: the helpers return without doing anything, or return
 * null. The parenting helpers set local position and rotation only after the parent has changed,
 * because those values are relative to it.
 */
#include "game/foundation/Handy.h"

#include "engine/assets/Template.h"
#include "engine/core/Layers.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace Tessarin {
namespace {

// Owned by the component it runs on: stops with it.
engine::Routine doAfterRoutine(std::function<void()> action, float delay, std::function<bool()> waitWhile) {
    // The condition is polled once a frame, and the delay starts only after it turns false. The
    // parameters are taken by value so that the suspended routine owns them.
    if (waitWhile)
        while (waitWhile()) co_await engine::nextFrame();
    co_await engine::seconds(delay);
    if (action) action();
}

// With includeChildren the whole subtree is changed, inactive or not, as no active state is
// checked.
void setLayerRecursive(engine::GameObject* object, int layer, bool includeChildren) {
    object->setLayer(layer);
    if (!includeChildren) return;
    for (engine::Transform* child : object->transform()->children())
        setLayerRecursive(child->gameObject(), layer, true);
}

}  // namespace

void Handy::DoAfter(engine::Component* component, std::function<void()> action, float delay,
                    std::function<bool()> waitWhile) {
    // The action is silently dropped, not postponed, when the component is missing, dead or on an
    // inactive object.
    if (!component || !component->alive() || !component->gameObject()->activeInHierarchy()) return;
    component->startRoutine(doAfterRoutine(std::move(action), delay, std::move(waitWhile)));
}

void Handy::SetLayer(engine::GameObject* object, std::string_view layerName, bool includeChildren) {
    if (!object) return;
    const int layer = engine::Layers::nameToLayer(layerName);
    // A negative index means the name is unknown; the object then keeps its layer.
    if (layer < 0) {
        engine::Log::error("Unknown layer: " + std::string(layerName));
        return;
    }
    setLayerRecursive(object, layer, includeChildren);
}

void Handy::SetLayer(engine::GameObject* object, int layer, bool includeChildren) {
    if (object) setLayerRecursive(object, layer, includeChildren);
}

engine::Transform* Handy::Duplicate_WithLocalVals(engine::Transform* sample, engine::Transform* newParent, bool empty) {
    if (!sample) return nullptr;
    engine::World* world = sample->gameObject()->world();
    // Full copies come from the template system; an empty duplicate is just a named object.
    engine::GameObject* copy = empty ? world->createObject(sample->gameObject()->name()) : engine::Template::instantiateCopy(sample->gameObject(), nullptr);
    if (!copy) return nullptr;
    copy->setName(sample->gameObject()->name());
    // A null newParent is passed on as it is. Position and rotation follow from the sample; scale
    // is not set here.
    copy->transform()->setParent(newParent, false);
    copy->transform()->setLocalPosition(sample->localPosition());
    copy->transform()->setLocalRotation(sample->localRotation());
    return copy->transform();
}

void Handy::SetParent_WithSameLocals(engine::Transform* target, engine::Transform* newParent) {
    if (!target) return;
    // Read before the parent changes, since reparenting can rewrite the local values.
    const engine::Vec3 p = target->localPosition();
    const engine::Quat q = target->localRotation();
    target->setParent(newParent, true);
    target->setLocalPosition(p);
    target->setLocalRotation(q);
}

void Handy::SetParentWithLocalsLikeAnother(engine::Transform* target, engine::Transform* newParent,
                                           const engine::Transform* sample) {
    // Checked together before anything changes, so a missing sample leaves the target under its
    // old parent.
    if (!target || !sample) return;
    target->setParent(newParent, true);
    target->setLocalPosition(sample->localPosition());
    target->setLocalRotation(sample->localRotation());
}

}  // namespace Tessarin
