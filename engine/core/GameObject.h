#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

// A named object in the world with a layer, an active flag, a transform and components.
// Made only by World::createObject (or by templates through it); owned by the world.
class GameObject final : public Object {
public:
    GameObject(World* world, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform* transform() const { return transform_; }
    World* world() const { return world_; }
    int sceneIndex() const { return sceneIndex_; }  // -1 for objects kept across scene changes

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        attach(std::move(owned));
        return raw;
    }
    Component* addComponent(std::unique_ptr<Component> component) {
        Component* raw = component.get();
        attach(std::move(component));
        return raw;
    }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = as<T>(c.get()); t && !c->destroying_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = as<T>(c.get()); t && !c->destroying_) out.push_back(t);
        return out;
    }
    // Calls f on each T of this object, as getComponents would list them, without making the list.
    template <class T, class F>
    void forEachComponent(F&& f) const {
        for (const auto& c : components_)
            if (auto* t = as<T>(c.get()); t && !c->destroying_) f(*t);
    }
    // c as a T, or null: a class that marks its kind (T::kKind, declared by T itself) is told by the
    // mark, anything else by a cast.
    template <class T>
    static T* as(Component* c) {
        using Plain = std::remove_const_t<T>;
        if constexpr (requires { Plain::kKind; typename Plain::KindClass; }) {
            if constexpr (std::is_same_v<typename Plain::KindClass, Plain>)
                return c->isKind(Plain::kKind) ? static_cast<T*>(c) : nullptr;
            else
                return dynamic_cast<T*>(c);
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    // Depth-first, this object first; inactive objects only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (T* t = child->gameObject()->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject()->getComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Calls the named method on every component that answers it; true when any did.
    bool sendMessage(std::string_view method);
    bool destroying() const { return destroying_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : getComponents<T>()) out.push_back(t);
        for (Transform* child : transform_->children())
            child->gameObject()->collectInChildren<T>(out, includeInactive);
    }

    void attach(std::unique_ptr<Component> component);
    void refreshActivation(bool wasActive);
    // Brings the cached activeInHierarchy of this object and its subtree up to date.
    void updateActiveInHierarchy();
    void removeComponent(Component* component);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // kept up to date on every change of active flags, parents, destruction
    bool destroying_ = false;
    int sceneIndex_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
