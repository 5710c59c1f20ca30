/*
 * Turns material files into materials and back. Loading parses the text into a JSON tree, reads
 * the fields over a fresh material's defaults, then resolves the texture path; the first error is
 * logged and gives a null pointer, so no half-read material gets out. Saving builds a tree in a
 * fixed key order and dumps it. The asset loader feeds its bytes through the same parser, with
 * texture requests going back to its load context.
 */
#include <nlohmann/json.hpp>

#include "engine/assets/BuiltinLoaders.h"
#include "engine/assets/JsonFields.h"
#include "engine/assets/Material.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<Material> Material::parse(std::string_view text, const AssetResolver& resolver,
                                          std::string_view sourceName) {
    auto fail = [sourceName](const std::string& why) {
        Log::error("Material '" + std::string(sourceName) + "': " + why);
        return std::shared_ptr<Material>();
    };
    json::Json doc;
    // Declared after the tree, so it is destroyed first and empties the tree while it still
    // exists, on early returns too.
    const json::ReleaseAtExit release(doc);
    std::string error;
    if (!json::parse(text, doc, error)) return fail(error);
    if (!doc.is_object()) return fail("the file must hold a JSON object");

    auto m = std::make_shared<Material>();
    // Readers keep a reference to these links, so they must outlive every reader below. They can
    // stay empty, as no reference or asset field is read through them.
    const json::Links none;
    json::FieldReader top(doc, none, "material");
    top.value("shader", m->shader);
    top.value("renderQueue", m->renderQueue);
    if (!top.ok()) return fail(top.error());
    if (doc.contains("colors")) {
        if (!doc["colors"].is_object()) return fail("\"colors\" must be an object of [r, g, b, a] lists");
        json::FieldReader r(doc["colors"], none, "colors");
        for (const auto& [key, value] : doc["colors"].items()) {
            Color c(1.0f);
            r.value(key, c);
            if (!r.ok()) return fail(r.error());
            // Stored straight into the map, so a freshly loaded material still has version 1.
            m->colors[key] = c;
        }
    }
    if (doc.contains("floats")) {
        if (!doc["floats"].is_object()) return fail("\"floats\" must be an object of numbers");
        json::FieldReader r(doc["floats"], none, "floats");
        for (const auto& [key, value] : doc["floats"].items()) {
            float f = 0;
            r.value(key, f);
            if (!r.ok()) return fail(r.error());
            m->floats[key] = f;
        }
    }
    // An absent key and an explicit null both mean no texture.
    if (doc.contains("mainTexture") && !doc["mainTexture"].is_null()) {
        if (!doc["mainTexture"].is_string()) return fail("\"mainTexture\" must be a resource path");
        const std::string path = doc["mainTexture"].get<std::string>();
        std::string why;
        // The path comes from file data, so it is checked before any loader gets it.
        if (!isSafeResourcePath(path, &why)) return fail("texture path '" + path + "' refused: " + why);
        auto tex = resolver ? resolver(path, AssetType::Texture) : Resources::load(path, AssetType::Texture);
        // The cast gives null both for a failed load and for an asset that is not a texture, so
        // one test covers both.
        m->mainTexture = std::dynamic_pointer_cast<Texture>(tex);
        if (!m->mainTexture) return fail("texture '" + path + "' is missing or broken");
    }
    return m;
}

std::string Material::toJson() const {
    json::Json doc = json::Json::object();
    doc["shader"] = shader;
    doc["renderQueue"] = renderQueue;
    json::Json c = json::Json::object();
    for (const auto& [key, v] : colors) c[key] = {json::tidy(v.r), json::tidy(v.g), json::tidy(v.b), json::tidy(v.a)};
    doc["colors"] = std::move(c);
    json::Json f = json::Json::object();
    // Widening a float directly to double would print its rounding tail: 0.1f would come out as
    // 0.10000000149011612.
    for (const auto& [key, v] : floats) f[key] = json::tidy(v);
    doc["floats"] = std::move(f);
    if (mainTexture) {
        if (mainTexture->resourcePath.empty())
            Log::warning("Material '" + name + "': its texture was made in code and is written as null");
        else
            doc["mainTexture"] = mainTexture->resourcePath;
    }
    return json::dump(doc) + "\n";
}

std::shared_ptr<Asset> loadMaterialAsset(AssetLoadContext& context) {
    const auto& b = context.bytes();
    return Material::parse(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                           [&context](std::string_view path, AssetType type) { return context.load(path, type); },
                           context.file());
}

}  // namespace engine
