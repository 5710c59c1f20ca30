/*
 * Turns a design into per-vertex target colours and scores the painted cream against them. On
 * awake the targets come from a texture or, failing that, from baked data, and go both to a
 * preview copy of the cake and to setTargets, which precomputes the lookups that
 * CalculateIcingMatch reads. Starting the phase makes one material per cream colour before the
 * base start runs.
 */
#include "game/cake/PhaseController_Icing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/ColourAid.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/MeshRefKeep.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseManager.h"

using engine::Color;

PhaseController_Icing::PhaseController_Icing() {
    phase = GamePhase::AddCream;
    _oldIcings.reserve(150);
}

PhaseController_Icing::~PhaseController_Icing() = default;

void PhaseController_Icing::reflect(engine::Reflector& r) {
    PhaseController::reflect(r);
    r.value("vertexCountTaken", vertexCountTaken);
    r.value("defaultColorIndex", defaultColorIndex);
    r.list("cols", cols);
    r.reference("targetChoppedMesh", targetChoppedMesh);
    r.asset("texRef", texRef);
}

void PhaseController_Icing::awake() { prepareTargets(); }

void PhaseController_Icing::prepareTargets() {
    // With a texture set, the baked data is not loaded here. With neither, no targets are set and
    // the match stays at 0.5 until setTargets supplies some.
    if (!texRef && !fdata()) return;
    engine::MeshRenderer* body = meshRef ? meshRef->bodyBig.get() : nullptr;
    if (!body || !body->mesh) {
        engine::Log::error("Icing phase " + name() + " has targets but no cake body to show them on");
        return;
    }

    // The preview: a copy of the cake body with its own mesh, on the layer only the preview camera draws.
    engine::Transform* bodyT = body->transform();
    engine::Transform* parent = bodyT->parent() ? bodyT->parent()->parent() : nullptr;
    engine::GameObject* copy = world()->createObject(body->gameObject()->name(), parent);
    copy->transform()->setPositionAndRotation(bodyT->position(), bodyT->rotation());
    copy->transform()->setLocalScale(bodyT->localScale());
    copy->setLayer(engine::Layers::nameToLayer("SecondaryOnly"));
    copy->setActive(true);
    auto* copyRenderer = copy->addComponent<engine::MeshRenderer>();
    // The copy needs its own mesh because the target colours are written into it below; sharing
    // would recolour the body.
    copyRenderer->mesh = body->mesh->clone();
    copyRenderer->castShadows = false;
    targetPreview = copy;
    engine::Mesh& copyMesh = *copyRenderer->mesh;

    // Zeros stay in place when no baked set is found, so the match still runs, against value 0 in
    // channel A.
    std::vector<Color> targets(copyMesh.vertices.size(), Color(0.0f));
    if (texRef) {
        targets = TargetsFromTexture(copyMesh, *texRef);
    } else {
        const auto found = std::find(morfMeshes.begin(), morfMeshes.end(), targetChoppedMesh);
        const size_t index = static_cast<size_t>(found - morfMeshes.begin());
        // fdata() is not null here: without a texture, the check at the top has already loaded and
        // cached it. The mesh's place in morfMeshes picks its colour set.
        if (found == morfMeshes.end() || index >= fdata()->meshColKeeps.size()) {
            engine::Log::error("Icing phase " + name() + " has no baked colours for its target mesh");
        } else {
            targets = fdata()->meshColKeeps[index].vcols;
        }
    }
    // setTargets gets its copy before the move empties the vector. The resize touches only the
    // preview, which needs one colour per vertex; the match keeps the original length.
    setTargets(targets);
    copyMesh.colors = std::move(targets);
    copyMesh.colors.resize(copyMesh.vertices.size(), Color(0.0f));
    copyMesh.markChanged(engine::MeshColors);

    engine::MeshRenderer* targetRenderer = targetChoppedMesh ? targetChoppedMesh->gameObject()->getComponent<engine::MeshRenderer>() : nullptr;
    if (!targetRenderer || !targetRenderer->sharedMaterial) return;
    // The material is shared with the target mesh, so the colours set below apply to both.
    copyRenderer->setSharedMaterial(targetRenderer->sharedMaterial);
    for (size_t i = 0; i < cols.size(); ++i)
        targetRenderer->sharedMaterial->setColor("_Color" + std::to_string(i + 1), cols[i]);
}

