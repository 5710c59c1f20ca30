/*
 * Registers Animator with the component registry, and a loader that turns the bytes of a
 * ".controller.json" file into an AnimatorController, passing the file along to the parser.
 */
#include "engine/anim/AnimComponents.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"

namespace engine {

void registerAnimComponents() {
    ComponentRegistry::add<Animator>("Animator");
    Resources::setLoader(AssetType::AnimatorController, {".controller.json"}, [](AssetLoadContext& context) {
        const auto& bytes = context.bytes();
        const std::string text(bytes.begin(), bytes.end());
        std::shared_ptr<Asset> controller = AnimatorController::fromJson(text, context.file());
        return controller;
    });
}

}  // namespace engine
