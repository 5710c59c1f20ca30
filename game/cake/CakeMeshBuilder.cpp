/*
 * Builds the cake's meshes vertex by vertex. The cylinder is made in two passes, stacked rings for
 * the side and then concentric rings for the top, both going through addVertex and addTriangle, so
 * positions, normals and texture coordinates stay the same length. The cream surface is a smaller
 * cylinder with two morph targets, whose entries follow the vertex order. Radius, height and
 * spacing must be above zero, since each is a divisor, and for the cream the inset must stay below
 * both radius and height.
 */
#include "game/cake/CakeMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

void addVertex(engine::Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
}

// Appends a triangle wound so that its face normal agrees with the vertex normals (outward).
void addTriangle(engine::Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 face = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) < 0.0f) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// The floor of six keeps the small rings near the centre from collapsing: with spacing 0.5, radius
// 1 gives 13 vertices, while radius 0.2 would give 3 and gets 6.
int ringCount(float radius, float spacing) { return std::max(6, static_cast<int>(std::lround(kTwoPi * radius / spacing))); }

}  // namespace

// The side's upper ring and the top's outer ring share positions but not vertices. Their normals
// differ, which keeps the edge hard and lets cream() tell top from side.
std::shared_ptr<engine::Mesh> CakeMeshBuilder::cylinder(float radius, float height, float spacing, bool uvSeam) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "cake";
    const int around = ringCount(radius, spacing);
    const int rows = std::max(1, static_cast<int>(std::lround(height / spacing)));
    const int columns = uvSeam ? around + 1 : around;

    // Sides: rows + 1 rings of `around` vertices, the seam closed by index (or by a column at u = 1).
    for (int r = 0; r <= rows; ++r) {
        const float y = height * static_cast<float>(r) / static_cast<float>(rows);
        for (int s = 0; s < columns; ++s) {
            const float a = kTwoPi * static_cast<float>(s) / static_cast<float>(around);
            const Vec3 n(std::cos(a), 0.0f, std::sin(a));
            addVertex(*m, n * radius + Vec3(0.0f, y, 0.0f), n,
                      Vec2(static_cast<float>(s) / static_cast<float>(around), 0.5f * y / height));
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < around; ++s) {
            const auto a = static_cast<std::uint32_t>(r * columns + s);
            // Without the seam the last quad wraps back to column 0; with it, the quad ends on the
            // repeated column, so the index must not wrap.
            const auto b = static_cast<std::uint32_t>(r * columns + (uvSeam ? s + 1 : (s + 1) % around));
            addTriangle(*m, a, b, a + columns);
            addTriangle(*m, b, b + columns, a + columns);
        }

    // Top: concentric rings about `spacing` apart, zipped together by angle, and the centre point.
    const Vec3 up(0.0f, 1.0f, 0.0f);
    // The top's vertices follow all the side's, so the current size is the index of the centre.
    const auto centre = static_cast<std::uint32_t>(m->vertices.size());
    addVertex(*m, Vec3(0.0f, height, 0.0f), up, Vec2(0.5f, 0.75f));
    const int rings = std::max(1, static_cast<int>(std::lround(radius / spacing)));
    std::uint32_t previousStart = centre;
    int previousCount = 1;
    for (int k = 1; k <= rings; ++k) {
        const float r = radius * static_cast<float>(k) / static_cast<float>(rings);
        const int count = ringCount(r, spacing);
        const auto start = static_cast<std::uint32_t>(m->vertices.size());
        for (int s = 0; s < count; ++s) {
            const float a = kTwoPi * static_cast<float>(s) / static_cast<float>(count);
            const Vec3 p(std::cos(a) * r, height, std::sin(a) * r);
            addVertex(*m, p, up, Vec2(0.5f + 0.25f * p.x / radius, 0.75f + 0.25f * p.z / radius));
        }
        auto inner = [&](int i) { return previousStart + static_cast<std::uint32_t>(i % previousCount); };
        auto outer = [&](int j) { return start + static_cast<std::uint32_t>(j % count); };
        // Only the first ring meets the single centre vertex, and a plain fan joins them.
        if (previousCount == 1) {
            for (int j = 0; j < count; ++j) addTriangle(*m, centre, outer(j), outer(j + 1));
        } else {
            // Zip the rings by angle: always advance the one whose next vertex comes first.
            int i = 0, j = 0;
            while (i < previousCount || j < count) {
                const bool advanceInner =
                    j == count || (i < previousCount && (i + 1) * count < (j + 1) * previousCount);
                if (advanceInner) {
                    addTriangle(*m, inner(i), inner(i + 1), outer(j));
                    ++i;
                } else {
                    addTriangle(*m, inner(i), outer(j + 1), outer(j));
                    ++j;
                }
            }
        }
        previousStart = start;
        previousCount = count;
    }
    // Sized only now, when the last vertex is in, so that there is one colour per vertex.
    m->colors.assign(m->vertices.size(), engine::Color(0.0f));
    m->recalculateBounds();
    return m;
}

std::shared_ptr<engine::Mesh> CakeMeshBuilder::cream(float radius, float height, float spacing, float inset,
                                                     float thickness) {
    auto m = cylinder(radius - inset, height - inset, spacing);
    m->name = "cream";
    engine::MorphTarget top{"top", {}, {}};
    engine::MorphTarget sides{"sides", {}, {}};
    // The inset is undone first, then the thickness added: radius 1, inset 0.05 and thickness 0.02
    // start the cream at 0.95 and push it to 1.02.
    const float shell = inset + thickness;
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        const Vec3& v = m->vertices[i];
        // Normals here are either straight up or horizontal, so 0.5 separates them cleanly.
        const bool onTop = m->normals[i].y > 0.5f;
        top.deltaVertices.push_back(onTop ? Vec3(0.0f, shell, 0.0f) : Vec3(0.0f));
        // Side vertices move out; the top's rim follows so that the shell stays closed.
        const Vec3 radial = engine::safeNormalize(Vec3(v.x, 0.0f, v.z));
        // Half a spacing picks out the outermost ring alone: at cream radius 0.95 and spacing 0.05
        // the limit is 0.925, and the next ring, at 0.90, stays put.
        const bool rim = onTop && glm::length(Vec3(v.x, 0.0f, v.z)) > radius - inset - 0.5f * spacing;
        sides.deltaVertices.push_back(!onTop || rim ? radial * shell : Vec3(0.0f));
    }
    m->morphTargets = {top, sides};
    return m;
}
