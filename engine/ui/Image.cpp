/*
 * Builds the geometry of an image: one stretched quad, up to nine quads with fixed borders, or a
 * part cut out by the fill amount. Populate sets the texture and fits the rect to the sprite's
 * aspect, then hands both to the builder for the image type. The builders fall back to the simple
 * quad when their special shape is not needed. Positions are in the node's local space, and
 * texture coordinates run from 0 to 1 across the drawn rect.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine {
namespace {

const Rect kFullUv{0.0f, 0.0f, 1.0f, 1.0f};

// Degrees counter-clockwise from +x of each radial origin: bottom, right, top, left.
float radialStartDegrees(int origin) {
    static constexpr float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    // An origin outside 0..3 takes the nearest entry, so 7 starts at the left.
    return starts[std::clamp(origin, 0, 3)];
}

float wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
    if (d < 0) d += 360.0f;
    return d;
}

// Where a ray from the rect's centre at the given angle leaves the rect.
Vec2 boundaryPoint(const Rect& r, float degrees) {
    const float rad = glm::radians(degrees);
    const Vec2 dir(std::cos(rad), std::sin(rad));
    const Vec2 half = r.size() * 0.5f;
    // The ray leaves through whichever side it meets first, so the smaller distance wins. In a 200
    // x 100 rect at 45 degrees the distances are 141.4 and 70.7, giving the centre plus (50, 50).
    // A direction almost parallel to a side skips that side to avoid dividing by nearly zero.
    float t = 1e30f;
    if (std::abs(dir.x) > 1e-6f) t = std::min(t, half.x / std::abs(dir.x));
    if (std::abs(dir.y) > 1e-6f) t = std::min(t, half.y / std::abs(dir.y));
    return r.center() + dir * t;
}

}  // namespace

void Image::reflect(Reflector& r) {
    reflectGraphic(r);
    r.asset("sprite", sprite);
    r.enumeration("type", type, {ImageType::Simple, ImageType::Sliced, ImageType::Filled});
    r.enumeration("fillMethod", fillMethod, {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360});
    r.value("fillOrigin", fillOrigin);
    r.value("fillClockwise", fillClockwise);
    r.value("fillAmount", fillAmount);
    r.value("fillCenter", fillCenter);
    r.value("preserveAspect", preserveAspect);
}

Rect Image::drawRect(const Rect& rect) const {
    if (!preserveAspect || !sprite || !sprite->texture || type == ImageType::Sliced) return rect;
    if (rect.width <= 0 || rect.height <= 0) return rect;
    const float aspect = sprite->aspect();
    Rect r = rect;
    // The rect is wider than the sprite, so the height stays and the width shrinks: 200 x 100 with
    // aspect 1 becomes 100 x 100, moved right by 50.
    if (rect.width / rect.height > aspect) {
        r.width = rect.height * aspect;
        r.x = rect.x + (rect.width - r.width) * 0.5f;
    } else {
        r.height = rect.width / aspect;
        r.y = rect.y + (rect.height - r.height) * 0.5f;
    }
    return r;
}

void Image::populate(UiGeometry& out, const UiNode& node) {
    const Color c = drawColor(node);
    // Fully transparent images add no geometry at all.
    if (c.a <= 0.0f) return;
    out.setTexture(sprite ? sprite->texture : nullptr);
    const Rect r = drawRect(node.rect);
    switch (type) {
        case ImageType::Simple: addSimple(out, r, c); break;
        case ImageType::Sliced: addSliced(out, r, c); break;
        case ImageType::Filled: addFilled(out, r, c); break;
    }
}

void Image::addSimple(UiGeometry& out, const Rect& r, const Color& c) const { out.addQuad(r, kFullUv, c); }

void Image::addSliced(UiGeometry& out, const Rect& r, const Color& c) const {
    if (!sprite || !sprite->texture || !sprite->hasBorder()) return addSimple(out, r, c);
    const Vec2 texSize = sprite->pixelSize();
    const float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 1.0f;
    // Borders in canvas units, shrunk together when the rect is too small to hold both.
    float left = sprite->border.x / ppu, bottom = sprite->border.y / ppu;
    float right = sprite->border.z / ppu, top = sprite->border.w / ppu;
    // Borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each, which leaves the middle
    // column empty.
    if (left + right > r.width && left + right > 0) {
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > r.height && bottom + top > 0) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {r.x, r.x + left, r.x + r.width - right, r.x + r.width};
    const float ys[4] = {r.y, r.y + bottom, r.y + r.height - top, r.y + r.height};
    // The cuts in the texture use the unscaled border in pixels: 16 of 64 gives 0.25 whatever the
    // size on screen. Shrunken borders therefore still show their whole corner art.
    const float us[4] = {0.0f, sprite->border.x / texSize.x, 1.0f - sprite->border.z / texSize.x, 1.0f};
    const float vs[4] = {0.0f, sprite->border.y / texSize.y, 1.0f - sprite->border.w / texSize.y, 1.0f};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            const Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (cell.width <= 0 || cell.height <= 0) continue;
            out.addQuad(cell, Rect{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c);
        }
    }
}

void Image::addFilled(UiGeometry& out, const Rect& r, const Color& c) const {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::Radial360) return addRadial(out, r, c, amount);
    Rect part = r;
    Rect uv = kFullUv;
    if (fillMethod == FillMethod::Horizontal) {
        part.width = r.width * amount;
        // The texture is cut along with the quad, so the fill uncovers the picture instead of
        // squeezing it. At 0.25 of a 200 wide rect from the right, the quad starts at x + 150 and
        // u at 0.75.
        uv.width = amount;
        if (fillOrigin == 1) {
            part.x = r.x + r.width - part.width;
            uv.x = 1.0f - amount;
        }
    } else {
        part.height = r.height * amount;
        uv.height = amount;
        if (fillOrigin == 1) {
            part.y = r.y + r.height - part.height;
            uv.y = 1.0f - amount;
        }
    }
    out.addQuad(part, uv, c);
}

void Image::addRadial(UiGeometry& out, const Rect& r, const Color& c, float amount) const {
    if (r.width <= 0 || r.height <= 0) return;
    // A full turn would put the start and end rays on the same point; the plain quad covers the
    // same area.
    if (amount >= 1.0f) return addSimple(out, r, c);
    // A fan from the centre over the rect's edge: the start and end rays plus the corners in between.
    const float start = radialStartDegrees(fillOrigin);
    const float sweep = 360.0f * amount;
    const float direction = fillClockwise ? -1.0f : 1.0f;
    std::vector<float> offsets{0.0f};
    const Vec2 half = r.size() * 0.5f;
    for (const Vec2 corner : {Vec2(half.x, half.y), Vec2(-half.x, half.y), Vec2(-half.x, -half.y), Vec2(half.x, -half.y)}) {
        const float angle = glm::degrees(std::atan2(corner.y, corner.x));
        const float offset = wrap360((angle - start) * direction);
        // Offsets are measured from the start ray in the direction of the fill. A half fill of a
        // square, clockwise from the bottom, keeps the corners at 45 and 135, so the points are 0,
        // 45, 135 and 180. A corner exactly on the start or end ray is left out, as that ray
        // already supplies the point.
        if (offset > 0.0f && offset < sweep) offsets.push_back(offset);
    }
    // The corners were visited in a fixed order, not in fill order. The sweep goes in after
    // sorting because it is larger than the offsets kept above.
    std::sort(offsets.begin(), offsets.end());
    offsets.push_back(sweep);

    // Coordinates follow from the position, so the sprite stays undistorted as the fill changes.
    auto uvOf = [&](const Vec2& p) { return Vec2((p.x - r.x) / r.width, (p.y - r.y) / r.height); };
    const Vec2 centre = r.center();
    const std::uint32_t hub = out.addVertex(centre, uvOf(centre), c);
    std::uint32_t previous = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const Vec2 p = boundaryPoint(r, start + direction * offsets[i]);
        const std::uint32_t v = out.addVertex(p, uvOf(p), c);
        if (i > 0) {
            // Clockwise fills visit the edge the other way round, so two vertices are swapped to
            // keep the same winding in both directions.
            if (fillClockwise) out.addTriangle(hub, v, previous);
            else out.addTriangle(hub, previous, v);
        }
        previous = v;
    }
}

}  // namespace engine
