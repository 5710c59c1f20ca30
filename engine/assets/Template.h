#pragma once
#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/ResourceSource.h"
#include "engine/core/Asset.h"

namespace engine {

class GameObject;
class Transform;
class World;

// An inert object tree (a prefab): objects with name, tag, layer, active flag, local transform and
// components whose fields are read through reflect. Loading checks the whole tree (component types,
// field types, references, assets) so that instantiating cannot fail half way. The JSON format is
// described in docs/content.md.
class Template final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::Template;
    AssetType assetType() const override { return kAssetType; }

    // Null with an error line when the text is not a valid template. Asset paths go to `resolver`
    // (Resources::load when empty).
    static std::shared_ptr<Template> parse(std::string_view json, const AssetResolver& resolver = {},
                                           std::string_view sourceName = "template");
    // The same from the binary form of the JSON (engine/assets/BinaryJson.h).
    static std::shared_ptr<Template> parseBinary(std::span<const std::uint8_t> bytes, const AssetResolver& resolver = {},
                                                 std::string_view sourceName = "template");
    // The live tree as a template: references inside the tree become ids, assets are kept as they are.
    static std::shared_ptr<Template> fromObject(const GameObject* root);

    // Builds the tree under `parent` (local transform values as stored) inside one construction batch:
    // every object, component, field and reference exists before the first awake. Returns the root.
    GameObject* instantiate(World& world, Transform* parent = nullptr) const;
    // Copies a live tree: references inside it point into the copy, references outside stay as they were.
    static GameObject* instantiateCopy(const GameObject* live, Transform* parent);

    // The JSON text of the format. Assets are written by resource path; an asset made in code (no path)
    // and references to objects outside the tree are written as null with a warning.
    std::string toJson() const;
    bool save(const std::filesystem::path& file) const;

    int objectCount() const;
    const std::string& rootName() const;

    Template();
    ~Template() override;

    struct Data;  // the parsed tree, private to Template.cpp

private:
    static std::shared_ptr<Template> fromDocument(nlohmann::ordered_json& doc, const AssetResolver& resolver,
                                                  std::string_view sourceName);
    std::unique_ptr<Data> data_;
};

}  // namespace engine
