/*
 * Computes the shape that one morph step leads to. Init takes the step's own shape from a separate
 * mesh, from a morph target or from the deformable mesh itself, and blends it toward a secondary
 * mesh by secondaryWeight. MorfMesh calls it at its first phase start and moves varray and narray
 * into its grids right away, so the two arrays only carry the result across.
 */
#include "game/cake/MorfStep.h"

#include <span>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

using engine::Vec3;

// Without a deformable mesh the arrays stay as they were.
void MorfStep::Init(const std::shared_ptr<engine::Mesh>& optionalSecondary) {
    if (!optionalSecondary) return;
    if (log)
        engine::Log::info("Step mesh vertices " + std::to_string(meshFilter ? meshFilter->vertexCount() : -1) +
                          ", secondary " + std::to_string(secondaryFilter ? secondaryFilter->vertexCount() : -1) +
                          ", own " + std::to_string(optionalSecondary->vertexCount()));
    // The weight then pulls back toward the unmorphed shape: 0.25 takes away a quarter of a morph
    // target's movement.
    if (!secondaryFilter) secondaryFilter = optionalSecondary;

    // The step's own shape: its mesh, or the deformable mesh moved by one of its morph targets.
    const engine::Mesh& own = *optionalSecondary;
    const std::vector<Vec3>& p = meshFilter ? meshFilter->vertices : own.vertices;
    const std::vector<Vec3>& n = meshFilter ? meshFilter->normals : own.normals;
    // Empty spans stand for no movement, so the loop below needs no case of its own for a separate
    // mesh or an index out of range.
    std::span<const Vec3> dp, dn;
    if (!meshFilter && morphTargetIndex >= 0 && morphTargetIndex < static_cast<int>(own.morphTargets.size())) {
        dp = own.morphTargets[static_cast<size_t>(morphTargetIndex)].deltaVertices;
        dn = own.morphTargets[static_cast<size_t>(morphTargetIndex)].deltaNormals;
    }
    const std::vector<Vec3>& q = secondaryFilter->vertices;
    const std::vector<Vec3>& m = secondaryFilter->normals;

    // Every shape of a chain must match the deformable mesh vertex for vertex; a shorter one is a
    // content error, and its missing vertices stay on the deformable mesh's own shape.
    const size_t count = own.vertices.size();
    if (p.size() < count || q.size() < count)
        engine::Log::error("Morph step shape has fewer vertices than its mesh (" + std::to_string(p.size()) + ", " +
                           std::to_string(q.size()) + " < " + std::to_string(count) + ")");
    const std::vector<Vec3>& ownP = own.vertices;
    const std::vector<Vec3>& ownN = own.normals;
    // Looks up one vertex, then the deformable mesh's own value, then zero, so that short arrays
    // are never read past their end.
    auto at = [](const std::vector<Vec3>& a, const std::vector<Vec3>& fallback, size_t i) {
        if (i < a.size()) return a[i];
        return i < fallback.size() ? fallback[i] : Vec3(0.0f);
    };

    const float w = secondaryWeight;
    varray.clear();
    narray.clear();
    varray.reserve(count);
    narray.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Vec3 pi = at(p, ownP, i), ni = at(n, ownN, i);
        if (i < dp.size() && i < p.size()) pi += dp[i];
        // A delta is added only to a normal the mesh really has, and the sum is normalised because
        // adding changes its length.
        if (i < dn.size() && i < n.size()) ni = engine::safeNormalize(ni + dn[i]);
        // Weight 0 keeps the step's own shape and 1 gives the secondary one; 2 and 4 with weight
        // 0.25 give 2.5.
        varray.push_back(pi * (1.0f - w) + at(q, ownP, i) * w);
        narray.push_back(ni * (1.0f - w) + at(m, ownN, i) * w);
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
