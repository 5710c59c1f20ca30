#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/core/Component.h"

namespace engine {

// Draws a mesh with one material per submesh (one submesh: the whole index list).
// sharedMaterial is the asset others use too; material() makes this renderer's own copy on first use.
class MeshRenderer : public Component {
public:
    const char* typeName() const override { return "MeshRenderer"; }
    void reflect(Reflector& r) override;

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;
    bool castShadows = true;
    bool receiveShadows = true;
    int sortingOrder = 0;  // among transparent renderers, higher draws later

    Material& material();
    bool hasOwnMaterial() const { return ownMaterial_; }
    void setSharedMaterial(std::shared_ptr<Material> m);

private:
    bool ownMaterial_ = false;
};

}  // namespace engine
