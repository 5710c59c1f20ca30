/*
 * Computes the 20-vertex cross-section rings of a strand. A surface hit gives a ring its centre,
 * its normal and a sideways vector; each vertex is then a direction on the unit circle pushed out
 * to a lopsided ellipse spanned by those two axes. Scaled copies avoid most of that work: the
 * origin's offsets are measured once and then only multiplied. Vertex placement reads the cached
 * length and unit vector of the sideways offset, so SetUpOffset has to run before it.
 */
#include "game/cake/IcingFibers.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/cake/IcingBuilder.h"

using engine::Vec2;
using engine::Vec3;

IcingFibers::IcingFibers(const engine::RaycastHit& hit, const engine::Transform& root, float width, Vertices vertices)
    : IcingFibers(hit.point, hit.normal, root, width, vertices) {}

IcingFibers::IcingFibers(const Vec3& hitPoint, const Vec3& hitNormalWorld, const engine::Transform& root,
                         float width, Vertices vertices)
    : halfPeelWidth(width) {
    hitNormal = root.inverseTransformDirection(hitNormalWorld);
    hitNormalNormalized = engine::safeNormalize(hitNormal);
    basePoint = root.inverseTransformPoint(hitPoint + hitNormalWorld * IcingBuilder::EXTRUDE_CONST);
    // Sideways from the frame's up axis; where the normal is that axis, from the forward axis instead.
    Vec3 side = engine::safeNormalize(glm::cross(Vec3(0.0f, 1.0f, 0.0f), hitNormal));
    if (side == Vec3(0.0f)) side = engine::safeNormalize(glm::cross(Vec3(0.0f, 0.0f, 1.0f), hitNormal));
    SetUpOffset(side * halfPeelWidth);
    // With Later, the centre and axes are ready, but directions, vertices, normals and uvs stay
    // zero until the caller places them.
    if (vertices == Vertices::Place) UpdateAllVerticesWithExtendedElements();
}

// Measures the origin anew on each call; to make several copies of one ring, take capBasis once
// and use copyScaled.
IcingFibers::IcingFibers(const IcingFibers& origin, float scaleFactor, const Vec3& coreShift) {
    copyScaled(origin, origin.capBasis(), scaleFactor, coreShift);
}

IcingFibers::CapBasis IcingFibers::capBasis() const {
    // A copy refreshes the cached unit vectors from the origin's vectors, so the basis does too.
    const Vec3 n = engine::safeNormalize(hitNormal);
    const Vec3 side = engine::safeNormalize(upOffset);
    const float width = glm::length(upOffset);
    CapBasis b;
    for (int i = 0; i < ARC_N; ++i) {
        const float x = offset2D[i].x, y = offset2D[i].y;
        // The length of offset2D cancels out against m, so only its direction counts. It must not
        // be zero, so the origin's vertices have to be placed first.
        const float m = glm::length(Vec2(x / ellipseDimensions.x, y / (y > 0.0f ? ellipseDimensions.y : ellipseDimensions.z)));
        b.offset[i] = (y * n - x * side) * (width / m);
        b.length[i] = glm::length(b.offset[i]);
        // Tested at scale 1, so a copy shrunk to almost nothing still gets unit normals.
        b.unit[i] = b.length[i] >= 1e-5f ? b.offset[i] / b.length[i] : Vec3(0.0f);
    }
    return b;
}

// The basis must come from this origin and still be current. Positions follow from the origin's
// directions and ellipse, not from its vertices array, so a vertex that was moved there directly
// is not carried over.
void IcingFibers::copyScaled(const IcingFibers& origin, const CapBasis& basis, float scaleFactor, const Vec3& coreShift) {
    lastRecordedLength = 0.0f;
    edgeScaleFactor = scaleFactor;
    halfPeelWidth = origin.halfPeelWidth;
    hitNormal = origin.hitNormal;
    ellipseDimensions = origin.ellipseDimensions;
    basePoint = origin.basePoint + coreShift;
    uv_U = origin.uv_U;
    uv_D = origin.uv_D;
    hitNormalNormalized = engine::safeNormalize(hitNormal);
    SetUpOffset(origin.upOffset);
    vTimeBudgetSpent.fill(0.0f);
    uvs = origin.uvs;
    // The ellipse point in the scaled direction is the unscaled point times the scale, and the vertex
    // normal is its unit vector: UpdateFiberAtIndex on the scaled direction, without its divisions.
    vertexReach = 0.0f;
    for (int i = 0; i < ARC_N; ++i) {
        offset2D[i] = origin.offset2D[i] * scaleFactor;
        const float length = basis.length[i] * scaleFactor;
        posOffset[i] = basis.offset[i] * scaleFactor;
        vertices[i] = basePoint + posOffset[i];
        normals[i] = basis.unit[i];
        updatedNormalHeight[i] = length * offset2D[i].y;
        vertexReach = std::max(vertexReach, length);
    }
}

