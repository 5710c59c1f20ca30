#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

// Finds the assets a file names by resource path (a template's meshes, a material's texture).
// Returns null when there is no such asset.
using AssetResolver = std::function<std::shared_ptr<Asset>(std::string_view path, AssetType type)>;

// Somewhere asset files come from: the resource folder or an asset archive. File names are
// resource-relative with their extension ("Cakes/body.glb") and already checked by isSafeResourcePath.
class ResourceSource {
public:
    virtual ~ResourceSource() = default;
    virtual bool contains(const std::string& file) const = 0;
    // Null when missing or unreadable; read errors are logged.
    virtual std::optional<std::vector<std::uint8_t>> read(const std::string& file) const = 0;
    virtual std::string describe() const = 0;  // for log lines
};

// A resource path stays inside its root: relative, '/'-separated, no empty, "." or ".." components,
// no backslashes, colons or NULs. `why` gets the reason when it is refused.
bool isSafeResourcePath(std::string_view path, std::string* why = nullptr);

}  // namespace engine
