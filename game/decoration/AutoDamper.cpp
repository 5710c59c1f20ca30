/*
 * Slows the bodies its detector lists, once per physics step.
 */
#include "game/decoration/AutoDamper.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"

void AutoDamper::reflect(engine::Reflector& r) {
    r.reference("ovDetect", ovDetect);
    r.value("retainRate", retainRate);
    r.value("shouldDamp", shouldDamp);
    r.value("shouldDampRotation", shouldDampRotation);
}

void AutoDamper::start() {
    // If none is found either, fixedUpdate does nothing.
    if (!ovDetect) ovDetect = gameObject()->getComponent<OverlapDetection>();
}

void AutoDamper::fixedUpdate() {
    if (!shouldDamp || !ovDetect) return;
    for (const auto& item : ovDetect->items) {
        engine::Rigidbody* body = item ? item->attachedRigidbody() : nullptr;
        if (!body) continue;
        // The loss compounds: at 0.65 a speed of 10 becomes 6.5, then 4.225. A rate of 1 leaves it
        // unchanged.
        body->velocity *= retainRate;
        if (shouldDampRotation) body->angularVelocity *= retainRate;
    }
}
