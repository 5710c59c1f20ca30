#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneEvent.h"
#include "engine/math/Math.h"
#include "game/cake/FlattenPhaseDataLoader.h"
#include "game/cake/GamePhase.h"
#include "game/cake/OperationController.h"
#include "game/cake/OperationSettings.h"
#include "game/foundation/ChancedList.h"

namespace engine {
class MeshCollider;
}
class IcingBuilder;
class MeshRefKeep;
class MorfMesh;
class PhaseController_Icing;
class StrandBatch;

// Finished strands of a cream phase, in the order they were ejected; the list owns them.
using IcingList = std::vector<std::unique_ptr<IcingBuilder>>;

// One phase of a level: its meshes, collider and tool settings. A child of the phase manager's object.
class PhaseController : public engine::Component {
public:
    PhaseController();
    ~PhaseController() override;
    const char* typeName() const override { return "PhaseController"; }
    void reflect(engine::Reflector& r) override;

    GamePhase phase = GamePhase::AddCream;
    float nextPhasePromptLocation = 1.0f;
    int phaseSetID = -1;  // the cake layer; names the phase's data assets
    float phaseCamDefaultPos = 0.0f;
    std::shared_ptr<OperationSettings> operationSettings;
    std::vector<engine::Ref<MorfMesh>> morfMeshes;  // the first is the primary mesh
    engine::Ref<engine::MeshCollider> phaseCollider;
    engine::Ref<MeshRefKeep> meshRef;
    float targetCount = 1.0f;
    float defaultTargetFrac = 0.99f;
    engine::SceneEvent onPhaseStart;
    std::shared_ptr<FlattenPhaseDataLoader> _fdata;
    std::unique_ptr<OperationController> opCon;  // made anew at each start
    Tessarin::ChancedList<engine::Color> colList;

    static inline engine::Event<PhaseController*> onPhaseStart_StaticEvent;

    virtual void OnPhaseStart();
    virtual void OnPhaseEnd();
    virtual void SetCam(float val, float rate);
    virtual float CalculateProgress();

    // The strands this phase works on, or null.
    virtual IcingList* oldIcings() { return nullptr; }
    // The cream phase of this phase's cake layer (itself for a cream phase), or null.
    virtual const PhaseController_Icing* layerIcing() const { return nullptr; }
    // Whether the stars follow this layer's match while the phase runs, rather than the cake's so far.
    virtual bool showsLayerMatch() const { return false; }
    // Loaded on first use from "{data folder}/p{phaseSetID}_fd"; null when missing (tried again next time).
    FlattenPhaseDataLoader* fdata();
    virtual void EditorInit(float divs);

protected:
    void update() override;
    // The camera blend fraction the phase starts with.
    virtual float startCamFraction() const { return phaseCamDefaultPos; }

private:
    engine::Ref<StrandBatch> strandBatch_;  // draws the finished strands, once there are some
};
