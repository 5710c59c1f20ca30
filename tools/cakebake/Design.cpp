#include "tools/cakebake/Design.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace cakebake {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct KindInfo {
    DesignKind kind;
    const char* name;  // in recipes
    const char* tag;   // in file names
    int params;        // how many of a, b it takes
    int lo, hi;        // range of each parameter
};

constexpr std::array<KindInfo, 10> kKinds{{
    {DesignKind::Solid, "solid", "Solid", 0, 0, 0},
    {DesignKind::TopSide, "topside", "TopSide", 0, 0, 0},
    {DesignKind::Halves, "halves", "Halves", 0, 0, 0},
    {DesignKind::Bands, "bands", "Bands", 1, 2, 6},
    {DesignKind::Rings, "rings", "Rings", 1, 2, 6},
    {DesignKind::Stripes, "stripes", "Stripes", 1, 2, 16},
    {DesignKind::Spiral, "spiral", "Spiral", 1, 1, 4},
    {DesignKind::Dots, "dots", "Dots", 1, 3, 12},
    {DesignKind::Checker, "checker", "Checker", 2, 2, 12},
    {DesignKind::Heart, "heart", "Heart", 0, 0, 0},
}};

const KindInfo& info(DesignKind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[0];
}

float frac(float x) { return x - std::floor(x); }

int floorIndex(float x) { return static_cast<int>(std::floor(x)); }

// Distance in turns between two angles, the short way round.
float turnDistance(float a, float b) {
    const float d = std::fabs(frac(a - b));
    return std::min(d, 1.0f - d);
}

// Heart on the top: the classic implicit curve, its point towards +Z, about 0.7 of the radius across.
bool insideHeart(const SurfacePoint& p) {
    const float x = std::cos(2.0f * kPi * p.angle) * p.radius / 0.55f;
    const float y = -std::sin(2.0f * kPi * p.angle) * p.radius / 0.55f + 0.25f;
    const float q = x * x + y * y - 1.0f;
    return q * q * q - x * x * y * y * y <= 0.0f;
}

// Dots: `count` round the middle of the sides, and on the top a ring of half as many around a centre dot.
// The side dots are round on the cake, so their share of a turn follows the layer's size.
// The ground takes colour 0, the dots the other colours in turn.
int dotPart(int count, int colours, const SurfacePoint& p) {
    auto dot = [colours](int k) { return 1 + k % std::max(1, colours - 1); };
    if (!p.top) {
        const float around = 2.0f * kPi * p.layerRadius;  // scene units per turn
        const float radius = std::min(0.13f, 0.4f * around / static_cast<float>(count));
        for (int k = 0; k < count; ++k) {
            const float da = turnDistance(p.angle, (static_cast<float>(k) + 0.5f) / static_cast<float>(count)) * around;
            const float dh = (p.height - 0.5f) * 0.39f;  // a layer's cream is 0.39 high
            if (da * da + dh * dh <= radius * radius) return dot(k);
        }
        return 0;
    }
    if (p.radius < 0.2f) return dot(0);
    const int ring = std::max(3, count / 2);
    for (int k = 0; k < ring; ++k) {
        const float a = 2.0f * kPi * (static_cast<float>(k) + 0.5f) / static_cast<float>(ring);
        const float dx = p.radius * std::cos(2.0f * kPi * p.angle) - 0.62f * std::cos(a);
        const float dz = p.radius * std::sin(2.0f * kPi * p.angle) - 0.62f * std::sin(a);
        if (dx * dx + dz * dz <= 0.2f * 0.2f) return dot(k + 1);
    }
    return 0;
}

// Rows up a side: row i of `rows`, 0 at the foot.
int sideRow(const SurfacePoint& p, int rows) { return std::min(floorIndex(p.height * static_cast<float>(rows)), rows - 1); }

// Pattern part before it is folded onto the colours.
int part(const Design& d, int colours, const SurfacePoint& p) {
    switch (d.kind) {
        case DesignKind::Solid: return 0;
        // The top in the first colour, the sides in bands of the others.
        case DesignKind::TopSide: return p.top ? 0 : 1 + sideRow(p, std::max(1, colours - 1));
        // As many equal slices round the cake as there are colours: halves for two.
        case DesignKind::Halves: return floorIndex(p.angle * static_cast<float>(colours));
        case DesignKind::Bands: return p.top ? d.a : sideRow(p, d.a);
        case DesignKind::Rings: return p.top ? std::min(floorIndex(p.radius * static_cast<float>(d.a)), d.a - 1) : d.a;
        case DesignKind::Stripes: return floorIndex(p.angle * static_cast<float>(d.a));
        // One arm per colour: out from the centre on the top, slanting round the sides.
        case DesignKind::Spiral:
            return p.top ? floorIndex(frac(p.radius * static_cast<float>(d.a) - p.angle) * static_cast<float>(colours))
                         : floorIndex(frac(p.angle * static_cast<float>(2 * d.a) + p.height * 0.5f) * static_cast<float>(colours));
        case DesignKind::Dots: return dotPart(d.a, colours, p);
        case DesignKind::Checker:
            return p.top ? floorIndex(p.angle * static_cast<float>(d.a)) + floorIndex(p.radius * 2.0f)
                         : floorIndex(p.angle * static_cast<float>(d.a)) + sideRow(p, d.b);
        // The heart in the second colour on the first; sides in bands of any others, else the first.
        case DesignKind::Heart:
            if (p.top) return insideHeart(p) ? 1 : 0;
            return colours > 2 ? 2 + sideRow(p, colours - 2) : 0;
    }
    return 0;
}

