#include "tools/cakebake/LevelBuilder.h"

#include <cmath>
#include <numbers>

#include "engine/anim/Animator.h"
#include "engine/assets/Template.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/DropController.h"
#include "game/cake/FlattenPhaseDataLoader.h"
#include "game/cake/MeshRefKeep.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController_Drop.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/decoration/BoardFilm.h"
#include "game/decoration/DrippiesController.h"
#include "game/decoration/DrippingPoint.h"
#include "game/decoration/DropRig.h"
#include "tools/cakebake/JsonText.h"
#include "tools/cakebake/TargetArt.h"

using engine::GameObject;
using engine::Vec3;

namespace cakebake {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Camera blend (side 0 .. top 1) per tier: higher tiers are seen from higher up.
constexpr float kPipingCamera[MAX_LAYERS] = {0.0f, 0.2f, 0.4f};
constexpr float kSmoothingCamera[MAX_LAYERS] = {0.3f, 0.45f, 0.6f};
// The share of the cream's completion measure that ends a smoothing phase. Both steps advance wherever
// the spatula touches, so fully smoothed cream scores 1; what is left (the foot of the side, cream the
// spatula met only side-on) need not be found, and the phase settles it when it ends.
constexpr float kSmoothingTarget = 0.88f;
// Drips run a fifth of a 0.4-high layer down.
constexpr float kDripSag = 0.08f;
constexpr float kDripSpeed = 0.2f;
// Radius of a drip point's marker; addDrips doubles it for the marker's scale.
constexpr float kDripRange = 0.1f;

// Layers and drips count from 0 in code but from 1 in object and file names: index 0 gives "1".
std::string n1(int k) { return std::to_string(k + 1); }

GameObject* child(engine::World& world, const std::string& name, GameObject* parent) {
    return world.createObject(name, parent->transform());
}

// A null material leaves the renderer's material unset, as addLayer does for the preview body.
engine::MeshRenderer* renderer(GameObject* g, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> m) {
    auto* r = g->addComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    if (m) r->setSharedMaterial(std::move(m));
    return r;
}

// The collider gets an object of its own, so that the paint layer applies to it and not to the
// phase object above it. The layer's name comes from PhaseManager, which keeps the two in step.
engine::MeshCollider* paintCollider(engine::World& world, const std::string& name, GameObject* parent,
                                    std::shared_ptr<engine::Mesh> mesh) {
    GameObject* g = child(world, name, parent);
    g->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER_NAME));
    auto* c = g->addComponent<engine::MeshCollider>();
    c->setMesh(std::move(mesh));
    return c;
}

// The cream's material: the cake shader drawing the level's colours by vertex-colour channel. Each
// level has its own, since the phases set its colours while they run. Cream left unpainted shows the
// sponge, so a gap looks like one before and after smoothing.
std::shared_ptr<engine::Material> creamMaterial(const LayerRecipe& layer, const Tier& tier, const std::string& path,
                                                const engine::Color& sponge) {
    auto m = std::make_shared<engine::Material>();
    m->shader = "Cake";
    m->setColor("_BareColor", sponge);
    m->setColor("_Color0", layer.colours.front());
    for (size_t i = 0; i < layer.colours.size(); ++i) m->setColor("_Color" + std::to_string(i + 1), layer.colours[i]);
    m->setFloat("_Glossiness", 0.7f);
    // Where the smoothing phase glints the cream still short of the shell.
    m->setFloat("_ShellRadius", tier.shellRadius());
    m->setFloat("_ShellTop", tier.shellTop());
    m->resourcePath = path;
    return m;
}

// Two steps to the smoothed shell: the sides and the top's rim (which drips wait for), and the whole
// shell. Both advance at any touch, side-on or from above, so what the spatula reaches in the view the
// player has is smoothed in full: the rim from the side as well as from the top.
std::vector<MorfStep> smoothingSteps() {
    MorfStep sides;
    sides.morphTargetIndex = 0;
    sides.minMaxAngle = engine::Vec2(0.0f, 180.0f);
    sides.previousCompletionRequirement = 0.0f;
    sides.completionTime = 0.3f;
    MorfStep shell = sides;
    shell.morphTargetIndex = 1;
    return {sides, shell};
}

