/*
 * Owns the game objects, runs their components' callbacks and replaces scenes. Each tick runs
 * begin-frame listeners, starts, fixed steps, starts again, updates, routines, late updates and
 * then the end of the frame, where queued destruction and a requested scene load take place.
 * Destruction has two stages: callbacks run and the object is marked dead at once, while its
 * memory waits in a graveyard until the lists pointing at it are cleaned. A component's slot is
 * its index in the component list, and a negative slot tells every other list to drop it.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// The world constructed last. A world clears this on destruction only while it is still the
// current one, so an older world's end leaves a newer one in place.
World* currentWorld = nullptr;
constexpr int maxFixedStepsPerFrame = 8;
}  // namespace

World::World() { currentWorld = this; }

World::~World() {
    shuttingDown_ = true;
    // Iterates over a copy because destroyTree edits roots_. A callback may already have destroyed
    // a later root, hence the alive test; the graveyard keeps such an object readable.
    const auto roots = roots_;
    for (GameObject* g : roots)
        if (g->alive()) destroyTree(g);
    freeGraveyard();
    if (currentWorld == this) currentWorld = nullptr;
}

World* World::current() { return currentWorld; }

void World::setShaderGlobal(std::string_view name, float value) { shaderGlobals_[std::string(name)] = value; }

float World::shaderGlobal(std::string_view name) const {
    auto it = shaderGlobals_.find(std::string(name));
    return it == shaderGlobals_.end() ? 0.0f : it->second;
}

// The object begins as a root of the active scene and leaves the root list if a parent is given,
// keeping its local values, so it appears at the parent's origin. The construction bracket holds
// deferred awakening back until it is in place; inside a larger batch that waits for the outermost
// end.
GameObject* World::createObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(this, std::move(name));
    GameObject* g = owned.get();
    g->sceneIndex_ = activeScene_;
    objects_[g] = std::move(owned);
    roots_.push_back(g);
    beginConstruction();
    g->addComponent<Transform>();
    if (parent) g->transform()->setParent(parent, false);
    endConstruction();
    return g;
}

void World::setRoot(GameObject* object, bool isRoot) {
    auto it = std::find(roots_.begin(), roots_.end(), object);
    if (isRoot && it == roots_.end()) {
        roots_.push_back(object);
        // An object that becomes a root joins the active scene, unless it carries the -1 that
        // keeps it across loads.
        if (object->sceneIndex_ != -1) object->sceneIndex_ = activeScene_;
    }
    if (!isRoot && it != roots_.end()) roots_.erase(it);
}

// Marks the root because scene loading looks only at roots: the whole tree survives or goes
// together.
void World::dontDestroyOnLoad(GameObject* object) {
    if (!isAlive(object)) return;
    GameObject* root = object->transform()->root()->gameObject();
    root->sceneIndex_ = -1;
}

void World::beginConstruction() { ++constructionDepth_; }

void World::endConstruction() {
    // Batches nest, and only the outermost end awakens; an end without a begin is ignored.
    if (constructionDepth_ == 0 || --constructionDepth_ > 0) return;
    // Awake everything made in the batch, in the order the objects were made.
    auto pending = std::move(pendingActivation_);
    // The list is taken out first, since an awake that creates objects opens and closes a batch of
    // its own and would otherwise change the list being walked.
    pendingActivation_.clear();
    for (GameObject* g : pending) {
        // An earlier awake may have destroyed or switched off this object. The lookup comes first,
        // so a pointer no longer owned by the world isn't followed.
        if (!objects_.count(g) || !g->alive() || !g->activeInHierarchy()) continue;
        std::vector<Component*> list;
        // Copied because awake may add components to the same object.
        for (const auto& c : g->components_) list.push_back(c.get());
        for (Component* c : list)
            if (!c->destroying_) activate(c);
    }
}

// Queues parents before their children. An object switched off itself is left out with everything
// beneath it, since none of that can be active in the hierarchy.
void World::deferActivation(GameObject* object) {
    // Children of a deferred object are visited through the subtree walk below.
    std::vector<Transform*> stack{object->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* g = t->gameObject();
        if (!g->activeSelf_) continue;
        pendingActivation_.push_back(g);
        // Pushed in reverse so that children come off the stack in sibling order.
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
}

void World::registerComponent(Component* component) {
    component->slot_ = static_cast<int>(components_.size());
    components_.push_back(component);
    ++liveComponents_;
    // Entered for all three hooks; runHook later drops the component from those it doesn't need.
    for (std::vector<Component*>& list : hookLists_) list.push_back(component);
    for (auto& [type, list] : typeLists_)
        if (void* cast = list.cast(component)) list.entries.push_back({component, cast});
}

// Gathers the live components of one type in slot order. Entries are appended, so call it only for
// a type that has no list yet; registerComponent and dropFromTypeLists keep the list current from
// then on.
const World::TypeList& World::buildTypeList(std::type_index type, void* (*cast)(Component*)) const {
    TypeList& list = typeLists_[type];
    list.cast = cast;
    for (Component* c : components_)
        if (c)
            if (void* p = cast(c)) list.entries.push_back({c, p});
    return list;
}

void World::dropFromTypeLists() {
    if (!typeListsStale_) return;
    typeListsStale_ = false;
    for (auto& [type, list] : typeLists_)
        std::erase_if(list.entries, [](const TypeEntry& e) { return e.component->slot_ < 0; });
}

// Runs awake once in the component's life, then onEnable once per switching on, and queues start
// for the next start pass. Each flag is set before its callback, so a callback that leads back
// here can't run twice.
void World::activate(Component* c) {
    if (c->destroying_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
        // Awake may have destroyed the component or switched its object off. A later activation
        // then goes straight to onEnable.
        if (c->destroying_ || !c->gameObject_->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->onEnable();
        if (!c->started_) queueStart(c);
        relist(c);
    }
}

void World::relist(Component* c) {
    // The order must match the Hook values that index hookLists_.
    const bool skips[3] = {c->skipsUpdate_, c->skipsLateUpdate_, c->skipsFixedUpdate_};
    for (int k = 0; k < 3; ++k) {
        if (c->hookListed_[k] || skips[k] || c->slot_ < 0) continue;
        c->hookListed_[k] = true;
        hookLists_[k].push_back(c);
        // An old component added at the end breaks the order by instance id, so runHook sorts
        // before its next pass.
        hookListUnsorted_[k] = true;
    }
}

// Calls onDisable only to match an earlier onEnable, but stops routines in either case.
void World::deactivate(Component* c) {
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
    }
    c->stopAllRoutines();
}

void World::queueStart(Component* c) {
    if (c->startQueued_) return;
    c->startQueued_ = true;
    startQueue_.push_back(c);
}

void World::addRoutineOwner(Component* c) {
    if (c->routinesListed_) return;
    c->routinesListed_ = true;
    routineOwners_.push_back(c);
}

// The object stays alive until the end of the frame. Queuing it twice is harmless, because the
// token is checked again when the queue is drained.
void World::destroy(Object* object) {
    if (!object || !object->alive()) return;
    destroyQueue_.push_back({object->aliveToken(), object});
}

void World::destroy(Object* object, float delaySeconds) {
    if (!object || !object->alive()) return;
    if (delaySeconds <= 0) return destroy(object);
    // Counted in scaled game time: a delay of 0.5 at time 10 falls due at the end of the first
    // frame whose time has reached 10.5, and a time scale of zero holds it back.
    delayedDestroys_.push_back({Time::time() + delaySeconds, object->aliveToken(), object});
}

void World::destroyImmediate(Object* object) {
    if (!object || !object->alive()) return;
    if (auto* g = dynamic_cast<GameObject*>(object)) {
        destroyTree(g);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::error("A transform can't be destroyed on its own; destroy its object");
            return;
        }
        destroyComponent(c);
    }
}

// Runs the farewell callbacks while the component still reads as alive, so weak handles to it work
// inside them. The flag goes up first to make a nested destroy or activate return early. A
// component that was not awoken gets no onDestroy.
void World::retire(Component* c) {
    c->destroying_ = true;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
    }
    if (c->awoken_) c->onDestroy();
    c->stopAllRoutines();
}

void World::unslot(Component* c) {
    c->markDead();
    if (c->slot_ >= 0 && c->slot_ < static_cast<int>(components_.size())) {
        // Nulled rather than erased, so that the other components' slots stay valid during passes.
        components_[c->slot_] = nullptr;
        --liveComponents_;
    }
    c->slot_ = -1;
    typeListsStale_ = true;
    hooksStale_ = true;
}

void World::destroyComponent(Component* c) {
    if (c->destroying_) return;
    retire(c);
    unslot(c);
    c->gameObject_->removeComponent(c);
}

void World::destroyTree(GameObject* root) {
    // Collect the subtree first: callbacks below may change the hierarchy.
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{root->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject()->destroying_) continue;
        subtree.push_back(t->gameObject());
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    for (GameObject* g : subtree) {
        // The whole subtree is marked before any callback runs, so callbacks see all of it as
        // inactive, and a nested destroy doesn't collect these objects again.
        g->destroying_ = true;
        g->activeInHierarchy_ = false;
    }
    for (GameObject* g : subtree) {
        std::vector<Component*> list;
        for (const auto& c : g->components_) list.push_back(c.get());
        for (Component* c : list)
            if (!c->destroying_) retire(c);
    }
    // Only the root is unlinked from the outside; links within the subtree go away together with
    // it.
    if (Transform* parent = root->transform()->parent()) {
        parent->removeChild(root->transform());
        root->transform()->parent_ = nullptr;
    } else {
        setRoot(root, false);
    }
    for (GameObject* g : subtree) {
        for (const auto& c : g->components_) unslot(c.get());
        g->markDead();
        auto it = objects_.find(g);
        if (it != objects_.end()) {
            // Ownership moves to the graveyard instead of ending here, because a callback of this
            // very object may still be on the call stack.
            graveyard_.push_back(std::move(it->second));
            objects_.erase(it);
        }
    }
}

void World::freeGraveyard() {
    dropFromTypeLists();  // before the memory they point at goes
    if (hooksStale_) {
        hooksStale_ = false;
        // The test reads each component's slot, so this too must happen before the graveyards are
        // emptied.
        for (std::vector<Component*>& list : hookLists_) std::erase_if(list, [](const Component* c) { return c->slot_ < 0; });
    }
    componentGraveyard_.clear();
    graveyard_.clear();
}

void World::registerScene(int buildIndex, std::string name, SceneBuilder builder) {
    scenes_[buildIndex] = Scene{std::move(name), std::move(builder)};
}

std::string World::sceneName(int buildIndex) const {
    auto it = scenes_.find(buildIndex);
    return it == scenes_.end() ? std::string() : it->second.name;
}

// Only notes the request, so the current frame finishes with its objects intact. If several are
// made in one frame, the last wins.
void World::loadScene(int buildIndex) {
    if (!scenes_.count(buildIndex)) {
        Log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return;
    }
    requestedScene_ = buildIndex;
}

void World::loadSceneNow(int buildIndex) {
    auto it = scenes_.find(buildIndex);
    if (it == scenes_.end()) {
        Log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
        return;
    }
    const auto roots = roots_;
    for (GameObject* g : roots)
        if (g->alive() && g->sceneIndex_ != -1) destroyTree(g);
    // Set before the builder runs, because createObject stamps new objects with it. The batch
    // around the builder holds back deferred awakening until the scene is complete.
    activeScene_ = buildIndex;
    beginConstruction();
    if (it->second.builder) it->second.builder(*this);
    endConstruction();
}

int World::addFixedStepListener(std::function<void()> listener) {
    fixedListeners_.emplace_back(nextListener_, std::move(listener));
    // One counter serves all three kinds of listener, so an id is unique among them, but it must
    // go to the matching remove function.
    return nextListener_++;
}

void World::removeFixedStepListener(int id) {
    std::erase_if(fixedListeners_, [id](const auto& p) { return p.first == id; });
}

int World::addBeginFrameListener(std::function<void()> listener) {
    beginFrameListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void World::removeBeginFrameListener(int id) {
    std::erase_if(beginFrameListeners_, [id](const auto& p) { return p.first == id; });
}

int World::addEndOfFrameListener(std::function<void()> listener) {
    endOfFrameListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void World::removeEndOfFrameListener(int id) {
    std::erase_if(endOfFrameListeners_, [id](const auto& p) { return p.first == id; });
}

void World::tick(float unscaledDt) {
    Time::beginFrame(unscaledDt);
    // Called from a copy, so listeners may add or remove others; one removed during the round is
    // still called in it.
    const auto beginListeners = beginFrameListeners_;
    for (const auto& [id, fn] : beginListeners) fn();
    runStarts();
    runFixedSteps();
    // Components made during the fixed steps get their start before this frame's updates.
    runStarts();
    // Late updates reach the components listed before the updates began, as the updates do: those made
    // or switched on since wait for the next frame.
    std::vector<Component*>& late = hookLists_[HookLateUpdate];
    const size_t listedBefore = late.size();
    runHook(HookUpdate);
    runRoutines();
    // The update pass only appends to this list, so listedBefore still marks where the newcomers
    // begin.
    std::vector<Component*> since(late.begin() + static_cast<std::ptrdiff_t>(listedBefore), late.end());
    late.resize(listedBefore);
    runHook(HookLateUpdate);
    late.insert(late.end(), since.begin(), since.end());
    endOfFrame();
}

// Calls one hook on the listed components and compacts the list on the way. Kept entries move down
// to list[kept], which doesn't overtake i: with B inactive in [A, B, C], C moves to index 1 and
// index 2 is erased. Entries appended by callbacks lie beyond count and slide down behind the kept
// ones.
void World::runHook(Hook hook) {
    std::vector<Component*>& list = hookLists_[hook];
    if (hookListUnsorted_[hook]) {
        hookListUnsorted_[hook] = false;
        std::sort(list.begin(), list.end(), [](const Component* a, const Component* b) { return a->instanceId() < b->instanceId(); });
    }
    bool Component::*const skips = hook == HookUpdate       ? &Component::skipsUpdate_
                                   : hook == HookLateUpdate ? &Component::skipsLateUpdate_
                                                            : &Component::skipsFixedUpdate_;
    // Made or switched on during the pass: next time.
    const size_t count = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        // Read by index, since a callback that creates components may reallocate the list.
        Component* c = list[i];
        if (c->slot_ < 0 || c->*skips) continue;
        if (!c->isActiveAndEnabled()) {
            c->hookListed_[hook] = false;  // back when switched on
            continue;
        }
        list[kept++] = c;
        // Stays listed, but gets no calls until its start has run.
        if (!c->started_) continue;
        if (hook == HookUpdate)
            c->update();
        else if (hook == HookLateUpdate)
            c->lateUpdate();
        else
            c->fixedUpdate();
        if (c->*skips) {  // the empty default: it never needs calling again
            // Takes back the place just given, so the next kept entry overwrites it.
            --kept;
            c->hookListed_[hook] = false;
        }
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(count));
}

void World::runStarts() {
    // Starts may create objects whose starts belong to this same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // Cleared before the checks below, so that a component passed over while inactive can be
        // queued again.
        c->startQueued_ = false;
        if (c->slot_ < 0 || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again on its next onEnable
        c->started_ = true;
        c->start();
    }
    startQueue_.clear();
}

void World::runFixedSteps() {
    fixedAccumulator_ += Time::deltaTime();
    int steps = 0;
    // The small tolerance keeps rounding from putting off a step that is due.
    while (fixedAccumulator_ >= Time::fixedDeltaTime() - 1e-6f && steps < maxFixedStepsPerFrame) {
        fixedAccumulator_ -= Time::fixedDeltaTime();
        ++steps;
        Time::beginFixedStep();
        runHook(HookFixedUpdate);
        const auto listeners = fixedListeners_;
        for (const auto& [id, fn] : listeners) fn();
        Time::endFixedStep();
    }
    // After a long frame the backlog is dropped rather than carried: 0.3 s asks for 15 steps, but
    // 8 run and the remaining time is forgotten, so slow frames can't pile up ever more work.
    if (steps == maxFixedStepsPerFrame) fixedAccumulator_ = 0;
}

void World::runRoutines() {
    // Owners added while routines run wait for the next frame.
    const size_t count = routineOwners_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = routineOwners_[i];
        if (!c || c->slot_ < 0) continue;
        c->resumeRoutines();
    }
    std::erase_if(routineOwners_, [](Component* c) {
        if (c->slot_ >= 0 && !c->routines_.empty()) return false;
        // Clearing the flag lets addRoutineOwner list the component again later.
        c->routinesListed_ = false;
        return true;
    });
}

// The order matters: due delayed destroys join the queue, the queue is drained, the scene changes,
// and only when the remaining lists are rid of dead components is memory freed.
void World::endOfFrame() {
    const float now = Time::time();
    for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
        if (!*it->alive) {
            it = delayedDestroys_.erase(it);
        } else if (now >= it->time) {
            destroyQueue_.push_back({it->alive, it->object});
            it = delayedDestroys_.erase(it);
        } else {
            ++it;
        }
    }
    // Destroying may queue more destruction (onDestroy handlers): drain until empty.
    while (!destroyQueue_.empty()) {
        // Taken out before the walk, as callbacks may add to the queue.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (const QueuedDestroy& q : queue)
            if (*q.alive) destroyImmediate(q.object);
    }
    if (requestedScene_ >= 0) {
        const int scene = requestedScene_;
        // Cleared before loading, so a request made by the new scene's own callbacks is kept for
        // the next frame.
        requestedScene_ = -1;
        loadSceneNow(scene);
    }
    // Start-queue entries point at components that may be freed now.
    for (Component*& c : startQueue_)
        if (c && c->slot_ < 0) c = nullptr;
    std::erase_if(routineOwners_, [](Component* c) { return c->slot_ < 0; });
    freeGraveyard();
    // Compact the update list now and then, keeping creation order.
    if (components_.size() > 64) {
        // Compacts when more than half the slots are empty: of 100 slots, 49 live components
        // trigger it and 50 don't.
        if (liveComponents_ * 2 < components_.size()) {
            std::erase(components_, nullptr);
            // A slot must equal its index again, or unslot would null some other component's
            // entry.
            for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = static_cast<int>(i);
        }
    }
    const auto listeners = endOfFrameListeners_;
    for (const auto& [id, fn] : listeners) fn();
}

namespace {

// Searches depth first, parent before children and siblings in order, and returns the first match.
// Unless inactive objects are included, one of them hides its whole subtree.
GameObject* findInTrees(const std::vector<GameObject*>& roots, std::string_view name, bool includeInactive) {
    for (GameObject* root : roots) {
        std::vector<Transform*> stack{root->transform()};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            GameObject* g = t->gameObject();
            if (!includeInactive && !g->activeInHierarchy()) continue;
            if (g->name() == name) return g;
            for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
        }
    }
    return nullptr;
}

}  // namespace

GameObject* World::find(std::string_view name) const { return findInTrees(roots_, name, false); }

GameObject* World::findIncludingInactive(std::string_view name) const { return findInTrees(roots_, name, true); }

std::vector<Component*> World::allComponents() const {
    std::vector<Component*> out;
    for (Component* c : components_)
        if (c && c->alive()) out.push_back(c);
    return out;
}

}  // namespace engine
