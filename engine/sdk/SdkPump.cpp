/*
 * Creates, on demand, a scene object that calls a given function each frame, and destroys it along
 * with its PumpObject.
 */
#include "engine/sdk/SdkPump.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine::sdk {

PumpObject::~PumpObject() {
    if (GameObject* o = object_.get()) o->world()->destroyImmediate(o);
}

GameObject* PumpObject::ensure(std::function<void()> tick) {
    // An existing object keeps its first tick; the one passed in now is dropped.
    if (GameObject* o = object_.get()) return o;
    World* world = World::current();
    if (!world) {
        Log::error(name_ + ": no world is running; callbacks cannot be delivered");
        return nullptr;
    }
    GameObject* o = world->createObject(name_);
    world->dontDestroyOnLoad(o);
    o->addComponent<SdkPump>()->tick = std::move(tick);
    object_ = o;
    return o;
}

}  // namespace engine::sdk
