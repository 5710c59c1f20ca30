#include "game/cake/MorfStep.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

using engine::Vec3;

namespace {

// Positions and normals of the step's own shape, taken from its mesh or a morph target.
void targetShape(const MorfStep& step, const engine::Mesh& own, std::vector<Vec3>& p, std::vector<Vec3>& n) {
    if (step.meshFilter) {
        p = step.meshFilter->vertices;
        n = step.meshFilter->normals;
        return;
    }
    p = own.vertices;
    n = own.normals;
    if (step.morphTargetIndex < 0 || step.morphTargetIndex >= static_cast<int>(own.morphTargets.size())) return;
    const engine::MorphTarget& t = own.morphTargets[step.morphTargetIndex];
    for (size_t i = 0; i < p.size() && i < t.deltaVertices.size(); ++i) p[i] += t.deltaVertices[i];
    for (size_t i = 0; i < n.size() && i < t.deltaNormals.size(); ++i) n[i] = engine::safeNormalize(n[i] + t.deltaNormals[i]);
}

}  // namespace

void MorfStep::Init(const std::shared_ptr<engine::Mesh>& optionalSecondary) {
    if (!optionalSecondary) return;
    if (log)
        engine::Log::info("Step mesh vertices " + std::to_string(meshFilter ? meshFilter->vertexCount() : -1) +
                          ", secondary " + std::to_string(secondaryFilter ? secondaryFilter->vertexCount() : -1) +
                          ", own " + std::to_string(optionalSecondary->vertexCount()));
    if (!secondaryFilter) secondaryFilter = optionalSecondary;

    std::vector<Vec3> p, n;
    targetShape(*this, *optionalSecondary, p, n);
    const std::vector<Vec3>& q = secondaryFilter->vertices;
    const std::vector<Vec3>& m = secondaryFilter->normals;

    // Every shape of a chain must match the deformable mesh vertex for vertex; a shorter one is a
    // content error, and its missing vertices stay on the deformable mesh's own shape.
    const size_t count = optionalSecondary->vertices.size();
    if (p.size() < count || q.size() < count)
        engine::Log::error("Morph step shape has fewer vertices than its mesh (" + std::to_string(p.size()) + ", " +
                           std::to_string(q.size()) + " < " + std::to_string(count) + ")");
    const std::vector<Vec3>& ownP = optionalSecondary->vertices;
    const std::vector<Vec3>& ownN = optionalSecondary->normals;
    auto at = [](const std::vector<Vec3>& a, const std::vector<Vec3>& fallback, size_t i) {
        if (i < a.size()) return a[i];
        return i < fallback.size() ? fallback[i] : Vec3(0.0f);
    };

    const float w = secondaryWeight;
    varray.resize(count);
    narray.resize(count);
    for (size_t i = 0; i < count; ++i) {
        varray[i] = at(p, ownP, i) * (1.0f - w) + at(q, ownP, i) * w;
        narray[i] = at(n, ownN, i) * (1.0f - w) + at(m, ownN, i) * w;
    }
}

void MorfStep::reflect(engine::Reflector& r) {
    r.value("log", log);
    r.asset("meshFilter", meshFilter);
    r.value("morphTargetIndex", morphTargetIndex);
    r.value("secondaryWeight", secondaryWeight);
    r.asset("secondaryFilter", secondaryFilter);
    r.value("completionTime", completionTime);
    r.value("previousCompletionRequirement", previousCompletionRequirement);
    r.value("minMaxAngle", minMaxAngle);
}
