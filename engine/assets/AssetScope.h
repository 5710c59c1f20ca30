#pragma once
// Internal to engine/assets: one set of sources with its own cache (the resource root, or one archive).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Resources.h"

namespace engine {

class AssetScope {
public:
    AssetScope();
    virtual ~AssetScope();
    AssetScope(const AssetScope&) = delete;
    AssetScope& operator=(const AssetScope&) = delete;

    // Null when missing (quiet) or broken (error line). Paths must be safe already.
    // `withFallback` false: only what this scope's own sources hold.
    std::shared_ptr<Asset> load(std::string_view path, AssetType type, bool withFallback = true);
    bool exists(std::string_view path, AssetType type) const;
    int unloadUnused();
    void clearCache() { cache_.clear(); }
    int cachedCount() const { return static_cast<int>(cache_.size()); }

    // Decoded data (image pixels) loaded from this scope's own sources, against decodedBudget().
    bool reserveDecoded(std::size_t bytes);
    virtual std::size_t decodedBudget() const { return static_cast<std::size_t>(-1); }

    // Sweeps every live scope.
    static int unloadUnusedEverywhere();

    virtual std::vector<const ResourceSource*> sources() const = 0;
    // Asked for what this scope's sources don't hold (an archive asks the other archives and the root).
    virtual std::shared_ptr<Asset> fallback(std::string_view path, AssetType type) { return nullptr; }

private:
    struct Found {
        const ResourceSource* source = nullptr;
        std::string file;
    };
    Found find(std::string_view path, AssetType type) const;

    std::map<std::pair<AssetType, std::string>, std::shared_ptr<Asset>, std::less<>> cache_;
    std::size_t decoded_ = 0;
};

}  // namespace engine
