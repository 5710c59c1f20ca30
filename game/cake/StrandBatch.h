#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"

class IcingBuilder;

// Once a layer's smoothing is over its strands no longer change: from then on they are drawn as one
// mesh per colour instead of one draw call per strand. A few strands a frame are copied into the merged
// meshes, so that no frame pays for all of them; once all are in, the merged meshes travel to the GPU
// over the next frames while the strands keep drawing, and each takes over from its strands in the
// frame it is first drawn. The strands keep their objects (and disabled renderers).
class StrandBatch : public engine::Component {
public:
    static constexpr int STRANDS_PER_FRAME = 16;

    const char* typeName() const override { return "StrandBatch"; }

    // Starts merging the drawn strands of the list, each group on an object under the strands' parent.
    static void merge(const std::vector<std::unique_ptr<IcingBuilder>>& strands);

    bool done() const { return next_ >= pending_.size() && groups_.empty(); }

protected:
    void update() override;

private:
    struct Group {
        std::shared_ptr<engine::Material> material;
        int layer = 0;
        bool castShadows = false, receiveShadows = false;
        int sortingOrder = 0;
        std::shared_ptr<engine::Mesh> mesh;
        std::vector<engine::Ref<engine::MeshRenderer>> strands;  // drawn by themselves until the mesh arrives
    };
    void add(engine::MeshRenderer& strand);
    void showGroups();
    void swapInWhatArrived();

    std::vector<engine::Ref<engine::MeshRenderer>> pending_;
    size_t next_ = 0;  // into pending_
    std::vector<Group> groups_;  // being filled, then waiting for their meshes to arrive
};