// `count` must be above zero, as it divides the circle; addLayer checks this before the call. The
// level object hangs under the cake and the points under the cream, which is itself a child of the
// cake at no offset, so their heights share one origin.
void addDrips(engine::World& world, GameObject* cake, GameObject* cream, int layerIndex, int count, SharedAssets& shared) {
    const Tier t = tier(layerIndex);
    GameObject* level = child(world, "Drip Level " + n1(layerIndex), cake);
    level->transform()->setLocalPosition(Vec3(0.0f, t.shellTop() + kDripSag, 0.0f));
    auto* drips = cream->addComponent<DrippiesController>();
    drips->dropFromPosTR = level->transform();
    for (int j = 0; j < count; ++j) {
        // Spreads the points evenly, half a step in and turned by a fixed 0.3 radians. With four
        // drips the step is about 1.57, so the first sits at 0.785 + 0.3 = 1.085 radians.
        const float a = kTwoPi * (static_cast<float>(j) + 0.5f) / static_cast<float>(count) + 0.3f;
        GameObject* point = child(world, "Drip " + n1(j), cream);
        point->transform()->setLocalPosition(Vec3(std::cos(a) * t.shellRadius(), t.shellTop(), std::sin(a) * t.shellRadius()));
        GameObject* marker = child(world, "Marker", point);
        marker->transform()->setLocalScale(Vec3(2.0f * kDripRange));
        auto* dp = point->addComponent<DrippingPoint>();
        dp->speed = kDripSpeed;
        dp->visualMesh = renderer(marker, shared.markerDisc(), shared.dripMarker());
    }
}

// The pre-iced layer's data: its target colours and one baked cream mesh per colour.
void addBakedData(const LevelSlot& slot, int layerIndex, const engine::Mesh& cream, std::vector<AssetFile>& files) {
    const LayerRecipe& layer = slot.recipe->layers[static_cast<size_t>(layerIndex)];
    const int colours = static_cast<int>(layer.colours.size());
    // Worked out once and used for both the target colours and the baked meshes, so the cream and
    // the data it is compared with agree vertex by vertex.
    const std::vector<int> channels = designChannels(cream, layer.design, colours, tier(layerIndex).radius);
    const std::string prefix = slot.dataFolder() + "/p" + n1(layerIndex);
    FlattenPhaseDataLoader data;
    data.meshColKeeps.emplace_back(bakedTargets(channels));
    data.resourcePath = prefix + "_fd";
    files.push_back(dataFile(data));
    for (int c = 0; c < colours; ++c) {
        // A colour for which no mesh comes back gets no file, so the letters in the folder may
        // have gaps.
        std::shared_ptr<engine::Mesh> baked = bakedCream(cream, channels, c);
        if (!baked) continue;
        // The letter stands for the colour's index: colour 1 of the first layer ends in "p1_G".
        // The four letters set the limit of four colours for a pre-iced layer.
        baked->resourcePath = prefix + "_" + "RGBA"[c];
        files.push_back(meshFile(*baked));
    }
}

// A piped layer's targets, read from its design here: the game then loads a few bytes a vertex
// instead of decoding the design.
void addPipedTargets(const LevelSlot& slot, int layerIndex, SharedAssets& shared, std::vector<AssetFile>& files) {
    const LayerRecipe& layer = slot.recipe->layers[static_cast<size_t>(layerIndex)];
    FlattenPhaseDataLoader data;
    data.meshColKeeps.emplace_back(shared.pipedTargets(layer.design, static_cast<int>(layer.colours.size()), layerIndex));
    data.resourcePath = slot.dataFolder() + "/p" + n1(layerIndex) + "_fd";
    files.push_back(dataFile(data));
}

// What the phases need from a layer's objects. The pointers are borrowed from the world and are
// valid only while it exists.
struct LayerObjects {
    GameObject* sponge = nullptr;
    MorfMesh* cream = nullptr;
    engine::MeshRenderer* body = nullptr;
};

