/*
 * Offers static helpers that need no Handy instance: list handling, randomness, delayed actions
 * and work on the scene tree. The list helpers change the caller's vector in place or return a
 * copy of one element. The component searches return pointers to components that stay in the
 * scene, so a result must not outlive them. GetAllOfType leaves the walk below the root to the
 * recursive collect.
 */
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace Tessarin {

// Small helpers for scene objects, lists, randomness and delayed actions.
class Handy {
public:
    // Waits while `waitWhile` answers true (a frame at a time), then `delay` game seconds, then runs `action`.
    static void DoAfter(engine::Component* component, std::function<void()> action, float delay,
                        std::function<bool()> waitWhile = nullptr);

    // Picks a factor around 1: Deviate(10, 0.2) multiplies by something from 0.8 to 1.2 and so
    // gives 8 to 12.
    static float Deviate(float baseValue, float deviationFraction) {
        return baseValue * (1.0f + engine::Random::range(-deviationFraction, deviationFraction));
    }

    template <class T>
    static void Shuffle(std::vector<T>& list) {
        // Holds the positions not drawn yet, so each element moves exactly once; drawing straight
        // from list could pick a moved-from element again.
        std::vector<size_t> unused(list.size());
        for (size_t i = 0; i < unused.size(); ++i) unused[i] = i;
        std::vector<T> order;
        order.reserve(list.size());
        while (!unused.empty()) {
            // Must stay below unused.size(), since it indexes unused directly; the code counts on
            // rangeInt leaving out its upper bound.
            const int pick = engine::Random::rangeInt(0, static_cast<int>(unused.size()));
            order.push_back(std::move(list[unused[pick]]));
            unused.erase(unused.begin() + pick);
        }
        list = std::move(order);
    }

    template <class T>
    static void Resize(std::vector<T>* list, int newSize) {
        if (!list) return;
        // A negative size empties the list instead of turning into a huge size_t. Growth adds
        // value-initialised elements, and shrinking drops them from the end.
        list->resize(static_cast<size_t>(newSize < 0 ? 0 : newSize));
    }

    template <class T>
    static T SafeIndex(const std::vector<T>& list, int index) {
        if (index >= 0 && index < static_cast<int>(list.size())) return list[static_cast<size_t>(index)];
        engine::Log::error("Index out of bounds! Default is returned");
        return T{};
    }

    static void SetLayer(engine::GameObject* object, std::string_view layerName, bool includeChildren);
    static void SetLayer(engine::GameObject* object, int layer, bool includeChildren);

    static engine::Transform* Duplicate_WithLocalVals(engine::Transform* sample, engine::Transform* newParent,
                                                      bool empty);
    static void SetParent_WithSameLocals(engine::Transform* target, engine::Transform* newParent);
    static void SetParentWithLocalsLikeAnother(engine::Transform* target, engine::Transform* newParent,
                                               const engine::Transform* sample);

    // Every T on root (when asked) and its descendants, depth-first pre-order. The list is shared:
    // it is valid until the next call.
    template <class T>
    static std::vector<T*>& GetAllOfType(engine::Transform* root, bool includeRoot) {
        static std::vector<T*> trlist;
        // Cleared before the null check, so a null root gives an empty list and not the previous
        // result. Each T has its own static list.
        trlist.clear();
        if (!root) return trlist;
        if (includeRoot)
            for (T* c : root->gameObject()->getComponents<T>()) trlist.push_back(c);
        collect(root, trlist);
        return trlist;
    }

    // The first T on the objects of all active scene components, in the engine's order.
    template <class T>
    static T* GetFirstImplementationOfType() {
        engine::World* world = engine::World::current();
        if (!world) return nullptr;
        for (engine::Component* c : world->allComponents()) {
            if (!c->isActiveAndEnabled()) continue;
            if (T* t = c->gameObject()->getComponent<T>()) return t;
        }
        return nullptr;
    }

    static void LogOnce(const std::string&) {}

private:
    template <class T>
    static void collect(engine::Transform* t, std::vector<T*>& out) {
        // Adds nothing for t itself, which is why GetAllOfType handles the root separately.
        for (engine::Transform* child : t->children()) {
            for (T* c : child->gameObject()->getComponents<T>()) out.push_back(c);
            collect(child, out);
        }
    }
};

}  // namespace Tessarin
