#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/core/Component.h"

// A baked cream mesh of a pre-iced cake, flattened in place of piped strands.
class OldIceMesh : public engine::Component {
public:
    const char* typeName() const override { return "OldIceMesh"; }

    std::shared_ptr<engine::Mesh> m;  // an editable copy owned by this object
    std::vector<engine::Vec3> vertices;
    std::vector<engine::Vec3> normals;

    void Init(std::shared_ptr<engine::Mesh> mesh) {
        m = std::move(mesh);
        if (!m) return;
        vertices = m->vertices;
        normals = m->normals;
    }
};