LayerObjects addLayer(engine::World& world, GameObject* cake, const LevelSlot& slot, int k, SharedAssets& shared,
                      std::vector<AssetFile>& files) {
    const LayerRecipe& layer = slot.recipe->layers[static_cast<size_t>(k)];
    const TierMeshes& meshes = shared.tier(k);
    LayerObjects o;
    o.sponge = child(world, "Sponge " + n1(k), cake);
    o.sponge->transform()->setLocalPosition(Vec3(0.0f, tier(k).base, 0.0f));
    // A layer the player pipes shows the design's borders on its sponge.
    renderer(o.sponge, meshes.sponge,
             layer.preIced ? shared.sponge(layer.sponge)
                           : shared.markedSponge(layer.sponge, layer.design, static_cast<int>(layer.colours.size()), k));

    GameObject* cream = child(world, "Cream " + n1(k), cake);
    const std::shared_ptr<engine::Material> spongeMaterial = shared.sponge(layer.sponge);
    auto material = creamMaterial(layer, tier(k), slot.dataFolder() + "/" + slot.colorVariantID + " Cream " + n1(k),
                                  spongeMaterial->color());
    files.push_back(materialFile(*material));
    // Shown by its smoothing phase; until then it would float where the next layer lands.
    renderer(cream, meshes.cream, material)->setEnabled(false);
    o.cream = cream->addComponent<MorfMesh>();
    o.cream->morfSteps = smoothingSteps();
    if (layer.drips > 0) addDrips(world, cake, cream, k, layer.drips, shared);

    GameObject* body = child(world, "Body " + n1(k), cake);
    body->setActive(false);
    o.body = renderer(body, meshes.shell, nullptr);
    if (layer.preIced)
        addBakedData(slot, k, *meshes.cream, files);
    else
        addPipedTargets(slot, k, shared, files);
    return o;
}

// Adds the phase that drops layer k's sponge. DropRig::build lays out the rig around the existing
// sponge and returns its controller; the animations, indicator mesh and material are then filled
// in from the shared assets for the recipe's swing grade.
void addDropPhase(engine::World& world, GameObject* root, GameObject* axis, const LevelSlot& slot, int k,
                  const LayerObjects& layer, SharedAssets& shared) {
    const Tier t = tier(k);
    const int grade = slot.recipe->swingGrade();
    GameObject* phaseObject = child(world, "Drop " + n1(k), root);
    auto* phase = phaseObject->addComponent<PhaseController_Drop>();
    GameObject* view = child(world, "Drop View", phaseObject);
    // Both the camera and the point it looks at move up with the tier's base, so each layer is
    // seen from the same angle.
    view->transform()->setLocalPosition(Vec3(0.0f, t.base + 2.2f, -7.0f));
    view->transform()->lookAt(Vec3(0.0f, t.base + 0.8f, 0.0f));
    phase->phaseCamTrans = view->transform();

    const DropRigOptions options = dropRigOptions(grade, t);
    DropController* dc = DropRig::build(world, phaseObject->transform(), layer.sponge, axis->transform(), options);
    dc->dropAnimator->controller = shared.dropAnimation(grade);
    dc->swingAnimator->controller = shared.swingAnimation(grade);
    dc->indicator->mesh = shared.markerDisc();
    dc->indicator->setSharedMaterial(shared.dropIndicator());
    // Scale is a diameter, hence twice the radius; the flat disc keeps its height of 1.
    dc->indicator->transform()->setLocalScale(Vec3(2.0f * options.indicatorRadius, 1.0f, 2.0f * options.indicatorRadius));
    phase->dc = dc;
}

PhaseController_Icing* addPipingPhase(engine::World& world, GameObject* root, int k, const LayerRecipe& layer,
                                      const LayerObjects& objects, SharedAssets& shared) {
    GameObject* phaseObject = child(world, "Piping " + n1(k), root);
    auto* icing = phaseObject->addComponent<PhaseController_Icing>();
    icing->cols = layer.colours;
    icing->targetChoppedMesh = objects.cream;
    icing->morfMeshes = {objects.cream};
    icing->operationSettings = shared.piping();
    icing->phaseCamDefaultPos = kPipingCamera[k];
    icing->nextPhasePromptLocation = 0.5f;
    auto* refs = phaseObject->addComponent<MeshRefKeep>();
    refs->bodyBig = objects.body;
    icing->meshRef = refs;
    icing->phaseCollider = paintCollider(world, "Piping Surface " + n1(k), phaseObject, shared.tier(k).icingSurface);
    // A pre-iced layer keeps its icing phase switched off: it still numbers the layer's data and
    // prepares the target the baked cream is scored against.
    icing->setEnabled(!layer.preIced);
    return icing;
}

