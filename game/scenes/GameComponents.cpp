/*
 * Fills the engine's registries with the engine's own component groups, the cake and effect types,
 * and then the game's remaining components and settings.
 */
#include "game/scenes/GameComponents.h"

#include "engine/anim/AnimComponents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/DataAsset.h"
#include "engine/audio/AudioComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"
#include "game/cake/CakeTypes.h"
#include "game/decoration/EffectComponents.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/LevelUIItemLoader.h"
#include "game/flow/QuickSettings.h"
#include "game/foundation/Pool.h"

void registerGameComponents() {
    engine::registerRenderComponents();
    engine::registerPhysicsComponents();
    engine::registerAnimComponents();
    engine::registerAudioComponents();
    engine::registerUiComponents();
    registerCakeTypes();
    registerEffectComponents();
    // The strings are the names under which the types are looked up, so changing one breaks any
    // data that still uses the old name.
    engine::ComponentRegistry::add<LevelPrefabManager>("LevelPrefabManager");
    engine::ComponentRegistry::add<LevelUIItemLoader>("LevelUIItemLoader");
    engine::ComponentRegistry::add<Tessarin::PooledItem>("PooledItem");
    // QuickSettings is a data asset, not a component, and so goes into a separate registry.
    engine::DataAssetRegistry::add<QuickSettings>("QuickSettings");
}
