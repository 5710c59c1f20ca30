/*
 * Fills the engine's component registry with the decoration and cake behaviours, pairing each
 * class with the string by which a template asks for it. It keeps no state of its own: one
 * function makes all the entries, and they must be in place before a template that names one of
 * these types is loaded.
 */
#include "game/decoration/EffectComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/cake/HapticSoundSource.h"
#include "game/cake/PeelController.h"
#include "game/decoration/AutoDamper.h"
#include "game/decoration/BoardFilm.h"
#include "game/decoration/DragManager.h"
#include "game/decoration/DrippiesController.h"
#include "game/decoration/DrippingPoint.h"
#include "game/decoration/HDRColorBlink.h"
#include "game/decoration/InputManager.h"
#include "game/decoration/OverlapDetection.h"

void registerEffectComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::add<DrippiesController>("DrippiesController");
    ComponentRegistry::add<DrippingPoint>("DrippingPoint");
    ComponentRegistry::add<PeelController>("PeelController");
    ComponentRegistry::add<BoardFilm>("BoardFilm");
    ComponentRegistry::add<InputManager>("InputManager");
    ComponentRegistry::add<DragManager>("DragManager");
    // The key follows the class name, lower-case first letter included.
    ComponentRegistry::add<hapticSoundSource>("hapticSoundSource");
    ComponentRegistry::add<OverlapDetection>("OverlapDetection");
    ComponentRegistry::add<AutoDamper>("AutoDamper");
    ComponentRegistry::add<HDRColorBlink>("HDRColorBlink");
}
