// The per-frame tool operations of a deformable mesh. Each one rejects whole vertex groups against the
// group reach first and compares squared distances only.
#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/cake/IcePicker.h"
#include "game/cake/IcingMatch.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/OperationController.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

float channelSum(const Color& c) { return c.r + c.g + c.b + c.a; }

// Channel `c` rises to `weight`; the others are multiplied by `keep`.
void paintChannel(Color& color, int c, float weight, float keep) {
    // With channel 0, weight 0.6 and keep 0.5, the colour (0.2, 0.8, 0, 0) becomes (0.6, 0.4, 0,
    // 0). A weaker touch never lowers the chosen channel.
    for (int k = 0; k < 4; ++k) color[k] = (k == c) ? std::max(color[k], weight) : color[k] * keep;
}

// Holds only for a direction of unit length, since the cross product scales with it. Direction (0,
// 0, 1) and offset (3, 4, 7) give 9 + 16 = 25, a distance of 5.
float sqrDistanceFromLine(const Vec3& direction, const Vec3& offset) {
    const Vec3 side = glm::cross(direction, offset);
    return glm::dot(side, side);
}

}  // namespace

// Paints around a point in up to two rings: the wide secondary one into vcolors2 and the narrower
// primary one into vcolors. The wide limit is tested first because it is four times r1Max, so a
// vertex outside it is outside both.
void MorfMesh::VertexPaintOperation_Sphere(const Vec3& rchPoint, const Vec3& travelVec, const Vec3& travelOrigin) {
    if (!opcon) return;
    const float dt = engine::Time::deltaTime();
    const int c = IcePicker::currentChannelIndex;
    const bool secondary = vcolors2.size() == vertices.size();
    // Asked before any painting, because the marks made in the loop are noted only at the end by
    // finishPaint().
    const bool inMesh = meshHoldsColors();
    IcingMatch* scored = match.get();
    bool painted = false;
    for (const VertexGroup& g : vertexGroupList) {
        const Vec3 toGroup = g.groupPostion - rchPoint;
        if (!(glm::dot(toGroup, toGroup) < groupCheckDistance)) continue;
        for (const int i : g.vertexIndices) {
            const Vec3 d = vertices[i] - rchPoint;
            const float b = glm::dot(d, d);
            if (!(b < r2Max)) continue;
            if (secondary) {
                // The falloff is linear in squared distance. With limits 1.75 and 4, a b of 2.5
                // gives 1.5 / 2.25, about 0.67, and the other channels keep about 0.56. No frame
                // time enters, so at full weight they vanish at once.
                const float t2 = b <= r2Min ? 1.0f : (r2Max - b) / (r2Max - r2Min);
                paintChannel(vcolors2[i], c, t2, 1.0f - t2 * t2);
            }
            if (!(b < r1Max)) continue;
            // Equal limits can't cause a division by zero: a b below r1Max is then also within
            // r1Min and takes the first branch.
            const float t1 = b <= r1Min ? 1.0f : (r1Max - b) / (r1Max - r1Min);
            // Read before the paint goes on, so that notePrimaryPaint() can tell a fresh vertex
            // from one already covered.
            const float before = channelSum(vcolors[i]);
            // Here the other channels fade with time: at full weight and a frame of 0.02 s they
            // keep 0.93 of their value.
            paintChannel(vcolors[i], c, t1, 1.0f - 3.5f * dt * t1 * t1);
            if (scored) scored->vertexPainted(static_cast<size_t>(i), vcolors[i]);
            if (inMesh) {
                mesh->colors[i] = vcolors[i];
                mesh->markChanged(engine::MeshColors, i, 1);
            }
            painted = true;
            if (isPrimaryMesh) notePrimaryPaint(i, before, travelVec, travelOrigin);
        }
    }
    finishPaint(inMesh, painted);
}

void MorfMesh::finishPaint(bool inMesh, bool painted) {
    // If the mesh was out of step at the start, the loop wrote nothing into it, so the working
    // colours are compared and copied now. Otherwise only the new version needs noting, and with
    // nothing painted the old note still holds.
    if (!inMesh)
        writeColors();
    else if (painted)
        noteColorsHeld();
}

void MorfMesh::notePrimaryPaint(int i, float before, const Vec3& travelVec, const Vec3& travelOrigin) {
    // A vertex adds to progress only on the stroke that lifts its channel sum over 0.001, so going
    // over covered cream adds nothing.
    if (before <= 0.001f && channelSum(vcolors[i]) > 0.001f) opcon->progress += 1.0f;
    const float e = sqrDistanceFromLine(travelVec, vertices[i] - travelOrigin);
    // The extremes live in the controller and are only ever widened here, so they span all
    // vertices painted since they were last set.
    if (e > opcon->farthestSqrDist) {
        opcon->uvUp = uvs[i];
        opcon->farthestSqrDist = e;
    }
    if (e < opcon->closestSqrDist) {
        opcon->uvDown = uvs[i];
        opcon->closestSqrDist = e;
    }
}