const IcingFibers::PerVertex<IcingFibers::ArcPoint>& IcingFibers::arc() {
    static const PerVertex<ArcPoint> points = [] {
        PerVertex<ArcPoint> p;
        for (int i = 0; i < ARC_N; ++i) {
            float theta, t;
            if (i == 0) {
                theta = 4.31969f;  // 11/8 pi, under the surface past the arc's start
                t = 0.25f;
            } else if (i == ARC_N - 1) {
                theta = -1.1780972f;  // -3/8 pi, past the arc's end
                t = 0.75f;
            } else {
                // Vertices 1 to 18 span 225 to -45 degrees in 17 equal steps: vertex 1 has t = 0,
                // vertex 18 has t = 1.
                t = static_cast<float>(i - 1) / 17.0f;
                theta = startAngle + (endAngle - startAngle) * t;
            }
            p[i].direction = Vec2(std::cos(theta), std::sin(theta));
            p[i].along = t;
        }
        return p;
    }();
    return points;
}

// Resets directions and uvs to the standard arc, discarding per-vertex changes to them.
void IcingFibers::UpdateAllVerticesWithExtendedElements() {
    const PerVertex<ArcPoint>& points = arc();
    for (int i = 0; i < ARC_N; ++i) {
        uvs[i] = uv_U + (uv_D - uv_U) * points[i].along;
        offset2D[i] = points[i].direction;
        UpdateFiberAtIndex(i);
    }
    // UpdateFiberAtIndex can only raise the reach; measuring again lets it fall when the ring got
    // smaller.
    measureReach();
}

void IcingFibers::measureReach() {
    // The largest square first: the root of the largest is the largest root.
    float reach2 = 0.0f;
    for (int i = 0; i < ARC_N; ++i) {
        const Vec3 d = vertices[i] - basePoint;
        reach2 = std::max(reach2, glm::dot(d, d));
    }
    vertexReach = std::sqrt(reach2);
}

void IcingFibers::UpdateFiberAtIndex(int i) {
    const float x = offset2D[i].x;
    const float y = offset2D[i].y;
    const Vec2 e(x / ellipseDimensions.x, y / (y > 0.0f ? ellipseDimensions.y : ellipseDimensions.z));
    const float m = glm::length(e);
    // Dividing by m puts the point on the ellipse. With dimensions (1, 1.3, 0.6) and width 0.1,
    // direction (0, 1) has m = 1/1.3 and lands 0.13 above the centre, (0, -1) lands 0.06 below.
    const Vec3 offset = (y * hitNormalNormalized - x * upOffsetNormalized) * (1.0f / m * edgeScaleFactor * upOffsetMagnitude);
    const float length = glm::length(offset);
    posOffset[i] = offset;
    vertices[i] = basePoint + offset;
    normals[i] = length >= 1e-5f ? offset / length : Vec3(0.0f);
    updatedNormalHeight[i] = length * y;
    vertexReach = std::max(vertexReach, length);
}

// Sets the vector together with its cached length and unit vector, which would go stale if
// upOffset were assigned alone. The vertices do not move until they are placed again.
void IcingFibers::SetUpOffset(const Vec3& offset) {
    upOffset = offset;
    upOffsetMagnitude = glm::length(offset);
    upOffsetNormalized = engine::safeNormalize(offset);
}

void IcingFibers::UpdateUV(const Vec2& uvup, const Vec2& uvdown) {
    uv_U = uvup;
    uv_D = uvdown;
    // Spreads the band evenly by index, so vertex 0 gets uvup and vertex 19 uvdown; positions are
    // untouched.
    for (int i = 0; i < ARC_N; ++i) uvs[i] = uv_U + (uv_D - uv_U) * (static_cast<float>(i) / 19.0f);
}
