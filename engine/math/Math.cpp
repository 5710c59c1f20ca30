/*
 * Scalar, vector, colour and rotation helpers on top of glm, plus a hex colour parser. The
 * functions keep no state, so they can be called in any order. Degenerate input mostly ends in a
 * fixed fallback: safeNormalize returns an exact zero vector, which angleAxis and lookRotation
 * test for to return identity or pick another axis. Blends go through clamp01, except
 * lerpUnclamped, and angles cross the interface in degrees.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr double kRadToDeg = 57.29577951308232;

// A float outside the int range (or NaN) has no int value; saturate instead of undefined behaviour.
int toInt(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exact as a float, while the largest int is not, so the bound is tested with >=
    // against 2^31.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// fmod keeps the sign of its input, so -90 stays -90 and becomes 270 after the shift.
float wrapDegrees(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) d += 360.0;
    const float f = static_cast<float>(d);
    // A tiny negative such as -1e-9 becomes 359.999999999, which rounds to 360 as a float;
    // returning 0 keeps the result below 360.
    return f >= 360.0f ? 0.0f : f;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

float round(float value) {
    // Infinity minus its own floor would be NaN, so non-finite values leave early.
    if (!std::isfinite(value)) return value;
    const float below = std::floor(value);
    const float fraction = value - below;  // exact for every float
    if (fraction > 0.5f) return below + 1.0f;
    if (fraction < 0.5f) return below;
    // Exactly half: take the even neighbour. For -2.5, below is -3, which is odd, so the result is
    // -2.
    return std::fmod(below, 2.0f) == 0.0f ? below : below + 1.0f;
}

int roundToInt(float value) {
    // A sum of 2^23 and a smaller float has no bits left for a fraction, so the processor rounds it by
    // its own rule, to nearest with halves to even: the rule of round() above, without its calls.
    if (std::abs(value) < 8388608.0f) {
        // The shift takes the sign of value so that the sum's magnitude is at least 2^23. With a
        // positive shift, -2.5 would give 8388605.5, which a float still holds with its fraction.
        const float shift = std::copysign(8388608.0f, value);
        return static_cast<int>((value + shift) - shift);
    }
    return toInt(value);  // whole already, NaN, or past the int range
}
int floorToInt(float value) { return toInt(std::floor(value)); }
int ceilToInt(float value) { return toInt(std::ceil(value)); }

// NaN fails both comparisons and is returned unchanged, so clamp01 and the blends pass it on.
float clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

int clamp(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

float clamp01(float value) { return clamp(value, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// Also works for a descending range: (10, 0, 2.5) gives -7.5 / -10 = 0.75.
float inverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return clamp01((value - a) / (b - a));
}

// Returns target itself once within reach, so repeated steps end exactly on it. A negative
// maxDelta moves away from target.
float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    // The curve 3t^2 - 2t^3 has zero slope at both ends; t = 0.25 becomes 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

bool approximately(float a, float b) {
    const float scale = std::max(std::abs(a), std::abs(b));
    // The tolerance is relative, about 0.001 at 1000. The denormal floor lets two zeros pass the
    // strict comparison.
    return std::abs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::denorm_min() * 8.0f);
}

// floor rather than truncation wraps negatives upwards: (-30, 360) gives -30 + 360 = 330. The
// clamp catches rounding just outside the range.
float repeat(float t, float length) { return clamp(t - std::floor(t / length) * length, 0.0f, length); }

// One full cycle is twice the length: (7, 5) gives 5 - |7 - 5| = 3.
float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    return length - std::abs(t - length);
}

// From 350 to 10 the difference -340 wraps to 20; from 10 to 350, 340 becomes -20.
float deltaAngle(float current, float target) {
    float delta = repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Color lerp(const Color& a, const Color& b, float t) { return a + (b - a) * clamp01(t); }
Color lerpColor(const Color& a, const Color& b, float t) { return lerp(a, b, t); }

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    const Vec3 delta = target - current;
    const float sqr = glm::dot(delta, delta);
    // Squaring loses the sign, so a negative maxDistance must be ruled out first or -5 would reach
    // anything within 5. The zero test prevents a division by zero below.
    if (sqr == 0.0f || (maxDistance >= 0.0f && sqr <= maxDistance * maxDistance)) return target;
    return current + delta / std::sqrt(sqr) * maxDistance;
}

float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
float sqrMagnitude(const Vec3& v) { return glm::dot(v, v); }

Vec3 safeNormalize(const Vec3& v) {
    const float length = glm::length(v);
    // Written as a negated >= so that a NaN length also gives zero.
    if (!(length >= 1e-5f)) return Vec3(0.0f);
    return v / length;
}

float angle(const Vec3& a, const Vec3& b) {
    // atan2 of |a x b| and a . b in double: exactly 0 for parallel vectors, exactly 180 for opposite
    // ones, and never the NaN that acos of a rounded-up cosine gives.
    const glm::dvec3 da(a);
    const glm::dvec3 db(b);
    // In double, the squares of very small float components do not underflow to zero.
    if (glm::dot(da, da) == 0.0 || glm::dot(db, db) == 0.0) return 0.0f;
    const double sine = glm::length(glm::cross(da, db));
    const double cosine = glm::dot(da, db);
    return static_cast<float>(std::atan2(sine, cosine) * kRadToDeg);
}

// Positive when a x b points to the same side as axis: +X to +Y about +Z is 90, about -Z it is
// -90. A zero dot product counts as positive.
float signedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
    return angle(a, b) * sign(glm::dot(axis, glm::cross(a, b)));
}

// Dividing by the squared length means the normal need not be unit length. A normal too short to
// define a plane leaves v unchanged.
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal) {
    const float sqr = glm::dot(planeNormal, planeNormal);
    if (sqr < std::numeric_limits<float>::epsilon()) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / sqr);
}

// The normal must be unit length, as it is not normalized here. (1, -1, 0) against (0, 1, 0) gives
// (1, 1, 0).
Vec3 reflect(const Vec3& direction, const Vec3& normal) {
    return direction - 2.0f * glm::dot(normal, direction) * normal;
}

Quat angleAxis(float degrees, const Vec3& axis) {
    const Vec3 unit = safeNormalize(axis);
    if (unit == Vec3(0.0f)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::angleAxis(glm::radians(degrees), unit);
}

Quat eulerDegrees(const Vec3& degrees) {
    return angleAxis(degrees.y, Vec3(0.0f, 1.0f, 0.0f)) * angleAxis(degrees.x, Vec3(1.0f, 0.0f, 0.0f)) *
           angleAxis(degrees.z, Vec3(0.0f, 0.0f, 1.0f));
}

Vec3 toEulerDegrees(const Quat& rotation) {
    // Matrix entries (row, column) of Ry * Rx * Rz, in double so that angles near the poles hold up.
    const glm::dquat q = glm::normalize(glm::dquat(rotation));
    const double m00 = 1.0 - 2.0 * (q.y * q.y + q.z * q.z);
    const double m02 = 2.0 * (q.x * q.z + q.w * q.y);
    const double m10 = 2.0 * (q.x * q.y + q.w * q.z);
    const double m11 = 1.0 - 2.0 * (q.x * q.x + q.z * q.z);
    const double m12 = 2.0 * (q.y * q.z - q.w * q.x);  // -sin(x)
    const double m20 = 2.0 * (q.x * q.z - q.w * q.y);
    const double m22 = 1.0 - 2.0 * (q.x * q.x + q.y * q.y);

    // Rounding can push the sine just past 1, where asin gives NaN. asin covers only -90 to 90, so
    // an input of (100, 0, 0) comes back as the equal rotation (80, 180, 180).
    const double x = std::asin(std::clamp(-m12, -1.0, 1.0));
    double y = 0.0;
    double z = 0.0;
    if (std::abs(m12) < 0.9999999) {
        // Both arguments of each atan2 carry the factor cos(x), which cancels; near the poles it
        // vanishes, hence the other branch.
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Straight up or down, Y and Z turn about the same axis: give all of the turn to Y.
        y = std::atan2(-m20, m00);
    }
    return Vec3(wrapDegrees(x * kRadToDeg), wrapDegrees(y * kRadToDeg), wrapDegrees(z * kRadToDeg));
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    const Vec3 z = safeNormalize(forward);
    if (z == Vec3(0.0f)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    Vec3 x = safeNormalize(glm::cross(up, z));
    if (x == Vec3(0.0f)) x = safeNormalize(glm::cross(Vec3(0.0f, 1.0f, 0.0f), z));
    if (x == Vec3(0.0f)) x = Vec3(1.0f, 0.0f, 0.0f);
    // z and x are perpendicular unit vectors, so y is already unit length, and the three form the
    // columns of the rotation matrix.
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; flipping the sign when the dot product is negative takes the
    // shorter arc.
    const Quat end = glm::dot(a, b) < 0.0f ? -b : b;
    const Quat mixed = a * (1.0f - t) + end * t;
    const float length = glm::length(mixed);
    // After the flip, two unit inputs mix to a length of at least about 0.707, so this catches
    // only zero or NaN input.
    if (!(length > 1e-6f)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return mixed / length;
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, clamp01(t))); }

float angle(const Quat& a, const Quat& b) {
    // The dot product is the cosine of half the angle; abs treats q and -q alike, and min keeps
    // acos in its domain.
    const float cosine = std::min(std::abs(glm::dot(a, b)), 1.0f);
    // Rotations less than about 0.16 degrees apart count as equal, which makes rotateTowards snap
    // to its target.
    if (cosine > 1.0f - 1e-6f) return 0.0f;
    return static_cast<float>(2.0 * std::acos(static_cast<double>(cosine)) * kRadToDeg);
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegreesDelta) {
    const float between = angle(from, to);
    if (between == 0.0f) return to;
    // 30 degrees allowed out of 90 gives t = 1/3. The clamp in slerp stops overshoot and holds a
    // negative step at from.
    return slerp(from, to, maxDegreesDelta / between);
}

// An odd total length guarantees that text[i + 1] exists for each pair. Alpha stays 1 when absent:
// "#FF8000" gives (1, 0.502, 0, 1).
std::optional<Color> colorFromHex(std::string_view text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[c] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
}

}  // namespace engine
