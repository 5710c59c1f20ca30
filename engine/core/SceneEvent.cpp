/*
 * Sends each wired call to its target and skips targets already destroyed.
 */
#include "engine/core/SceneEvent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void SceneEvent::invoke() const {
    // Loops over a copy, since a called method may change the list.
    const auto snapshot = calls;
    for (const Call& c : snapshot) {
        GameObject* g = c.target.get();
        if (!g) continue;
        if (!g->sendMessage(c.method)) Log::warning("No component on '" + g->name() + "' answers '" + c.method + "'");
    }
}

}  // namespace engine
