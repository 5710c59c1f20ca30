/*
 * Declares one loader per asset kind behind a common signature, so that callers can treat them
 * alike: a load context goes in, a shared asset comes out.
 */
#pragma once
// Internal to engine/assets: the loaders Resources starts with.
#include <memory>

#include "engine/assets/Resources.h"

namespace engine {

std::shared_ptr<Asset> loadTextAsset(AssetLoadContext& context);
std::shared_ptr<Asset> loadTextureAsset(AssetLoadContext& context);
std::shared_ptr<Asset> loadMaterialAsset(AssetLoadContext& context);
std::shared_ptr<Asset> loadDataAsset(AssetLoadContext& context);
std::shared_ptr<Asset> loadTemplateAsset(AssetLoadContext& context);
std::shared_ptr<Asset> loadMeshAsset(AssetLoadContext& context);

}  // namespace engine
