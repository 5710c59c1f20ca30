#pragma once
// Coordinates: Y up, +Z forward, +X right as seen by a camera looking along its +Z (left-handed; the
// renderer mirrors for GL). Rotation signs are plain glm quaternion math.
#include <optional>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in 0..1

// Scalars. Conversions to int saturate at the int range; NaN gives 0.
int roundToInt(float value);  // halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2
float round(float value);     // same rule
int floorToInt(float value);
int ceilToInt(float value);
float clamp(float value, float min, float max);
int clamp(int value, int min, int max);
float clamp01(float value);
float lerp(float a, float b, float t);  // t clamped to [0, 1]
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float value);  // clamped to [0, 1]; 0 when a == b
float moveTowards(float current, float target, float maxDelta);
float smoothStep(float from, float to, float t);  // eases from `from` to `to`, t clamped
bool approximately(float a, float b);
float repeat(float t, float length);   // t wrapped into [0, length]
float pingPong(float t, float length);  // t bounced between 0 and length
float deltaAngle(float current, float target);  // shortest difference in degrees, (-180, 180]
float sign(float value);  // 1 for zero

// Vectors.
Vec2 lerp(const Vec2& a, const Vec2& b, float t);  // t clamped
Vec3 lerp(const Vec3& a, const Vec3& b, float t);  // t clamped
Color lerp(const Color& a, const Color& b, float t);  // t clamped
Color lerpColor(const Color& a, const Color& b, float t);  // t clamped
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance);
float distance(const Vec3& a, const Vec3& b);
float sqrMagnitude(const Vec3& v);
Vec3 safeNormalize(const Vec3& v);  // shorter than 1e-5 gives zero, never NaN
float angle(const Vec3& a, const Vec3& b);  // unsigned degrees in [0, 180]; 0 if either is zero
float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);  // sign from the side of axis
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 reflect(const Vec3& direction, const Vec3& normal);

// Rotations. Euler angles apply Z, then X, then Y: q = qY * qX * qZ.
Quat angleAxis(float degrees, const Vec3& axis);  // a zero axis gives identity
Quat eulerDegrees(const Vec3& degrees);
Vec3 toEulerDegrees(const Quat& q);  // each angle in [0, 360)
// +Z along forward, +Y as close to up as possible. Zero forward gives identity; forward parallel to
// up falls back to world up, and a vertical forward keeps +X as its right axis.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));
Quat nlerp(const Quat& a, const Quat& b, float t);  // shorter arc, t clamped
Quat slerp(const Quat& a, const Quat& b, float t);  // shorter arc, t clamped
float angle(const Quat& a, const Quat& b);  // degrees in [0, 180]
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegreesDelta);

// "#RRGGBB" or "#RRGGBBAA"; anything else gives nothing.
std::optional<Color> colorFromHex(std::string_view text);

}  // namespace engine
