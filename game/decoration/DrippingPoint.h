#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"

class MorfMesh;

// One place where cream runs down the side of a layer: the vertices registered with it sag, fastest
// right under it, slowing to a stop over target_T seconds. Driven by the DrippiesController above it.
class DrippingPoint : public engine::Component {
public:
    static constexpr float STOP_HEIGHT = 0.001f;
    static constexpr float SETTLED_NORMAL_Y = 1e-3f;

    const char* typeName() const override { return "DrippingPoint"; }
    void reflect(engine::Reflector& r) override;

    float speed = 1.0f;
    float maxRange = 0.0f;
    engine::Vec3 position{0.0f};  // in the mesh's local frame
    engine::Ref<MorfMesh> cmesh;
    std::vector<int> registeredVertexList;
    std::vector<int> registeredVertexArray;
    std::vector<float> registederVertexSpeedRatio;
    float target_H = 0.0f;
    float target_T = 0.0f;
    engine::Ref<engine::MeshRenderer> visualMesh;

    // dropPos: world position of the level the drips fall to.
    void Initialize(MorfMesh* cm, const engine::Vec3& dropPos);
    void AddVertex(int i);
    void FinishInitialization();
    // One frame of dripping; true when it moved a vertex.
    bool OnControllerUpdate();

protected:
    void awake() override;

private:
    // Places in registeredVertexArray: not yet smoothed, and smoothed and maybe still dripping.
    std::vector<int> waiting_, live_;
    unsigned seenCompletion_ = 0;
    bool scanned_ = false;
};

// The vertex positions of a deformable mesh: its working copy once a phase has started it, the
// authored mesh before that.
const std::vector<engine::Vec3>& dripMeshVertices(const MorfMesh& mesh);
