/*
 * Schedules callbacks from a single component that is created on first use and survives scene
 * loads. The static Add functions store entries, and update() runs the repeating ones first, then
 * the delayed ones. Actions may add or remove entries while a pass runs, so both passes call
 * copies and put off their own removals to the end. Exceptions are logged and do not stop the
 * pass.
 */
#include "game/foundation/Centralizer.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Tessarin {
namespace {

engine::Ref<Centralizer> current;

// Runs an action; returns false when it threw (its message is logged).
bool runLogged(const Centralizer::Action& act) {
    try {
        act();
        return true;
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
    } catch (...) {
        engine::Log::error("Unknown exception in a centralized action");
    }
    return false;
}

}  // namespace

Centralizer* Centralizer::instance() { return current.get(); }

Centralizer* Centralizer::Init() {
    if (Centralizer* c = current.get()) return c;
    engine::World* world = engine::World::current();
    if (!world) return nullptr;
    current = world->createObject("Centralization Manager")->addComponent<Centralizer>();
    return current.get();
}

void Centralizer::awake() { world()->dontDestroyOnLoad(gameObject()); }

// Returns a key for Remove_Update, or -1 when nothing was registered. With initialGap at or below
// 0 the action runs at once, inside this call.
int Centralizer::Add_Update(engine::Component* owner, Action act, float timeGap, float initialGap) {
    if (!owner) {
        engine::Log::error("Tried to add null mono behaviour on unified update manager!");
        return -1;
    }
    if (!act) {
        engine::Log::error("Tried to add null action on unified update manager!");
        return -1;
    }
    Centralizer* self = Init();
    if (!self) return -1;
    const float now = engine::Time::time();
    UpdateableAction entry{engine::Ref<engine::Component>(owner), std::move(act), timeGap, now};
    const int key = self->actCount++;
    if (initialGap <= 0) {
        // Copied before entry is moved into the map, which would leave entry.act unusable.
        const Action first = entry.act;
        self->updateableActionDictionary[key] = std::move(entry);
        if (!runLogged(first)) self->updateableActionDictionary.erase(key);
    } else {
        // Back-dates the last run so the first falls due after initialGap: at time 10 with timeGap
        // 2 and initialGap 0.5, lastTime is 8.5 and the action is due at 10.5.
        entry.lastTime = now - timeGap + initialGap;
        self->updateableActionDictionary[key] = std::move(entry);
    }
    return key;
}

bool Centralizer::Remove_Update(int key) {
    // Reads current instead of calling Init, so a removal does not create the manager.
    Centralizer* self = current.get();
    return self && self->updateableActionDictionary.erase(key) > 0;
}

// An owner is required in effect: with a null one the entry is dropped at the next pass without
// running.
void Centralizer::Add_DelayedMonoAct(engine::Component* owner, Action act, float delay, bool useRealTime) {
    if (!act) {
        engine::Log::error("Tried to add null action on delayed act manager!");
        return;
    }
    if (Centralizer* self = Init()) self->addDelayed(owner, std::move(act), delay, useRealTime, true);
}

void Centralizer::Add_DelayedAct(Action act, float delay, bool useRealTime) {
    if (!act) {
        engine::Log::error("Tried to add null action on delayed act manager!");
        return;
    }
    if (Centralizer* self = Init()) self->addDelayed(nullptr, std::move(act), delay, useRealTime, false);
}

void Centralizer::addDelayed(engine::Component* owner, Action act, float delay, bool useRealTime, bool needsMono) {
    // The due time is only meaningful on the clock chosen here, so the flag is stored for
    // delayedPass to read the same one.
    const float now = useRealTime ? engine::Time::realtimeSinceStartup() : engine::Time::time();
    delayedActions.push_back(DelayedAct{std::move(act), now + delay, useRealTime, needsMono,
                                        engine::Ref<engine::Component>(owner)});
}

void Centralizer::update() {
    repeatingPass();
    delayedPass();
}

void Centralizer::repeatingPass() {
    trashList.clear();
    // Actions that add or remove repeating actions change the map: visit a snapshot of the keys.
    std::vector<int> keys;
    keys.reserve(updateableActionDictionary.size());
    for (const auto& [key, entry] : updateableActionDictionary) keys.push_back(key);
    for (int key : keys) {
        // Looked up again because an earlier action in this pass may have removed the key.
        auto it = updateableActionDictionary.find(key);
        if (it == updateableActionDictionary.end()) continue;
        UpdateableAction& a = it->second;
        engine::Component* owner = a.mono.get();
        if (!owner) {
            trashList.push_back(key);
            continue;
        }
        // A paused entry keeps its lastTime, so one that fell due meanwhile runs on the first pass
        // after its owner is active again.
        if (!owner->isActiveAndEnabled() || !a.act) continue;
        const float now = engine::Time::time();
        if (now < a.lastTime + a.timeGap) continue;
        // Counts from now, so missed runs are not made up: with a gap of 1, a last run at 5 and a
        // pass at 8.3, it runs once and is next due at 9.3.
        a.lastTime = now;
        // The action may remove its own entry, which would destroy the function during its call.
        const Action act = a.act;
        // A repeating action that throws is removed and not tried again.
        if (!runLogged(act)) trashList.push_back(key);
    }
    for (int key : trashList) updateableActionDictionary.erase(key);
}

void Centralizer::delayedPass() {
    // Actions added while the pass runs are appended behind `pending` and wait for the next frame.
    const size_t pending = delayedActions.size();
    // Finished entries are only marked, so indices stay valid during the loop.
    std::vector<bool> finished(pending, false);
    for (size_t i = 0; i < pending; ++i) {
        const DelayedAct& d = delayedActions[i];
        if (d.needsMono && !d.monoRef.get()) {
            finished[i] = true;
            continue;
        }
        const float now = d.useRealTime ? engine::Time::realtimeSinceStartup() : engine::Time::time();
        if (now < d.time) continue;
        finished[i] = true;
        // The action may append to delayedActions, and a reallocation would leave d dangling.
        const Action act = d.act;
        runLogged(act);
    }
    // Closes the gaps in order. With three pending entries, 0 and 2 finished, and one added during
    // the pass, entries 1 and 3 move to slots 0 and 1.
    size_t write = 0;
    for (size_t i = 0; i < delayedActions.size(); ++i) {
        if (i < pending && finished[i]) continue;
        if (write != i) delayedActions[write] = std::move(delayedActions[i]);
        ++write;
    }
    delayedActions.resize(write);
}

}  // namespace Tessarin
