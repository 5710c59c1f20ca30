#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Texture.h"
#include "game/cake/IcingSettings.h"
#include "game/cake/OperationSettings.h"
#include "game/decoration/DropRig.h"
#include "tools/cakebake/AssetFiles.h"
#include "tools/cakebake/CakeMeshes.h"
#include "tools/cakebake/OutputTree.h"
#include "tools/cakebake/Recipe.h"

namespace cakebake {

// The drop rig of a difficulty grade (1 easy .. 5 hard): faster and wider swings, a smaller window.
DropRigOptions dropRigOptions(int grade, const Tier& tier);

// Assets many levels share, made once, under "Shared/...": the tier meshes, sponge and helper
// materials, tool settings, drop rig controllers and target textures. Every getter marks what it
// hands out as used; writeUsed puts the used ones into an output and starts a new list, so that each
// output (the built-in resources, the downloadable levels' shared archive) gets what its levels use.
class SharedAssets {
public:
    explicit SharedAssets(const Palette& palette);

    const TierMeshes& tier(int index);
    std::shared_ptr<engine::Mesh> markerDisc();
    std::shared_ptr<engine::Material> sponge(const std::string& flavour);
    std::shared_ptr<engine::Material> creamSample();
    std::shared_ptr<engine::Material> dropIndicator();
    std::shared_ptr<engine::Material> dripMarker();
    std::shared_ptr<IcingSettings> strands();
    std::shared_ptr<OperationSettings> piping();
    std::shared_ptr<OperationSettings> smoothing();
    std::shared_ptr<engine::AnimatorController> dropAnimation(int grade);
    std::shared_ptr<engine::AnimatorController> swingAnimation(int grade);
    // The sponge of a flavour with the design's borders marked on it, for a layer of tier `tierIndex`;
    // the plain sponge when the design has only one part there.
    std::shared_ptr<engine::Material> markedSponge(const std::string& flavour, const Design& design, int colourCount,
                                                   int tierIndex);

    // The target colour of every cream vertex of tier `tierIndex` for a piped layer of the design, read
    // from the design's image; worked out once per design and tier.
    const std::vector<engine::Color>& pipedTargets(const Design& design, int colourCount, int tierIndex);

    // Writes the files of the assets used since the last call under `prefix` ("" or "shared/").
    bool writeUsed(OutputTree& out, const std::string& prefix, std::string& error);

private:
    struct Entry {
        std::shared_ptr<engine::Asset> asset;
        std::function<AssetFile()> encode;
        AssetFile file;  // encoded on first write
    };
    // The asset kept at `path`, marked as used; null when none is kept yet.
    template <class A>
    std::shared_ptr<A> find(const std::string& path) {
        auto it = entries_.find(path);
        if (it == entries_.end()) return nullptr;
        used_.insert(path);
        return std::static_pointer_cast<A>(it->second.asset);
    }
    // Keeps a new asset at `path` (its resource path) and marks it as used.
    template <class A>
    std::shared_ptr<A> keep(const std::string& path, std::shared_ptr<A> asset, std::function<AssetFile()> encode) {
        asset->resourcePath = path;
        entries_[path] = Entry{asset, std::move(encode), {}};
        used_.insert(path);
        return asset;
    }
    std::shared_ptr<engine::Mesh> keepMesh(const std::string& path, std::shared_ptr<engine::Mesh> mesh);
    // A mesh that colliders use, with its collision tree built here so that the game only loads it.
    std::shared_ptr<engine::Mesh> keepColliderMesh(const std::string& path, std::shared_ptr<engine::Mesh> mesh);
    std::shared_ptr<engine::Material> keepMaterial(const std::string& path, std::shared_ptr<engine::Material> m);

    Palette palette_;
    std::map<int, TierMeshes> tiers_;
    std::map<std::pair<std::string, int>, std::vector<engine::Color>> pipedTargets_;
    std::map<std::string, Entry> entries_;
    std::set<std::string> used_;
};

}  // namespace cakebake
