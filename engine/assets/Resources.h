#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ResourceSource.h"
#include "engine/core/Asset.h"

namespace engine {

// What a loader gets: the bytes of the file that was found, and a way to reach files and assets from
// the same sources (a .gltf's buffers, a material's texture, a template's meshes).
class AssetLoadContext {
public:
    virtual ~AssetLoadContext() = default;
    const std::string& path() const { return path_; }  // as asked: "Area 1/B_P/SC"
    const std::string& file() const { return file_; }  // as found: "Area 1/B_P/SC.template.json"
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    // A file by resource path (with extension); null with an error line when missing or unsafe.
    virtual std::optional<std::vector<std::uint8_t>> readFile(std::string_view file) = 0;
    // Another asset through the same sources; null with an error line on failure.
    virtual std::shared_ptr<Asset> load(std::string_view path, AssetType type) = 0;
    // Books `bytes` of decoded data (image pixels) against the sources' budget; false when it would
    // pass it, and then nothing is booked.
    virtual bool reserveDecoded(std::size_t bytes) { return true; }

protected:
    std::string path_, file_;
    std::vector<std::uint8_t> bytes_;
};

// Turns a file into an asset; returns null after logging an error line when the file is broken.
using AssetLoader = std::function<std::shared_ptr<Asset>(AssetLoadContext&)>;

// Assets by resource path from the resource root (and any mounted archives), cached by path.
// A path names a file without its extension ("Area 1/B_P/SC" -> "Area 1/B_P/SC.template.json");
// each asset type has its loader and its extensions, tried in order:
//   Template ".template.bin" ".template.json", Data ".asset.bin" ".asset.json", Material ".material.json",
//   Mesh ".mesh" ".glb" ".gltf",
//   Texture ".png", Text ".txt" ".csv" ".json" ".bytes".
// A path that already ends with one of its type's extensions names that file exactly.
// Absolute paths and ".." are refused with an error line and a null result.
class Resources {
public:
    static void setRoot(std::filesystem::path dir);
    static const std::filesystem::path& root();

    template <class A>
    static std::shared_ptr<A> load(std::string_view path) {
        return std::dynamic_pointer_cast<A>(load(path, A::kAssetType));
    }
    // Null when missing (no error line: callers test for optional content) or broken (error line).
    static std::shared_ptr<Asset> load(std::string_view path, AssetType type);
    static bool exists(std::string_view path, AssetType type);

    // Replaces the loader and extensions of a type (other engine parts add AnimatorController, AudioClip...).
    static void setLoader(AssetType type, std::vector<std::string> extensions, AssetLoader loader);
    static const std::vector<std::string>& extensions(AssetType type);
    // Loads from a file's bytes with the type's loader, as if found at `file`. For archives and tools.
    static std::shared_ptr<Asset> loadWith(AssetType type, AssetLoadContext& context);

    // Drops cached assets nobody else holds (repeated until nothing more goes). Returns how many went.
    static int unloadUnusedAssets();
    static void clearCache();
    static int cachedCount();

    // Archives (or other sources) searched after the root folder, in mount order.
    static void mount(std::shared_ptr<const ResourceSource> source);
    static void unmount(const ResourceSource* source);
};

}  // namespace engine