// Paints a cylinder around the ray, cut off at maxHalfHeight on either side of the ray's origin.
// Unlike the sphere operation it leaves the other channels and the secondary paint as they are.
void MorfMesh::VertexPaintOperation_Tunnel(const engine::Ray& ray, float maxHalfHeight, const Vec3& travelVec,
                                           const Vec3& travelOrigin) {
    if (!opcon) return;
    const int c = IcePicker::currentChannelIndex;
    // The ray is brought into the local frame once, so no vertex has to be transformed. The
    // direction is normalised afterwards because the line distance needs unit length.
    const Vec3 O = transform()->inverseTransformPoint(ray.origin);
    const Vec3 D = engine::safeNormalize(transform()->inverseTransformDirection(ray.direction));
    const bool inMesh = meshHoldsColors();
    IcingMatch* scored = match.get();
    bool painted = false;
    for (const VertexGroup& g : vertexGroupList) {
        if (!(sqrDistanceFromLine(D, g.groupPostion - O) < groupCheckDistance)) continue;
        for (const int i : g.vertexIndices) {
            const Vec3 d = vertices[i] - O;
            if (!(std::abs(glm::dot(D, d)) < maxHalfHeight)) continue;
            const float q = sqrDistanceFromLine(D, d);
            if (!(q < r1Max)) continue;
            const float t = q <= r1Min ? 1.0f : (r1Max - q) / (r1Max - r1Min);
            const float before = channelSum(vcolors[i]);
            vcolors[i][c] = std::max(vcolors[i][c], t);
            if (scored) scored->vertexPainted(static_cast<size_t>(i), vcolors[i]);
            if (inMesh) {
                mesh->colors[i] = vcolors[i];
                mesh->markChanged(engine::MeshColors, i, 1);
            }
            painted = true;
            if (isPrimaryMesh) notePrimaryPaint(i, before, travelVec, travelOrigin);
        }
    }
    finishPaint(inMesh, painted);
}

// Blends through the chain in order, each step pulling the result of the earlier ones toward its
// own shape. With completions 1 and 0.5 the vertex lies halfway between the shapes of steps 0 and
// 1; m is 1.5, h is 0.25 and the score about 0.984.
void MorfMesh::placeOnChain(size_t i, bool inMesh) {
    const size_t steps = morfStepArray.size();
    Vec3 p = stateVerticesGrid[0][i];
    Vec3 q = stateNormalsGrid[0][i];
    float m = 0.0f;
    for (size_t s = 0; s < steps; ++s) {
        const float w = vxMovementCompletion[s][i];
        p = p * (1.0f - w) + stateVerticesGrid[s + 1][i] * w;
        q = q * (1.0f - w) + stateNormalsGrid[s + 1][i] * w;
        m += w;
    }
    vertices[i] = p;
    normals[i] = q;
    if (inMesh) {
        mesh->vertices[i] = p;
        mesh->normals[i] = q;
        mesh->markChanged(engine::MeshPositions | engine::MeshNormals, i, 1);
    }
    // The ease-out completion measure: a half-finished vertex counts 0.875.
    const float h = steps ? 1.0f - m / static_cast<float>(steps) : 0.0f;
    const float score = 1.0f - h * h * h;
    // Swapping the vertex's old share for the new one keeps the total current without a pass over
    // the whole mesh.
    scoreSum_ += static_cast<double>(score) - static_cast<double>(vertexScore_[i]);
    vertexScore_[i] = score;
}

// Runs once per frame until no completion is short of 1. All steps advance together, without the
// angle and order conditions of the shift operation. Over 0.5 s at 0.02 s a frame the share is
// 0.04, so a completion of 0.5 takes 13 frames. A duration of zero or less finishes in the first
// pass, with no wait.
engine::Routine MorfMesh::settle(float seconds) {
    const bool inMesh = mesh && mesh->vertices.size() == vertices.size() && mesh->normals.size() == normals.size();
    for (bool left = true; left;) {
        const float share = seconds > 0.0f ? engine::Time::deltaTime() / seconds : 1.0f;
        left = false;
        for (size_t i = 0; i < vertices.size(); ++i) {
            bool advanced = false;
            for (std::vector<float>& done : vxMovementCompletion)
                if (i < done.size() && done[i] < 1.0f) {
                    // Clamping to exactly 1 is what lets the tests against 1 end the loop.
                    done[i] = std::min(done[i] + share, 1.0f);
                    advanced = true;
                    left = left || done[i] < 1.0f;
                }
            if (advanced) placeOnChain(i, inMesh);
        }
        ++completionVersion;
        if (!inMesh) writeShape();  // else each vertex placed marked itself
        if (left) co_await engine::nextFrame();
    }
}

