#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Reflector;
class Collider;

// A behaviour attached to a game object. The world calls the hooks in the engine's order:
// awake (on creation), onEnable, start (before the first update), update every frame,
// fixedUpdate every physics step, lateUpdate after the routines, onDisable, onDestroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    World* world() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in its hierarchy, and created.
    bool isActiveAndEnabled() const;

    // Starts a routine now: it runs up to its first suspension before this returns.
    // Refused (with a warning) when the object is inactive.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    // Safe from inside one of this component's routines: it ends at its next suspension.
    void stopAllRoutines();
    int runningRoutineCount() const;

    // The kinds the UI tree looks for on every object it walks each frame. Marked by those classes
    // themselves, so that finding them costs no cast per component (see GameObject::getComponent).
    enum Kind : std::uint8_t { KindRectTransform = 1, KindGraphic = 2, KindCanvasGroup = 4, KindCanvas = 8 };
    bool isKind(Kind kind) const { return (kinds_ & kind) != 0; }

    // Type name used by templates and the inspector.
    virtual const char* typeName() const { return "Component"; }
    // Field table for templates and copies; components without data leave it empty.
    virtual void reflect(Reflector& reflector) {}
    // Named methods that data can call (button events, animation events); true when handled.
    virtual bool call(std::string_view method) { return false; }

protected:
    void markKind(Kind kind) { kinds_ |= kind; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The empty defaults mark the component, so that the frame loop calls only those that override them
    // (an override must not call them).
    virtual void update() { skipsUpdate_ = true; }
    virtual void fixedUpdate() { skipsFixedUpdate_ = true; }
    virtual void lateUpdate() { skipsLateUpdate_ = true; }
    virtual void onDisable() {}
    virtual void onDestroy() {}

public:
    // Physics callbacks, called on every component of the objects involved.
    virtual void onTriggerEnter(Collider* other) {}
    virtual void onTriggerExit(Collider* other) {}
    virtual void onCollisionEnter(Collider* other) {}

private:
    friend class GameObject;
    friend class World;

    void resumeRoutines();
    void dropFinishedRoutines();

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool destroying_ = false;
    bool routinesListed_ = false;
    bool skipsUpdate_ = false;
    bool skipsFixedUpdate_ = false;
    bool skipsLateUpdate_ = false;
    bool hookListed_[3] = {true, true, true};  // in the world's update, late update and fixed update lists
    std::uint8_t kinds_ = 0;
    int slot_ = -1;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace engine
