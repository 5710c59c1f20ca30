/*
 * Adds the render component types to the ComponentRegistry, each under a string key equal to its
 * class name.
 */
#include "engine/render/RenderComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

void registerRenderComponents() {
    ComponentRegistry::add<Camera>("Camera");
    ComponentRegistry::add<Light>("Light");
    ComponentRegistry::add<MeshRenderer>("MeshRenderer");
}

}  // namespace engine
