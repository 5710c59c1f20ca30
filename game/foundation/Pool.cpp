/*
 * Hands out objects made from templates and takes them back for reuse. Instantiate pops a parked
 * object from the template's free list or makes a new one; Destroy finds the template through the
 * object's instance id and parks the object again. PooledItem::alive tells the two conditions
 * apart and must change together with the free list. All of it lives in one shared PoolState,
 * which has no locking.
 */
#include "game/foundation/Pool.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Tessarin {
namespace {

struct PoolState {
    std::map<const engine::Template*, std::vector<engine::Ref<engine::GameObject>>> poolDictionary;
    std::map<const engine::Template*, Pool::TemplatePtr> templates;  // keeps keyed templates alive
    std::map<std::uint64_t, const engine::Template*> prefabMap;  // by instance id: addresses get reused
    std::map<const engine::Template*, int> counting;
    int poolCount = 0;
    engine::Ref<engine::Transform> parent;
};

// Built on first use, so it does not depend on the order in which static objects in other source
// files are initialised.
PoolState& state() {
    static PoolState s;
    return s;
}

engine::GameObject* createNamed(const char* name) {
    engine::World* world = engine::World::current();
    return world ? world->createObject(name) : nullptr;
}

}  // namespace

void PooledItem::awake() {
    // Registers only an item that already has a template and is marked as not handed out. An item
    // newly added by Instantiate starts with alive true, so it is not parked here.
    if (!alive && original) Pool::RegisterToPool(this);
}

void PooledItem::onDestroy() {
    if (alive) Pool::Destroy(gameObject(), false);
}

// Finds the template's free list, or opens an empty one and counts a new pool. The stored shared
// pointer matters because the key is a raw address: if the template were freed, another could take
// its address and inherit its list.
std::vector<engine::Ref<engine::GameObject>>& Pool::freeList(const TemplatePtr& prefab) {
    PoolState& s = state();
    auto it = s.poolDictionary.find(prefab.get());
    if (it != s.poolDictionary.end()) return it->second;
    s.templates[prefab.get()] = prefab;
    s.counting[prefab.get()] = 0;
    ++s.poolCount;
    return s.poolDictionary[prefab.get()];
}

engine::GameObject* Pool::Instantiate(const TemplatePtr& prefab, engine::Transform* parent) {
    return Instantiate(prefab, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0), parent);
}

engine::GameObject* Pool::Instantiate(const TemplatePtr& prefab, const engine::Vec3& position,
                                      const engine::Quat& rotation, engine::Transform* parent) {
    if (!prefab) {
        engine::Log::error("Pool asked for a null template");
        return nullptr;
    }
    engine::World* world = engine::World::current();
    if (!world) return nullptr;
    // The reference stays good while other templates gain entries, because inserting into a
    // std::map does not move existing values.
    auto& list = freeList(prefab);
    EnsurePoolMainHierarchyExists();
    CleanPool(list);
    // Relies on EnsurePoolMainHierarchyExists having run, so that an object without a requested
    // parent goes under the shared pool parent.
    if (!parent) parent = state().parent.get();

    engine::GameObject* object = nullptr;
    if (!list.empty()) {
        object = list.back().get();
        list.pop_back();
        auto* item = object->getComponent<PooledItem>();
        if (item && item->alive) engine::Log::error("Pool Error On - " + object->name());
        if (item) {
            ++item->useCount;
            // Must be set before setActive(true): an awake run by that activation would otherwise
            // see a parked item with a template and register it as free again while the caller
            // holds it.
            item->alive = true;
        }
        object->setActive(true);
    } else {
        // Counts objects made new, not reuses: three requests with one give-back before the last
        // leave it at 2. The count rises before the attempt, so a failed one is included.
        ++state().counting[prefab.get()];
        object = prefab->instantiate(*world, nullptr);
        if (!object) return nullptr;
        object->transform()->setPosition(position);
        object->transform()->setRotation(rotation);
        auto* item = object->addComponent<PooledItem>();
        item->original = prefab;
        item->alive = true;
        item->useCount = 1;
        state().prefabMap[object->instanceId()] = prefab.get();
    }
    if (object->transform()->parent() != parent) {
        object->transform()->setParent(parent, true);
        object->transform()->setPosition(position);
        object->transform()->setRotation(rotation);
    }
    return object;
}

