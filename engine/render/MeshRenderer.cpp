/*
 * Reflects the renderer's fields and decides whether its material is shared or its own.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Reflect.h"

namespace engine {

void MeshRenderer::reflect(Reflector& r) {
    r.asset("mesh", mesh);
    r.asset("material", sharedMaterial);
    r.value("castShadows", castShadows);
    r.value("receiveShadows", receiveShadows);
    r.value("sortingOrder", sortingOrder);
}

Material& MeshRenderer::material() {
    if (!sharedMaterial) sharedMaterial = std::make_shared<Material>();
    if (!ownMaterial_) {
        // Cloning once keeps edits made through the returned reference off the asset others share;
        // later calls return the same copy.
        sharedMaterial = sharedMaterial->clone();
        ownMaterial_ = true;
    }
    return *sharedMaterial;
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
    sharedMaterial = std::move(m);
    ownMaterial_ = false;
}

}  // namespace engine