std::optional<int> parseCount(std::string_view s) {
    int v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

SurfacePoint surfaceAtUv(const engine::Vec2& uv, float layerRadius) {
    SurfacePoint p;
    p.layerRadius = layerRadius;
    const float dx = (uv.x - 0.5f) / 0.25f;
    const float dz = (uv.y - 0.75f) / 0.25f;
    const float r = std::hypot(dx, dz);
    // Top texels are those of the disc; a little slack keeps the rim vertices on the top, whose
    // coordinates round to texels just outside it. The sides' top row lies on v = 0.5, where the disc
    // touches it: that line belongs to the sides.
    if (uv.y > 0.5f && r <= 1.0f + 2.0f / 128.0f) {
        p.top = true;
        p.radius = std::min(r, 1.0f);
        p.angle = r > 0.0f ? frac(std::atan2(dz, dx) / (2.0f * kPi)) : 0.0f;
        return p;
    }
    p.angle = frac(uv.x);
    p.height = std::clamp(2.0f * uv.y, 0.0f, 1.0f);
    return p;
}

int colourAt(const Design& design, int colourCount, const SurfacePoint& point) {
    if (colourCount <= 1) return 0;
    const int i = part(design, colourCount, point) % colourCount;
    return i < 0 ? i + colourCount : i;
}

std::optional<Design> parseDesign(std::string_view text, std::string& error) {
    std::string_view fields[4];
    int n = 0;
    size_t start = 0;
    while (n < 4) {
        const size_t colon = text.find(':', start);
        fields[n++] = text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    for (const KindInfo& k : kKinds) {
        if (fields[0] != k.name) continue;
        if (n - 1 != k.params) {
            error = "design \"" + std::string(k.name) + "\" takes " + std::to_string(k.params) + " number(s)";
            return std::nullopt;
        }
        Design d;
        d.kind = k.kind;
        for (int i = 0; i < k.params; ++i) {
            const auto v = parseCount(fields[1 + i]);
            if (!v || *v < k.lo || *v > k.hi) {
                error = "design \"" + std::string(text) + "\": numbers run from " + std::to_string(k.lo) + " to " +
                        std::to_string(k.hi);
                return std::nullopt;
            }
            (i == 0 ? d.a : d.b) = *v;
        }
        return d;
    }
    error = "unknown design \"" + std::string(fields[0]) + "\"";
    return std::nullopt;
}

std::string formatDesign(const Design& design) {
    const KindInfo& k = info(design.kind);
    std::string s = k.name;
    if (k.params >= 1) s += ":" + std::to_string(design.a);
    if (k.params >= 2) s += ":" + std::to_string(design.b);
    return s;
}

std::string designTag(const Design& design, int colourCount, float layerRadius) {
    const KindInfo& k = info(design.kind);
    std::string s = k.tag;
    if (k.params >= 1) s += std::to_string(design.a);
    if (k.params >= 2) s += "x" + std::to_string(design.b);
    s += "c" + std::to_string(colourCount);
    if (dependsOnLayerSize(design.kind)) s += "r" + std::to_string(std::lround(layerRadius * 100.0f));
    return s;
}

bool dependsOnLayerSize(DesignKind kind) { return kind == DesignKind::Dots; }

int minColours(DesignKind kind) { return kind == DesignKind::Solid ? 1 : 2; }

int coloursShown(const Design& design, int colourCount) {
    std::vector<bool> seen(static_cast<size_t>(std::max(colourCount, 1)), false);
    constexpr int around = 256, across = 32;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j <= across; ++j) {
            SurfacePoint p;
            p.angle = (static_cast<float>(i) + 0.5f) / around;
            p.height = static_cast<float>(j) / across;
            seen[static_cast<size_t>(colourAt(design, colourCount, p))] = true;
            p.top = true;
            p.radius = p.height;
            seen[static_cast<size_t>(colourAt(design, colourCount, p))] = true;
        }
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

}  // namespace cakebake
