/*
 * Keeps an object's components and passes activity changes down the hierarchy. A change takes two
 * walks: updateActiveInHierarchy first settles the cached flags of the whole affected subtree,
 * then refreshActivation has the world activate or deactivate the components. Hooks run in the
 * second walk therefore already see the new flags.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World* world, std::string name) : world_(world), name_(std::move(name)) {}

GameObject::~GameObject() { markDead(); }

void GameObject::updateActiveInHierarchy() {
    const Transform* parent = transform_ ? transform_->parent() : nullptr;
    // Uses the parent's cached flag, so parents have to be updated before their children, as the
    // recursion below does.
    const bool now = activeSelf_ && !destroying_ && (!parent || parent->gameObject()->activeInHierarchy_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (transform_)
        for (Transform* child : transform_->children()) child->gameObject()->updateActiveInHierarchy();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active || destroying_) return;
    // Taken before the flags change, since refreshActivation compares it with the new state. Under
    // an inactive parent both are false, and no component is touched.
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    updateActiveInHierarchy();
    refreshActivation(wasActive);
}

void GameObject::refreshActivation(bool wasActive) {
    const bool nowActive = activeInHierarchy();
    if (wasActive == nowActive) return;
    // During construction the activation is handed to the world and the walk ends here, before the
    // children.
    if (nowActive && world_->constructing()) {
        world_->deferActivation(this);
        return;
    }
    // Components may add or remove others while we walk: go by index over a copy.
    std::vector<Component*> list;
    for (const auto& c : components_) list.push_back(c.get());
    for (Component* c : list) {
        // An earlier component's hook may have begun destroying this one since the list was made.
        if (c->destroying_) continue;
        if (nowActive)
            world_->activate(c);
        else
            world_->deactivate(c);
    }
    // Copied because hooks may add or remove children during the walk.
    const std::vector<Transform*> kids = transform_->children();
    for (Transform* child : kids) {
        GameObject* g = child->gameObject();
        // A child switched off by itself was inactive before and still is, so its subtree has
        // nothing to change. The others shared this object's old state, which is why wasActive can
        // be passed on.
        if (!g->activeSelf_) continue;
        g->refreshActivation(wasActive);
    }
}

void GameObject::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    // The first Transform attached becomes the object's own; a later one doesn't replace it.
    if (auto* t = dynamic_cast<Transform*>(c); t && !transform_) transform_ = t;
    world_->registerComponent(c);
    if (!activeInHierarchy()) return;
    if (world_->constructing())
        world_->deferActivation(this);
    else
        world_->activate(c);
}

bool GameObject::sendMessage(std::string_view method) {
    // One component handling the message doesn't keep it from the rest.
    bool handled = false;
    std::vector<Component*> list;
    for (const auto& c : components_) list.push_back(c.get());
    for (Component* c : list)
        if (c->alive() && !c->destroying_ && c->call(method)) handled = true;
    return handled;
}

void GameObject::removeComponent(Component* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [component](const auto& c) { return c.get() == component; });
    if (it == components_.end()) return;
    // Ownership passes to the world instead of ending here, so a component can be removed while
    // one of its own methods is running.
    world_->componentGraveyard_.push_back(std::move(*it));
    components_.erase(it);
}

}  // namespace engine