void addSmoothingPhase(engine::World& world, GameObject* root, int k, PhaseController_Icing* icing,
                       const LayerObjects& objects, SharedAssets& shared) {
    GameObject* phaseObject = child(world, "Smoothing " + n1(k), root);
    auto* flat = phaseObject->addComponent<PhaseController_Flattening>();
    flat->icingPhaseRef = icing;
    flat->morfMeshes = {objects.cream};
    flat->operationSettings = shared.smoothing();
    flat->phaseCamDefaultPos = kSmoothingCamera[k];
    flat->nextPhasePromptLocation = 0.6f;
    flat->targetCount = kSmoothingTarget;
    // Smoothing is aimed at the smoothed shell, whereas piping uses the separate icing surface.
    flat->phaseCollider = paintCollider(world, "Smoothing Surface " + n1(k), phaseObject, shared.tier(k).shell);
}

}  // namespace

std::optional<BuiltLevel> buildLevel(const LevelSlot& slot, SharedAssets& shared, std::string& error) {
    const LevelRecipe& recipe = *slot.recipe;
    // Declared before the world, so it also records what is logged while the world is torn down.
    // The entries are read after the inner block has closed.
    engine::Log::Capture log;
    BuiltLevel built;
    {
        engine::World world;
        // Built under a switched-off object: nothing wakes up, so nothing plays.
        GameObject* staging = world.createObject("staging");
        staging->setActive(false);
        GameObject* root = child(world, "Level " + std::to_string(recipe.number), staging);
        auto* manager = root->addComponent<PhaseManager>();
        manager->sampleMat = shared.creamSample();
        manager->baseRotationSpeed = Vec3(0.0f, recipe.spin, 0.0f);
        GameObject* cake = child(world, "Cake", root);
        GameObject* axis = child(world, "Axis", root);
        manager->meshRoots = {cake->transform()};

        for (size_t k = 0; k < recipe.layers.size(); ++k) {
            const int layerIndex = static_cast<int>(k);
            const LayerObjects objects = addLayer(world, cake, slot, layerIndex, shared, built.files);
            // Without dropFirst the first layer has no drop phase and is in place from the start.
            if (k > 0 || recipe.dropFirst) addDropPhase(world, root, axis, slot, layerIndex, objects, shared);
            PhaseController_Icing* icing = addPipingPhase(world, root, layerIndex, recipe.layers[k], objects, shared);
            addSmoothingPhase(world, root, layerIndex, icing, objects, shared);
        }
        if (recipe.film) {
            auto* film = child(world, "Board Film", root)->addComponent<BoardFilm>();
            film->innerRadius = tier(0).shellRadius() + 0.04f;  // clear of the smoothed cream and its drips
            film->outerRadius = 1.45f;                        // the board's rim
        }
        // Needs the layers and phases in place, and must run before the template is made so that
        // its results are saved with it.
        manager->EditorInit();

        // Taken from the root and not from `staging`, so the switched-off parent stays out of the
        // template.
        auto made = engine::Template::fromObject(root);
        if (made) built.templateJson = compactJson(made->toJson()) + "\n";
    }
    // The first entry that isn't plain information rejects the level, warnings included, and its
    // message becomes the error.
    for (const engine::LogEntry& e : log.entries())
        if (e.level != engine::LogLevel::Info) {
            error = "level " + std::to_string(recipe.number) + ": " + e.message;
            return std::nullopt;
        }
    // A successful template ends in a line break at least, so empty text means that fromObject
    // returned nothing.
    if (built.templateJson.empty()) {
        error = "level " + std::to_string(recipe.number) + ": the template couldn't be made";
        return std::nullopt;
    }
    return built;
}

}  // namespace cakebake
