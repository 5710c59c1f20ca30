/*
 * Builds the meshes, materials, settings and animation controllers that levels have in common and
 * hands the same object to each caller. A typical getter looks its path up with find() and, on a
 * miss, builds the asset and passes it to keep() with a function that encodes it later; both add
 * the path to used_. After the getters have run for one output's levels, writeUsed() encodes and
 * writes the paths gathered, then empties used_. entries_ keeps the assets and their encoded
 * bytes, so the next output reuses them. An asset that refers to another must therefore fetch it
 * on cached calls too.
 */
#include "tools/cakebake/SharedAssets.h"

#include <algorithm>

#include "engine/assets/TextAsset.h"
#include "engine/physics/CollisionTree.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/decoration/DropRig.h"
#include "tools/cakebake/TargetArt.h"

namespace cakebake {

DropRigOptions dropRigOptions(int grade, const Tier& tier) {
    const float g = static_cast<float>(std::clamp(grade, 1, 5));
    DropRigOptions o;
    o.hangHeight = 1.1f;
    o.swingAmplitude = 0.35f + 0.05f * g;
    o.swingPeriod = 3.0f - 0.3f * g;
    // Inside the smoothed cream's thickness, so a layer that lands off centre still sits in its shell.
    o.tolerance = 0.09f - 0.005f * g;
    o.indicatorRadius = 0.45f * tier.radius;
    return o;
}

SharedAssets::SharedAssets(const Palette& palette) : palette_(palette) {}

// The encoder holds a bare pointer, which stays valid because the entry that stores the encoder
// also owns the mesh. It is taken before the move empties `mesh`. Encoding waits for the first
// write, so the file shows the mesh as it is then. The mesh must not be null, since keep() sets
// its path at once.
std::shared_ptr<engine::Mesh> SharedAssets::keepMesh(const std::string& path, std::shared_ptr<engine::Mesh> mesh) {
    engine::Mesh* m = mesh.get();
    return keep(path, std::move(mesh), [m] { return meshFile(*m); });
}

std::shared_ptr<engine::Mesh> SharedAssets::keepColliderMesh(const std::string& path,
                                                             std::shared_ptr<engine::Mesh> mesh) {
    // Passed as a copy, because `mesh` is still needed below. This entry also keeps the mesh alive
    // for the tree's encoder.
    keepMesh(path, mesh);
    const engine::Mesh* m = mesh.get();
    const std::string tree = engine::CollisionTree::pathFor(path);
    // The tree gets an entry of its own with an empty text asset in it; the bytes come from baking
    // the mesh when the file is first written.
    keep(tree, std::make_shared<engine::TextAsset>(), [m, tree] {
        return AssetFile{tree + ".bytes", engine::CollisionTree::bake(*m)};
    });
    return mesh;
}

std::shared_ptr<engine::Material> SharedAssets::keepMaterial(const std::string& path,
                                                             std::shared_ptr<engine::Material> material) {
    engine::Material* m = material.get();
    return keep(path, std::move(material), [m] { return materialFile(*m); });
}

// `index` counts from 0 but the paths count from 1, so index 0 is stored under "Tier 1". The
// returned reference stays valid as more tiers are added, since a map does not move its elements.
const TierMeshes& SharedAssets::tier(int index) {
    const std::string prefix = "Shared/Meshes/Tier " + std::to_string(index + 1) + " ";
    auto it = tiers_.find(index);
    if (it == tiers_.end()) {
        TierMeshes t = buildTierMeshes(cakebake::tier(index));
        keepMesh(prefix + "Sponge", t.sponge);
        keepColliderMesh(prefix + "Piping Surface", t.icingSurface);
        keepMesh(prefix + "Cream", t.cream);
        keepColliderMesh(prefix + "Shell", t.shell);
        it = tiers_.emplace(index, std::move(t)).first;
    }
    // Done on each call, not just the first: a cached tier skips keep(), and writeUsed() may have
    // emptied used_ since. The names must match those kept above, or entries_.at() throws when
    // writing.
    for (const char* part : {"Sponge", "Piping Surface", "Cream", "Shell"}) used_.insert(prefix + part);
    for (const char* collider : {"Piping Surface", "Shell"}) used_.insert(engine::CollisionTree::pathFor(prefix + collider));
    return it->second;
}

std::shared_ptr<engine::Mesh> SharedAssets::markerDisc() {
    const std::string path = "Shared/Meshes/Marker Disc";
    if (auto m = find<engine::Mesh>(path)) return m;
    return keepMesh(path, cakebake::markerDisc());
}

namespace {

std::shared_ptr<engine::Material> makeMaterial(const char* shader, const engine::Color& colour, float gloss) {
    auto m = std::make_shared<engine::Material>();
    m->shader = shader;
    m->setColor(colour);
    m->setFloat("_Glossiness", gloss);
    return m;
}

}  // namespace

// The flavour is part of the path even if the palette lacks it, so two unknown flavours get
// separate materials of the same fallback colour.
std::shared_ptr<engine::Material> SharedAssets::sponge(const std::string& flavour) {
    const std::string path = "Shared/Materials/Sponge " + flavour;
    if (auto m = find<engine::Material>(path)) return m;
    return keepMaterial(path, makeMaterial("Standard", spongeColour(palette_, flavour), 0.15f));
}

std::shared_ptr<engine::Material> SharedAssets::creamSample() {
    const std::string path = "Shared/Materials/Cream Sample";
    if (auto m = find<engine::Material>(path)) return m;
    return keepMaterial(path, makeMaterial("Standard", engine::Color(1.0f), 0.85f));
}

std::shared_ptr<engine::Material> SharedAssets::dropIndicator() {
    const std::string path = "Shared/Materials/Drop Indicator";
    if (auto m = find<engine::Material>(path)) return m;
    auto m = makeMaterial("Unlit", engine::Color(1.0f), 0.0f);
    m->renderQueue = 3000;
    return keepMaterial(path, m);
}

std::shared_ptr<engine::Material> SharedAssets::dripMarker() {
    const std::string path = "Shared/Materials/Drip Marker";
    if (auto m = find<engine::Material>(path)) return m;
    return keepMaterial(path, makeMaterial("Unlit", engine::Color(0.9f, 0.2f, 0.5f, 1.0f), 0.0f));
}

std::shared_ptr<IcingSettings> SharedAssets::strands() {
    const std::string path = "Shared/Settings/Strands";
    if (auto s = find<IcingSettings>(path)) return s;
    auto s = std::make_shared<IcingSettings>();
    IcingSettings* raw = s.get();
    return keep(path, s, [raw] { return dataFile(*raw); });
}

// The tool settings name the strand settings, so handing them out uses those too.
std::shared_ptr<OperationSettings> SharedAssets::piping() {
    const std::string path = "Shared/Settings/Piping";
    std::shared_ptr<IcingSettings> icing = strands();
    if (auto s = find<OperationSettings>(path)) return s;
    auto s = std::make_shared<OperationSettings>();
    s->icingSettings = icing;
    // The brush paints at full strength out to 0.081 and enough to match out to 0.0856; a strand is
    // drawn 0.16 wide (at most 0.168 with its wobble), so strands laid touching leave no spot unmatched.
    // The hit point sinks 0.01, onto the cream just inside the piping surface.
    s->brushRadius = 0.09f;
    // A share of the brush radius: 0.9 * 0.09 gives the 0.081 of full strength.
    s->primaryInnerRad = 0.9f;
    s->extrusion = -0.01f;
    s->strandWidth = 0.16f;
    OperationSettings* raw = s.get();
    return keep(path, s, [raw] { return dataFile(*raw); });
}

std::shared_ptr<OperationSettings> SharedAssets::smoothing() {
    const std::string path = "Shared/Settings/Smoothing";
    std::shared_ptr<IcingSettings> icing = strands();  // the strands it presses were piped with these
    if (auto s = find<OperationSettings>(path)) return s;
    // Only the strand settings are set; the brush values stay at the defaults of
    // OperationSettings.
    auto s = std::make_shared<OperationSettings>();
    s->icingSettings = icing;
    OperationSettings* raw = s.get();
    return keep(path, s, [raw] { return dataFile(*raw); });
}

// One controller per grade serves all tiers, so the path leaves the tier out and tier 0 merely
// fills the argument. The path takes the grade unclamped: grade 7 would be kept as "Drop 7" with
// grade 5's motion.
std::shared_ptr<engine::AnimatorController> SharedAssets::dropAnimation(int grade) {
    const std::string path = "Shared/Rigs/Drop " + std::to_string(grade);
    if (auto c = find<engine::AnimatorController>(path)) return c;
    auto c = DropRig::dropAnimation(dropRigOptions(grade, cakebake::tier(0)));
    engine::AnimatorController* raw = c.get();
    return keep(path, c, [raw] { return controllerFile(*raw); });
}

std::shared_ptr<engine::AnimatorController> SharedAssets::swingAnimation(int grade) {
    const std::string path = "Shared/Rigs/Swing " + std::to_string(grade);
    if (auto c = find<engine::AnimatorController>(path)) return c;
    auto c = DropRig::swingAnimation(dropRigOptions(grade, cakebake::tier(0)));
    engine::AnimatorController* raw = c.get();
    return keep(path, c, [raw] { return controllerFile(*raw); });
}

// The colours are plain data held in pipedTargets_, with no entry and no file. On a miss the
// design's image is drawn at the tier's radius and read at the shell mesh, so the result follows
// that mesh's vertices and is no use with another tier's.
const std::vector<engine::Color>& SharedAssets::pipedTargets(const Design& design, int colourCount, int tierIndex) {
    const auto key = std::make_pair(designTag(design, colourCount, cakebake::tier(tierIndex).radius), tierIndex);
    auto it = pipedTargets_.find(key);
    if (it == pipedTargets_.end()) {
        const auto image = targetTexture(design, colourCount, cakebake::tier(tierIndex).radius);
        it = pipedTargets_.emplace(key, PhaseController_Icing::TargetsFromTexture(*tier(tierIndex).shell, *image)).first;
    }
    return it->second;
}

std::shared_ptr<engine::Material> SharedAssets::markedSponge(const std::string& flavour, const Design& design,
                                                             int colourCount, int tierIndex) {
    // Fetched first because it is both the answer for a design showing fewer than two colours and
    // the base for the marked copy. It counts as used in either case.
    std::shared_ptr<engine::Material> plain = sponge(flavour);
    if (coloursShown(design, colourCount) < 2) return plain;
    const std::string tag = designTag(design, colourCount) + " Tier " + std::to_string(tierIndex + 1);
    // Both marked as used, since the material refers to the texture.
    const std::string marksPath = "Shared/Marks/" + tag;
    // The texture's path has no flavour in it, so sponges of different flavours share one texture
    // per design and tier.
    std::shared_ptr<engine::Texture> marks = find<engine::Texture>(marksPath);
    if (!marks) {
        marks = markTexture(design, colourCount, cakebake::tier(tierIndex));
        engine::Texture* raw = marks.get();
        keep(marksPath, marks, [raw] { return textureFile(*raw); });
    }
    const std::string path = "Shared/Materials/Sponge " + flavour + " " + tag;
    if (auto m = find<engine::Material>(path)) return m;
    // A copy, so that the marks do not show on the plain sponge other layers use; it keeps that
    // sponge's shader, colour and gloss.
    auto m = std::make_shared<engine::Material>(*plain);
    m->mainTexture = marks;
    m->setFloat("_PartPatterns", 1.0f);  // the colour aid reads the parts from the texture's alpha
    return keepMaterial(path, m);
}

// Paths go out in sorted order, so equal input gives the same order of files. With nothing used it
// writes nothing and succeeds.
bool SharedAssets::writeUsed(OutputTree& out, const std::string& prefix, std::string& error) {
    for (const std::string& path : used_) {
        Entry& e = entries_.at(path);
        // An empty file name means not encoded yet. Later outputs get the stored bytes, so changes
        // made to an asset after its first write do not reach them.
        if (e.file.file.empty()) e.file = e.encode();
        if (e.file.bytes.empty()) {
            error = "couldn't encode " + path;
            return false;
        }
        if (!out.write(prefix + e.file.file, e.file.bytes, error)) return false;
    }
    // Reached only when all files were written. After a failure the list stays, and another call
    // starts again from its first path.
    used_.clear();
    return true;
}

}  // namespace cakebake
