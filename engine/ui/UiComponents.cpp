/*
 * Makes the UI usable from data: registerUiComponents ties each component class to its type name
 * and installs loadSprite as the loader for sprite assets. Resources can load a sprite only after
 * that call. loadSprite accepts either a bare PNG or a JSON description that points to a texture,
 * and returns null when either is unusable.
 */
#include "engine/ui/UiComponents.h"

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleBurst.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTween.h"

namespace engine {
namespace {

std::shared_ptr<Asset> loadSprite(AssetLoadContext& context) {
    const auto& bytes = context.bytes();
    // A bare image keeps the Sprite's default border and scale. Any other file is read as JSON.
    if (context.file().ends_with(".png")) {
        auto texture = Texture::decodePng(bytes.data(), bytes.size());
        return texture ? std::make_shared<Sprite>(texture) : nullptr;
    }
    // The last argument turns exceptions off, so malformed text yields a discarded value, which is
    // tested first below.
    const nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("texture") || !j["texture"].is_string()) {
        Log::error("Sprite " + context.file() + ": expected an object with a \"texture\" path");
        return nullptr;
    }
    // Loaded through the context as an asset of its own; the cast gives null if the load failed or
    // returned another type.
    auto texture = std::dynamic_pointer_cast<Texture>(context.load(j["texture"].get<std::string>(), AssetType::Texture));
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>(texture);
    if (const auto b = j.find("border"); b != j.end()) {
        // The element types are checked first because get would throw on a string or null. A bad
        // border rejects the whole sprite, while a missing one is fine.
        if (!b->is_array() || b->size() != 4 || !std::all_of(b->begin(), b->end(), [](const auto& v) { return v.is_number(); })) {
            Log::error("Sprite " + context.file() + ": \"border\" must be four numbers");
            return nullptr;
        }
        sprite->border = Vec4((*b)[0].get<float>(), (*b)[1].get<float>(), (*b)[2].get<float>(), (*b)[3].get<float>());
    }
    if (const auto p = j.find("pixelsPerUnit"); p != j.end()) {
        // Zero and negative scales are refused along with values that are not numbers.
        if (!p->is_number() || p->get<float>() <= 0.0f) {
            Log::error("Sprite " + context.file() + ": \"pixelsPerUnit\" must be a positive number");
            return nullptr;
        }
        sprite->pixelsPerUnit = p->get<float>();
    }
    return sprite;
}

}  // namespace

void registerUiComponents() {
    ComponentRegistry::add<Canvas>("Canvas");
    ComponentRegistry::add<RectTransform>("RectTransform");
    ComponentRegistry::add<CanvasGroup>("CanvasGroup");
    ComponentRegistry::add<Image>("Image");
    ComponentRegistry::add<Text>("Text");
    ComponentRegistry::add<Button>("Button");
    ComponentRegistry::add<Toggle>("Toggle");
    ComponentRegistry::add<EventSystem>("EventSystem");
    ComponentRegistry::add<ParticleBurst>("ParticleBurst");
    ComponentRegistry::add<UiTween>("UiTween");
    Resources::setLoader(AssetType::Sprite, {".sprite.json", ".png"}, loadSprite);
}

}  // namespace engine
