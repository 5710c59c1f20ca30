#pragma once
#include <functional>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <filesystem>

#include "engine/assets/ResourceSource.h"
#include "engine/core/Asset.h"
#include "engine/core/Reflect.h"

namespace engine {

// Base of settings records loaded from data files (operation settings, icing settings, baked phase data).
// The fields come through reflect, like a component's; references to scene objects are not allowed here.
class DataAsset : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::Data;
    AssetType assetType() const override { return kAssetType; }

    // The name it is registered under; written as "type" in its file.
    virtual const char* typeName() const = 0;
    virtual void reflect(Reflector& reflector) = 0;

    // Files hold {"type": "OperationSettings", "fields": {...}}; fields absent from the file keep the
    // values the type starts with. Null with an error line when the text is broken or the type unknown.
    static std::shared_ptr<DataAsset> parse(std::string_view json, const AssetResolver& resolver = {},
                                            std::string_view sourceName = "data asset");
    // The same from the binary form of the JSON (engine/assets/BinaryJson.h).
    static std::shared_ptr<DataAsset> parseBinary(std::span<const std::uint8_t> bytes, const AssetResolver& resolver = {},
                                                  std::string_view sourceName = "data asset");
    // Assets are written by resource path (null with a warning for assets made in code).
    std::string toJson() const;
    bool save(const std::filesystem::path& file) const;
};

// Data asset type name -> factory. Game code registers its settings types at start:
// DataAssetRegistry::add<OperationSettings>("OperationSettings").
class DataAssetRegistry {
public:
    using Factory = std::function<std::shared_ptr<DataAsset>()>;

    template <class T>
    static void add(std::string typeName) {
        add(std::move(typeName), [] { return std::make_shared<T>(); });
    }
    static void add(std::string typeName, Factory factory);

    static std::shared_ptr<DataAsset> create(std::string_view typeName);  // null when unknown
    static bool has(std::string_view typeName);
};

}  // namespace engine
