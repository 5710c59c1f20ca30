/*
 * Folds the canvas groups from an object up to its root into one state, recomputed on each call.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace engine {

void CanvasGroup::reflect(Reflector& r) {
    r.value("alpha", alpha);
    r.value("interactable", interactable);
    r.value("blocksRaycasts", blocksRaycasts);
}

GroupState groupStateOf(const GameObject& object) {
    GroupState s;
    for (const Transform* t = object.transform(); t; t = t->parent()) {
        t->gameObject()->forEachComponent<const CanvasGroup>([&s](const CanvasGroup& g) {
            if (!g.enabled()) return;
            // Each alpha is clamped before multiplying, so nested groups at 0.5 and 0.5 give 0.25;
            // one false flag settles its result.
            s.alpha *= std::clamp(g.alpha, 0.0f, 1.0f);
            s.interactable = s.interactable && g.interactable;
            s.blocksRaycasts = s.blocksRaycasts && g.blocksRaycasts;
        });
    }
    return s;
}

}  // namespace engine
