/*
 * Builds a child camera that draws only the tool layer and copies the main camera's lens to it in
 * lateUpdate.
 */
#include "game/cake/ToolCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"

ToolCamera* ToolCamera::build(engine::Camera& main) {
    engine::GameObject* g = main.world()->createObject("Tool Camera", main.transform());
    auto* camera = g->addComponent<engine::Camera>();
    const unsigned toolMask = engine::Layers::maskOf(engine::Layers::nameToLayer("Tool"));
    camera->cullingMask = toolMask;
    camera->clearColorBuffer = false;  // over what the others drew; its own depth
    camera->depth = 10;
    // Without this the main camera would draw the tool as well, and it would appear twice.
    main.cullingMask &= ~toolMask;
    auto* sync = g->addComponent<ToolCamera>();
    sync->main = &main;
    // Matches the lens at once, before the first regular lateUpdate.
    sync->lateUpdate();
    return sync;
}

void ToolCamera::lateUpdate() {
    engine::Camera* from = main.get();
    auto* camera = gameObject()->getComponent<engine::Camera>();
    if (!from || !camera) return;
    camera->fieldOfView = from->fieldOfView;
    camera->nearClip = from->nearClip;
    camera->farClip = from->farClip;
}
