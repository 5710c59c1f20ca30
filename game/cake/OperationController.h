#pragma once
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "game/cake/OperationSettings.h"

namespace engine {
struct RaycastHit;
}
class IcingMaker;
class MorfMesh;

// Turns one tool hit on the cake into the work of the current phase: paint and pipe in a cream phase,
// press the cream and morph the surface in a flattening phase. One per phase start, owned by the phase.
class OperationController {
public:
    OperationController(std::shared_ptr<OperationSettings> settings, engine::Transform* trashRoot);
    ~OperationController();
    OperationController(const OperationController&) = delete;
    OperationController& operator=(const OperationController&) = delete;

    std::shared_ptr<OperationSettings> settings;
    float standardHalfPeelWidth = 0.0f;
    float progress = 0.0f;  // raw: painted vertices in a cream phase, mean completion when flattening
    std::vector<engine::Ref<MorfMesh>> morfMeshes;
    engine::Ref<engine::Transform> trashRoot;
    // Squared distances.
    float r_max = 0.0f;
    float r_min = 0.0f;
    float groupCheckDistance = 0.0f;
    // The painted band's edges in this update, found by the paint operation.
    engine::Vec2 uvUp{0.0f};
    engine::Vec2 uvDown{0.0f};
    float closestSqrDist = 0.0f;
    float farthestSqrDist = 0.0f;

    // The current phase's controller, or null.
    static OperationController* instance();
    // Made on first use.
    IcingMaker& icingMaker();
    bool hasIcingMaker() const { return static_cast<bool>(_icingMaker); }

    // One tool step. `ray` is the camera ray through the tool point; `isMain` says the hit lies on
    // the current layer ("PaintLayer") rather than an earlier one ("PaintLayer2").
    void OnToolUpdate(const engine::RaycastHit& hit, const engine::Ray& ray, bool isMain);

    // The flatten operations. `frame` is the hit object's transform, `ray` the operation ray in world
    // space (origin at the moved hit point), `n` the hit normal in the frame.
    void FlattenOp(const engine::Transform& frame, const engine::Ray& ray, const engine::Vec3& n, float rayRM,
                   float maxHalfHeight, float FlattenRateMult);
    void FlattenOp2(const engine::Transform& frame, const engine::Ray& ray, const engine::Vec3& n, float rayRM,
                    float maxHalfHeight);
    void FlattenOp_IP(const engine::Transform& frame, const engine::Ray& ray, const engine::Vec3& n, float rayRM,
                      float maxHalfHeight, float FlattenRateMult);

private:
    void resetBandSearch();
    // Presses the strands (or baked cream) and morphs the current phase's cream around the operation ray
    // `R`, and measures the phase's progress.
    void smoothCurrentLayer(const engine::Transform& frame, const engine::Vec3& hitNormal, const engine::Ray& R,
                            const engine::Vec3& n);
    std::unique_ptr<IcingMaker> _icingMaker;
};
