/*
 * Fills the engine's two type registries for the cake: components go into ComponentRegistry and
 * settings types into DataAssetRegistry, each under a string equal to its class name. The
 * registration has to run before anything looks one of these types up by name.
 */
#include "game/cake/CakeTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/DataAsset.h"
#include "game/cake/DropController.h"
#include "game/cake/FlattenPhaseDataLoader.h"
#include "game/cake/IcePicker.h"
#include "game/cake/IcingSettings.h"
#include "game/cake/LaggingEdgePointerController.h"
#include "game/cake/MeshRefKeep.h"
#include "game/cake/MiniCamController.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/OldIceMesh.h"
#include "game/cake/OperationSettings.h"
#include "game/cake/PhaseController_Drop.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/PhaseReferenceHolder.h"
#include "game/cake/Rotate.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/cake/ToolBehaviourController.h"
#include "game/cake/TriggerAreaDetector.h"

void registerCakeTypes() {
    using engine::ComponentRegistry;
    // The strings are what templates and data files refer to, so renaming a class here means
    // either keeping its old string or changing that data as well. A new component needs its own
    // line, plus its header above; no entry stands in for another.
    ComponentRegistry::add<PhaseManager>("PhaseManager");
    ComponentRegistry::add<PhaseController>("PhaseController");
    ComponentRegistry::add<PhaseController_Icing>("PhaseController_Icing");
    ComponentRegistry::add<PhaseController_Flattening>("PhaseController_Flattening");
    ComponentRegistry::add<PhaseController_Drop>("PhaseController_Drop");
    ComponentRegistry::add<PhaseReferenceHolder>("PhaseReferenceHolder");
    ComponentRegistry::add<MorfMesh>("MorfMesh");
    ComponentRegistry::add<MeshRefKeep>("MeshRefKeep");
    ComponentRegistry::add<OldIceMesh>("OldIceMesh");
    ComponentRegistry::add<RotationSpeedManager>("RotationSpeedManager");
    ComponentRegistry::add<Rotate>("Rotate");
    ComponentRegistry::add<MiniCamController>("MiniCamController");
    ComponentRegistry::add<IcePicker>("IcePicker");
    ComponentRegistry::add<TriggerAreaDetector>("TriggerAreaDetector");
    ComponentRegistry::add<LaggingEdgePointerController>("LaggingEdgePointerController");
    ComponentRegistry::add<ToolBehaviourController>("ToolBehaviourController");
    ComponentRegistry::add<DropController>("DropController");

    using engine::DataAssetRegistry;
    // Settings types are data assets, not components, and so have a registry of their own; adding
    // one to the list above would not make it known here.
    DataAssetRegistry::add<OperationSettings>("OperationSettings");
    DataAssetRegistry::add<IcingSettings>("IcingSettings");
    DataAssetRegistry::add<FlattenPhaseDataLoader>("FlattenPhaseDataLoader");
}
