/*
 * Computes one cross-section of an icing strand: a row of points around a base point lifted off
 * the hit surface, all in the root's local space. Angles first become unit-circle offsets;
 * UpdateFiberAtIndex then turns each offset into a position and normal, using the surface normal,
 * the sideways vector and the ellipse sizes. Those inputs must be set before a point is updated,
 * which is why the constructors fill them first.
 */
#include "game/decoration/IcingFibers.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/decoration/IcingBuilder.h"

using engine::Vec2;
using engine::Vec3;

IcingFibers::IcingFibers(const engine::RaycastHit& hit, const engine::Transform& root, float width)
    : IcingFibers(hit.point, hit.normal, root, width) {}

IcingFibers::IcingFibers(const Vec3& hitPoint, const Vec3& hitNormalWorld, const engine::Transform& root,
                         float width)
    : halfPeelWidth(width) {
    hitNormal = root.inverseTransformDirection(hitNormalWorld);
    hitNormalNormalized = engine::safeNormalize(hitNormal);
    // The lift is added in world space, before the conversion, so the root's scale does not alter
    // its world height.
    basePoint = root.inverseTransformPoint(hitPoint + hitNormalWorld * IcingBuilder::EXTRUDE_CONST);
    // Sideways from the frame's up axis; where the normal is that axis, from the forward axis instead.
    Vec3 side = engine::safeNormalize(glm::cross(Vec3(0.0f, 1.0f, 0.0f), hitNormal));
    if (side == Vec3(0.0f)) side = engine::safeNormalize(glm::cross(Vec3(0.0f, 0.0f, 1.0f), hitNormal));
    SetUpOffset(side * halfPeelWidth);
    UpdateAllVerticesWithExtendedElements();
}

IcingFibers::IcingFibers(const IcingFibers& origin, float scaleFactor, const Vec3& coreShift)
    : basePoint(origin.basePoint + coreShift),
      hitNormal(origin.hitNormal),
      halfPeelWidth(origin.halfPeelWidth),
      ellipseDimensions(origin.ellipseDimensions),
      edgeScaleFactor(scaleFactor) {
    hitNormalNormalized = engine::safeNormalize(hitNormal);
    SetUpOffset(origin.upOffset);
    for (int i = 0; i < ARC_N; ++i) {
        // This factor cancels out in the position, because m grows with it; the size comes from
        // edgeScaleFactor. A factor of 0.5 thus halves the distance once, not twice.
        offset2D[i] = origin.offset2D[i] * scaleFactor;
        normals[i] = origin.normals[i];
        uvs[i] = origin.uvs[i];
        UpdateFiberAtIndex(i);
    }
}

void IcingFibers::UpdateAllVerticesWithExtendedElements() {
    for (int i = 0; i < ARC_N; ++i) {
        float theta, t;
        if (i == 0) {
            theta = 4.31969f;  // 11/8 pi, under the surface past the arc's start
            t = 0.25f;
        } else if (i == ARC_N - 1) {
            theta = -1.1780972f;  // -3/8 pi, past the arc's end
            t = 0.75f;
        } else {
            // i = 1 gives t = 0, the start angle, and i = 18 gives t = 1, the end angle.
            t = static_cast<float>(i - 1) / 17.0f;
            theta = startAngle + (endAngle - startAngle) * t;
        }
        uvs[i] = uv_U + (uv_D - uv_U) * t;
        offset2D[i] = Vec2(std::cos(theta), std::sin(theta));
        UpdateFiberAtIndex(i);
    }
}

void IcingFibers::UpdateFiberAtIndex(int i) {
    const float x = offset2D[i].x;
    const float y = offset2D[i].y;
    // Dividing by m puts the point on the ellipse in the offset's direction. With a height of 0.5,
    // offset (0, 1) gives m = 2 and lands at 0.5. Points above the base use the y height, the
    // others the z height.
    const Vec2 e(x / ellipseDimensions.x, y / (y > 0.0f ? ellipseDimensions.y : ellipseDimensions.z));
    const float m = glm::length(e);
    posOffset[i] = (y * hitNormalNormalized - x * upOffsetNormalized) * (1.0f / m * edgeScaleFactor * upOffsetMagnitude);
    vertices[i] = basePoint + posOffset[i];
    normals[i] = engine::safeNormalize(posOffset[i]);
    updatedNormalHeight[i] = glm::length(posOffset[i]) * y;
}

// Keeps length and direction in step with the vector; the points stay as they were until they are
// updated.
void IcingFibers::SetUpOffset(const Vec3& offset) {
    upOffset = offset;
    upOffsetMagnitude = glm::length(offset);
    upOffsetNormalized = engine::safeNormalize(offset);
}

// Spreads the texture evenly over the whole row, end points included, replacing their quarter and
// three-quarter values.
void IcingFibers::UpdateUV(const Vec2& uvup, const Vec2& uvdown) {
    uv_U = uvup;
    uv_D = uvdown;
    for (int i = 0; i < ARC_N; ++i) uvs[i] = uv_U + (uv_D - uv_U) * (static_cast<float>(i) / 19.0f);
}
