#include "tools/cakebake/CakeMeshes.h"

#include <array>
#include <cmath>
#include <numbers>

#include "game/cake/CakeMeshBuilder.h"
#include "game/decoration/DropRig.h"

using engine::Vec3;

namespace cakebake {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

void translate(engine::Mesh& m, float dy) {
    for (Vec3& v : m.vertices) v.y += dy;
    m.recalculateBounds();
}

// The cream surface of a tier standing on y = 0 and its shell offsets, per vertex: the sides (stretched
// up so that their top row meets the lifted top) and the rim move out, the top moves up.
std::shared_ptr<engine::Mesh> creamOf(const Tier& tier) {
    const float radius = tier.radius - CREAM_INSET;
    const float height = tier.height - CREAM_INSET;
    const float lift = CREAM_INSET + CREAM_THICKNESS;
    auto m = CakeMeshBuilder::cylinder(radius, height, CREAM_SPACING);
    m->name = "cream";
    m->colors.clear();  // painted at run time; the deformable mesh starts them at zero
    engine::MorphTarget sides{"sides", {}, {}};
    engine::MorphTarget shell{"shell", {}, {}};
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        const Vec3& v = m->vertices[i];
        const Vec3 radial = engine::safeNormalize(Vec3(v.x, 0.0f, v.z));
        const bool onTop = m->normals[i].y > 0.5f;
        const bool rim = onTop && glm::length(Vec3(v.x, 0.0f, v.z)) > radius - 0.5f * CREAM_SPACING;
        // The top grows evenly out to the shell's radius: stretching only the rim ring out would leave
        // one wide band at the edge, shaded from up to over the edge, that reads as a mushroom cap.
        const float across = glm::length(Vec3(v.x, 0.0f, v.z)) / radius;
        Vec3 d;
        if (!onTop) d = radial * lift + Vec3(0.0f, lift * v.y / height, 0.0f);
        else d = radial * (lift * across) + Vec3(0.0f, lift, 0.0f);
        sides.deltaVertices.push_back(!onTop || rim ? d : Vec3(0.0f));
        shell.deltaVertices.push_back(d);
        // The smoothed rim is bevelled: its normal turns out over the edge, so that a drip takes the rim
        // down with the side below it instead of tearing the two apart.
        const Vec3 bevel = rim ? radial - Vec3(0.0f, 1.05f, 0.0f) : Vec3(0.0f);
        sides.deltaNormals.push_back(bevel);
        shell.deltaNormals.push_back(bevel);
    }
    m->morphTargets = {sides, shell};
    return m;
}

}  // namespace

TierMeshes buildTierMeshes(const Tier& tier) {
    TierMeshes t;
    t.sponge = CakeMeshBuilder::cylinder(tier.radius, tier.height, BODY_SPACING, true);
    t.sponge->name = "sponge";
    t.sponge->colors.clear();
    t.icingSurface = t.sponge->clone();
    t.icingSurface->name = "icing surface";
    translate(*t.icingSurface, tier.base);
    t.cream = creamOf(tier);
    translate(*t.cream, tier.base);
    t.shell = applyMorphTarget(*t.cream, 1);
    t.shell->name = "shell";
    return t;
}

std::shared_ptr<engine::Mesh> applyMorphTarget(const engine::Mesh& mesh, int index) {
    auto out = mesh.clone();
    out->morphTargets.clear();
    if (index < 0 || index >= static_cast<int>(mesh.morphTargets.size())) return out;
    const engine::MorphTarget& t = mesh.morphTargets[static_cast<size_t>(index)];
    for (size_t i = 0; i < out->vertices.size() && i < t.deltaVertices.size(); ++i) out->vertices[i] += t.deltaVertices[i];
    out->recalculateBounds();
    return out;
}

std::vector<int> designChannels(const engine::Mesh& cream, const Design& design, int colourCount, float layerRadius) {
    std::vector<int> channels(cream.vertices.size(), 0);
    for (size_t i = 0; i < channels.size() && i < cream.uv.size(); ++i)
        channels[i] = colourAt(design, colourCount, surfaceAtUv(cream.uv[i], layerRadius));
    return channels;
}

std::shared_ptr<engine::Mesh> bakedCream(const engine::Mesh& cream, const std::vector<int>& channels, int channel) {
    if (cream.morphTargets.size() < 2) return nullptr;
    const std::vector<Vec3>& lift = cream.morphTargets[1].deltaVertices;
    auto m = std::make_shared<engine::Mesh>();
    m->name = std::string("baked cream ") + "RGBA"[channel & 3];
    std::vector<std::int64_t> remap(cream.vertices.size(), -1);
    auto keep = [&](std::uint32_t i) {
        if (remap[i] < 0) {
            // Rows of cream, about a nozzle apart: up the sides, outwards on the top.
            const engine::Vec2 uv = i < cream.uv.size() ? cream.uv[i] : engine::Vec2(0.0f);
            const SurfacePoint p = surfaceAtUv(uv);
            const float rows = p.top ? p.radius * 9.0f : p.height * 4.0f;
            const float ridge = 0.5f + 0.5f * std::cos(kTwoPi * rows);
            remap[i] = static_cast<std::int64_t>(m->vertices.size());
            m->vertices.push_back(cream.vertices[i] + lift[i] * (0.55f + 0.5f * ridge));
            m->uv.push_back(uv);
        }
        return static_cast<std::uint32_t>(remap[i]);
    };
    for (size_t t = 0; t + 2 < cream.indices.size(); t += 3) {
        const std::array<std::uint32_t, 3> tri{cream.indices[t], cream.indices[t + 1], cream.indices[t + 2]};
        // The triangle goes with the colour most of its corners take (the first corner's on a three-way tie).
        const int a = channels[tri[0]], b = channels[tri[1]], c = channels[tri[2]];
        const int majority = (b == c && a != b) ? b : a;
        if (majority != channel) continue;
        for (std::uint32_t i : tri) m->indices.push_back(keep(i));
    }
    if (m->indices.empty()) return nullptr;
    m->recalculateNormals();
    m->recalculateBounds();
    return m;
}

std::shared_ptr<engine::Mesh> markerDisc() { return DropRig::disc(0.5f, 32); }

}  // namespace cakebake
