/*
 * Shows a Reflector the light's public fields, each paired with a fixed string key.
 */
#include "engine/render/Light.h"

#include "engine/core/Reflect.h"

namespace engine {

void Light::reflect(Reflector& r) {
    r.value("color", color);
    r.value("intensity", intensity);
    r.value("ambient", ambient);
    r.value("specular", specular);
    r.value("shadows", shadows);
}

}  // namespace engine