// Parks a pooled object, and destroys for real one that the pool does not know or that has lost
// its PooledItem. Null and dead objects are ignored.
void Pool::Destroy(engine::GameObject* object, bool shouldTrash) {
    if (!object || !object->alive()) return;
    PoolState& s = state();
    auto known = s.prefabMap.find(object->instanceId());
    auto* item = object->getComponent<PooledItem>();
    if (known == s.prefabMap.end() || !item) {
        object->world()->destroy(object);
        return;
    }
    // Without this check a second give-back would put the object in the free list twice, and two
    // callers would then receive the same object.
    if (!item->alive) {
        engine::Log::warning("Tried to destroy an object twice - " + object->name());
        return;
    }
    item->alive = false;
    object->setActive(false);
    s.poolDictionary[known->second].emplace_back(object);
    if (shouldTrash) {
        if (!s.parent.get()) {
            if (engine::GameObject* keeper = createNamed("PoolManager")) s.parent = keeper->transform();
        }
        if (s.parent.get()) object->transform()->setParent(s.parent.get(), true);
    }
}

bool Pool::IsPooled(const engine::GameObject* object) { return object && state().prefabMap.count(object->instanceId()) > 0; }

// Adopts existing scene objects as parked stock for a template. They do not raise counting, and
// null entries are logged and skipped.
void Pool::PrePopulatePool(const TemplatePtr& prefab, const std::vector<PooledItem*>* prePopulation) {
    auto& list = freeList(prefab);
    if (!prePopulation) {
        engine::Log::error("Pre-population array is null!");
        return;
    }
    for (PooledItem* item : *prePopulation) {
        if (!item) {
            engine::Log::error("Pre pooled item is null");
            continue;
        }
        item->original = prefab;
        state().prefabMap[item->gameObject()->instanceId()] = prefab.get();
        list.emplace_back(item->gameObject());
        item->gameObject()->setActive(false);
        item->alive = false;
    }
}

// Leaves alive untouched, so the caller must have it false already; otherwise Instantiate logs a
// pool error when it hands the object out.
void Pool::RegisterToPool(PooledItem* ppitem) {
    if (!ppitem) {
        engine::Log::error("Pre pooled item is null");
        return;
    }
    if (!ppitem->original) return;
    auto& list = freeList(ppitem->original);
    state().prefabMap[ppitem->gameObject()->instanceId()] = ppitem->original.get();
    list.emplace_back(ppitem->gameObject());
    ppitem->gameObject()->setActive(false);
}

int Pool::poolCount() { return state().poolCount; }

int Pool::counting(const TemplatePtr& prefab) {
    auto it = state().counting.find(prefab.get());
    return it == state().counting.end() ? 0 : it->second;
}

engine::Transform* Pool::UnmanagedPooledObjectParent() { return state().parent.get(); }

// Objects already in the world stay there, but their ids are forgotten, so a later Destroy removes
// them for real instead of parking them.
void Pool::Reset() { state() = PoolState{}; }

void Pool::EnsurePoolMainHierarchyExists() {
    PoolState& s = state();
    if (s.parent.get()) return;
    engine::World* world = engine::World::current();
    if (!world) return;
    // Looks for an existing keeper first, so a Reset within the same world does not lead to a
    // second one.
    engine::GameObject* keeper = world->find("PoolKeeper");
    if (!keeper) keeper = world->createObject("PoolKeeper");
    s.parent = keeper->transform();
}

void Pool::CleanPool(std::vector<engine::Ref<engine::GameObject>>& list) {
    // Runs from the back, so an erase shifts only entries already checked.
    for (size_t i = list.size(); i-- > 0;)
        if (!list[i].get()) list.erase(list.begin() + static_cast<long>(i));
}

}  // namespace Tessarin
