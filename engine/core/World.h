#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

// Owns every game object, runs the frame loop in the engine's order, and loads scenes by build index.
// One world runs at a time; current() names it for the few static services that look objects up.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();

    GameObject* createObject(std::string name, Transform* parent = nullptr);

    // Removed at the end of the frame.
    void destroy(Object* object);
    void destroy(Object* object, float delaySeconds);
    // Destroyed now: callbacks run and handles read null at once; memory goes at the end of the frame.
    void destroyImmediate(Object* object);
    void dontDestroyOnLoad(GameObject* object);

    // Objects made between begin and end are created together: none is awoken before all exist.
    void beginConstruction();
    void endConstruction();
    bool constructing() const { return constructionDepth_ > 0; }

    using SceneBuilder = std::function<void(World&)>;
    void registerScene(int buildIndex, std::string name, SceneBuilder builder);
    // Takes effect at the end of the current frame.
    void loadScene(int buildIndex);
    void loadSceneNow(int buildIndex);
    int activeScene() const { return activeScene_; }
    std::string sceneName(int buildIndex) const;
    int sceneCount() const { return static_cast<int>(scenes_.size()); }

    // Values every material's shader reads beside its own (the colour aid's switch); 0 when never set.
    void setShaderGlobal(std::string_view name, float value);
    float shaderGlobal(std::string_view name) const;

    // One frame: starts, fixed steps, updates, routines, late updates, end-of-frame work.
    void tick(float unscaledDt);

    // Called after the components' fixedUpdate in every physics step (physics world, triggers).
    int addFixedStepListener(std::function<void()> listener);
    void removeFixedStepListener(int id);
    // Called at the start of every frame, before any component runs (scripted input, the bot).
    int addBeginFrameListener(std::function<void()> listener);
    void removeBeginFrameListener(int id);
    // Called at the end of every frame, after destruction (the renderer, the report).
    int addEndOfFrameListener(std::function<void()> listener);
    void removeEndOfFrameListener(int id);

    const std::vector<GameObject*>& roots() const { return roots_; }
    GameObject* find(std::string_view name) const;  // active objects only, depth first
    GameObject* findIncludingInactive(std::string_view name) const;
    // Every live component in creation order (destroyed ones skipped).
    std::vector<Component*> allComponents() const;
    // Both keep a list per asked-for type, filled once and then kept up to date as components come and
    // go, so a lookup walks only the components of that type (in creation order).
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const TypeEntry& e : typeList<T>().entries)
            if (e.component->alive() && (includeInactive || e.component->isActiveAndEnabled()))
                out.push_back(static_cast<T*>(e.cast));
        return out;
    }
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const TypeEntry& e : typeList<T>().entries)
            if (e.component->alive() && (includeInactive || e.component->isActiveAndEnabled()))
                return static_cast<T*>(e.cast);
        return nullptr;
    }
    int objectCount() const { return static_cast<int>(objects_.size()); }

private:
    std::unordered_map<std::string, float> shaderGlobals_;
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct Scene {
        std::string name;
        SceneBuilder builder;
    };
    // A component and the same object cast to the listed type (which may be an interface beside Component).
    struct TypeEntry {
        Component* component;
        void* cast;
    };
    struct TypeList {
        void* (*cast)(Component*);
        std::vector<TypeEntry> entries;
    };
    template <class T>
    const TypeList& typeList() const {
        auto it = typeLists_.find(std::type_index(typeid(T)));
        if (it != typeLists_.end()) return it->second;
        return buildTypeList(std::type_index(typeid(T)), [](Component* c) -> void* { return dynamic_cast<T*>(c); });
    }
    const TypeList& buildTypeList(std::type_index type, void* (*cast)(Component*)) const;
    void dropFromTypeLists();

    struct DelayedDestroy {
        float time;
        std::shared_ptr<bool> alive;
        Object* object;
    };

    void registerComponent(Component* component);
    void activate(Component* component);
    void deactivate(Component* component);
    void deferActivation(GameObject* object);
    void queueStart(Component* component);
    void addRoutineOwner(Component* component);
    void setRoot(GameObject* object, bool isRoot);

    void runStarts();
    // Calls a frame hook on the listed components that are started, active and enabled, in creation
    // order; one whose hook is the empty default leaves the list. Made during the pass: next frame.
    enum Hook { HookUpdate, HookLateUpdate, HookFixedUpdate };
    void runHook(Hook hook);
    // A component switched on again goes back into the hook lists it left while it was off.
    void relist(Component* component);
    void runFixedSteps();
    void runRoutines();
    void endOfFrame();
    void destroyTree(GameObject* object);
    void destroyComponent(Component* component);
    void retire(Component* component);  // onDisable, onDestroy, routines stopped
    void unslot(Component* component);  // handles read null, no more updates
    void freeGraveyard();

    std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;  // by slot; null once destroyed
    size_t liveComponents_ = 0;
    // The components whose update, late update or fixed update may do something, in creation order:
    // the frame walks these rather than every component. Destroyed ones leave before they are freed.
    // Switched-off components leave them too, and come back when switched on, so thousands of idle
    // buttons and pooled objects cost nothing.
    std::vector<Component*> hookLists_[3];
    bool hookListUnsorted_[3] = {false, false, false};  // a component came back out of creation order
    bool hooksStale_ = false;  // some listed component was destroyed
    mutable std::unordered_map<std::type_index, TypeList> typeLists_;
    bool typeListsStale_ = false;  // some listed component was destroyed
    std::vector<Component*> startQueue_;
    std::vector<Component*> routineOwners_;
    // Held with their alive tokens: a scene change can free a queued object before the queue drains.
    struct QueuedDestroy {
        std::shared_ptr<bool> alive;
        Object* object;
    };
    std::vector<QueuedDestroy> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<GameObject*> pendingActivation_;
    std::unordered_map<int, Scene> scenes_;
    std::vector<std::pair<int, std::function<void()>>> fixedListeners_;
    std::vector<std::pair<int, std::function<void()>>> beginFrameListeners_;
    std::vector<std::pair<int, std::function<void()>>> endOfFrameListeners_;
    int nextListener_ = 0;
    int constructionDepth_ = 0;
    int activeScene_ = -1;
    int requestedScene_ = -1;
    float fixedAccumulator_ = 0;
    bool shuttingDown_ = false;
};

}  // namespace engine
