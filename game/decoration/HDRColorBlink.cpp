/*
 * Drives one shared emission colour from the game clock, so all listed renderers blink in step and
 * no phase is stored.
 */
#include "game/decoration/HDRColorBlink.h"

#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

void HDRColorBlink::reflect(engine::Reflector& r) {
    r.list("renderers", renderers);
    r.value("highColor", highColor);
    r.value("lowColor", lowColor);
    r.value("period", period);
}

// The fraction of the period sets the weight: time 2.5 with period 2 gives 0.25, so weight 0.5.
float HDRColorBlink::blinkWeight(float time, float period) {
    const float q = time / period;
    const float f = q - std::floor(q);
    return f < 0.5f ? 2.0f * f : 2.0f * (1.0f - f);
}

void HDRColorBlink::update() {
    const engine::Color c = engine::lerp(highColor, lowColor, blinkWeight(engine::Time::time(), period));
    for (const auto& renderer : renderers)
        if (renderer) renderer->material().setColor("_EmissionColor", c);
}
