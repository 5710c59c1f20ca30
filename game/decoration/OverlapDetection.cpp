/*
 * Entering appends a collider and leaving removes its first matching entry, so the list follows
 * the physics callbacks alone. An exit for a collider that is not listed changes nothing.
 */
#include "game/decoration/OverlapDetection.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"

void OverlapDetection::awake() {
    auto* body = gameObject()->getComponent<engine::Rigidbody>();
    if (!body) {
        // Only the kinematic setting is skipped here; the component stays in place.
        engine::Log::error("OverlapDetection " + name() + " needs a Rigidbody on its object");
        return;
    }
    body->isKinematic = true;
}

void OverlapDetection::onTriggerEnter(engine::Collider* other) { items.emplace_back(other); }

void OverlapDetection::onTriggerExit(engine::Collider* other) {
    auto it = std::find_if(items.begin(), items.end(), [other](const auto& c) { return c.get() == other; });
    if (it != items.end()) items.erase(it);
}