std::vector<Color> PhaseController_Icing::TargetsFromTexture(const engine::Mesh& body, const engine::Texture& design) {
    std::vector<Color> targets(body.vertices.size(), Color(0.0f));
    // Texels as the texture reads them (clamped to its edges, bytes over 255), without its call and
    // four divisions a vertex.
    std::array<float, 256> unit{};
    for (size_t b = 0; b < unit.size(); ++b) unit[b] = static_cast<float>(b) / 255.0f;
    const std::vector<engine::Rgba8>& texels = design.pixels();
    const int width = design.width(), height = design.height();
    for (size_t j = 0; j < targets.size() && j < body.uv.size() && !texels.empty(); ++j) {
        // Texture coordinates of 1 would address texel 512; the map's edge stands in for it.
        const int x = std::clamp(engine::roundToInt(body.uv[j].x * TEXMAP_RES), 0, TEXMAP_RES - 1);
        const int y = std::clamp(engine::roundToInt(body.uv[j].y * TEXMAP_RES), 0, TEXMAP_RES - 1);
        // A smaller design is clamped again: x 300 in a texture 256 wide reads column 255.
        const engine::Rgba8& t = texels[static_cast<size_t>(std::min(y, height - 1)) * static_cast<size_t>(width) +
                                        static_cast<size_t>(std::min(x, width - 1))];
        const float r = unit[t.r], g = unit[t.g], b = unit[t.b];
        // The fourth channel counts only where the other three are dark: opaque black gives (0, 0,
        // 0, 1), opaque red (1, 0, 0, 0).
        targets[j] = Color(r, g, b, unit[t.a] * (1.0f - r) * (1.0f - g) * (1.0f - b));
    }
    return targets;
}

void PhaseController_Icing::OnPhaseStart() {
    const std::shared_ptr<engine::Material> sample =
        PhaseManager::instance && PhaseManager::instance->sampleMat ? PhaseManager::instance->sampleMat
                                                                    : std::make_shared<engine::Material>();
    for (const Color& c : cols) {
        std::shared_ptr<engine::Material> m = sample->clone();
        m->setColor(c);
        m->setFloat(colourAid::PATTERN_PROPERTY, static_cast<float>(mats.size() + 1));
        mats.push_back(std::move(m));
    }
    // The materials exist by now, so listeners of the start events can use them.
    PhaseController::OnPhaseStart();
}

void PhaseController_Icing::setTargets(std::optional<std::vector<Color>> targets) {
    vcolorTargets_ = std::move(targets);
    matchAt_.clear();
    matchValue_.clear();
    if (!vcolorTargets_) return;
    matchAt_.reserve(vcolorTargets_->size());
    matchValue_.reserve(vcolorTargets_->size());
    for (size_t i = 0; i < vcolorTargets_->size(); ++i) {
        const Color& t = (*vcolorTargets_)[i];
        // The dominant channel; ties fall to the later one, so an all-zero target counts as A.
        const int c = t.r > t.g && t.r > t.b && t.r > t.a ? 0 : t.g > t.b && t.g > t.a ? 1 : t.b > t.a ? 2 : 3;
        // Vertex 10 with a mostly green target stores 41, the place of its green float.
        matchAt_.push_back(static_cast<std::uint32_t>(4 * i + static_cast<size_t>(c)));
        matchValue_.push_back(t[c]);
    }
}

float PhaseController_Icing::CalculateIcingMatch() const {
    if (!vcolorTargets_) return 0.5f;
    if (!targetChoppedMesh || targetChoppedMesh->vcolors.empty()) return 0.0f;
    const std::vector<Color>& painted = targetChoppedMesh->vcolors;
    // Colours are read below as one flat float array, which works only if Color is exactly four
    // floats without padding.
    static_assert(sizeof(Color) == 4 * sizeof(float));
    const float* channels = &painted[0][0];
    const size_t n = std::min(painted.size(), matchAt_.size());
    int matching = 0;
    // The limit is strict: target 1 with painted 0.5 is a miss.
    for (size_t i = 0; i < n; ++i) matching += std::abs(channels[matchAt_[i]] - matchValue_[i]) < 0.5f;
    // Divides by all painted vertices, so those without a target count as misses: 100 painted, 80
    // targets and 60 hits give 0.6.
    return static_cast<float>(matching) / static_cast<float>(painted.size());
}