void MorfMesh::SettleSmoothing(float seconds) {
    // Before a phase start the grid is empty and so fails the size test, which keeps
    // placeOnChain() from indexing arrays that were not built.
    if (stateVerticesGrid.size() != morfStepArray.size() + 1 || vertexScore_.size() != vertices.size()) return;
    startRoutine(settle(seconds));
}

Vec2 MorfMesh::VertexShiftOperation_Mixed(const Vec3& hitNormal, const engine::Ray& ray, float maxHalfHeight) {
    if (!opcon || !settings) return Vec2(0.0f);
    const float dt = engine::Time::deltaTime();
    const size_t steps = morfStepArray.size();
    const float alpha = engine::angle(hitNormal, Vec3(0.0f, 1.0f, 0.0f));
    // The angle is the same for the whole call, so each step is judged once here, with both ends
    // of its range included.
    for (size_t s = 0; s < steps; ++s)
        stepAllowed_[s] = alpha >= morfStepArray[s].minMaxAngle.x && alpha <= morfStepArray[s].minMaxAngle.y;

    const Vec3 O = transform()->inverseTransformPoint(ray.origin);
    const Vec3 D = engine::safeNormalize(transform()->inverseTransformDirection(ray.direction));
    // Multiplies squared distances, so an R of 4 doubles the radius of reach.
    const float R = settings->defaultRadMult * localRadMult;
    const float groupReach = R * groupCheckDistance;
    const float vertexReach = R * r1Max;

    // Only vertices that advance change the mesh, so only they are written into it.
    const bool meshMatches = mesh && mesh->vertices.size() == vertices.size() && mesh->normals.size() == normals.size();
    // Without a reach for each group the height test is skipped; groups are then rejected by line
    // distance alone.
    const bool groupsMeasured = groupReach_.size() == vertexGroupList.size();
    bool moved = false;
    for (size_t k = 0; k < vertexGroupList.size(); ++k) {
        const VertexGroup& g = vertexGroupList[k];
        const Vec3 toGroup = g.groupPostion - O;
        // Along the ray first: a group beyond the tunnel's height by more than its reach has no vertex in it.
        if (groupsMeasured && !(std::abs(glm::dot(D, toGroup)) < maxHalfHeight + groupReach_[k] * 1.001f + 1e-5f)) continue;
        if (!(sqrDistanceFromLine(D, toGroup) < groupReach)) continue;
        for (const int i : g.vertexIndices) {
            const Vec3 d = vertices[i] - O;
            if (!(std::abs(glm::dot(D, d)) < maxHalfHeight) || !(sqrDistanceFromLine(D, d) < vertexReach)) continue;
            bool advanced = false;
            for (size_t s = 0; s < steps; ++s) {
                const MorfStep& step = morfStepArray[s];
                float& done = vxMovementCompletion[s][i];
                // A step waits until the one before it has come far enough on this vertex. Steps
                // run in order, so progress made just above in the same frame already counts; a
                // requirement of 0.5 lets two steps overlap.
                const bool ready = s == 0 || vxMovementCompletion[s - 1][i] >= step.previousCompletionRequirement;
                if (ready && stepAllowed_[s] && done < 1.0f) {
                    // Progress is time spent within reach: with a completionTime of 2 s, a 0.02 s
                    // frame adds 0.01.
                    done = std::min(done + dt / step.completionTime, 1.0f);
                    advanced = true;
                }
            }
            if (!advanced) continue;
            placeOnChain(static_cast<size_t>(i), meshMatches);
            moved = true;
        }
    }
    if (moved) ++completionVersion;
    // When the sizes agree, placeOnChain() has already written and marked the vertices that moved.
    if (!meshMatches) writeShape();

    // Over every vertex of the mesh, touched or not; a mesh without steps has nothing left to smooth.
    const size_t count = vertices.size();
    const float sum = steps == 0 ? static_cast<float>(count) : static_cast<float>(scoreSum_);
    // Other meshes are still morphed above; only the measure is left to the primary one.
    if (!isPrimaryMesh) return Vec2(0.0f);
    return Vec2(sum, static_cast<float>(count));
}
