/*
 * Paints small pictures from signed distance fields: negative inside a shape, positive outside,
 * measured in texture pixels with y running up. A piece's function hands its name and a paint
 * lambda to cached(), which answers from its map, then from the resources, and runs the lambda
 * only when both have nothing. The lambda stacks layers on an ArtPainter from back to front, and
 * make() turns the result into a Sprite. paint() reaches the same functions through byName(), with
 * paintingFresh set so that cached() steps aside.
 */
#include "engine/ui/UiArt.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/ui/ArtPainter.h"

namespace engine::UiArt {
namespace {

using Field = ArtPainter::Field;

// Sizes and borders below are in texture pixels, so the 160-pixel panel covers 80 canvas units.
constexpr float kScale = 2.0f;  // texture pixels per canvas unit
const Color kWhite(1.0f);
const Color kShadow(0.12f, 0.05f, 0.12f, 0.28f);

// The border gives left, bottom, right and top in texture pixels. The resource path is the same
// folder-plus-name string that cached() loads by, so a painted piece is identified like a baked
// one.
std::shared_ptr<Sprite> make(const std::string& name, const ArtPainter& painter, Vec4 border = Vec4(0.0f)) {
    auto sprite = std::make_shared<Sprite>(painter.toTexture(), border, kScale);
    sprite->name = name;
    sprite->resourcePath = std::string(kFolder) + name;
    sprite->texture->name = name;
    return sprite;
}

bool paintingFresh = false;  // set by paint(): the generator wants the art as drawn here

// The content generator bakes the art into the resources (painting all of it costs more than the rest
// of start-up together); it is painted here only where there are no baked files (tests, tools).
std::shared_ptr<Sprite> cached(const std::string& name, const std::function<std::shared_ptr<Sprite>()>& paint) {
    // Comes before the map is touched, so a fresh painting neither reads nor replaces the sprite
    // already shared by earlier callers.
    if (paintingFresh) return paint();
    // Filled on request and never emptied: callers asking for one name share one Sprite, so a
    // change made to it shows wherever it is used.
    static std::map<std::string, std::shared_ptr<Sprite>, std::less<>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Sprite> sprite = Resources::load<Sprite>(std::string(kFolder) + name);
    if (sprite && sprite->texture) {
        // Gives a loaded piece the same short names that make() gives a painted one.
        sprite->name = name;
        sprite->texture->name = name;
    } else {
        sprite = paint();
    }
    // Kept whichever way it came, so a piece without a baked file is painted once and not at each
    // call.
    return cache.emplace(name, sprite).first->second;
}

// A soft highlight on the upper part of a shape, kept inside it.
void gloss(ArtPainter& p, const Field& shape, const Vec2& centre, const Vec2& radii, float inset, float strength) {
    // Adding inset to a distance shrinks the shape by that many pixels, which keeps the highlight
    // off the rim. With inset 6, a point 4 pixels inside gets -4 + 6 = 2 and stays unlit.
    p.fill([=](Vec2 q) { return sdf::intersect(shape(q) + inset, sdf::ellipse(q, centre, radii)); },
           [=](Vec2 q) {
               // Runs from 0 at the ellipse's lowest point to 1 at its top, so the highlight fades
               // out downwards instead of ending in a hard edge.
               const float t = inverseLerp(centre.y - radii.y, centre.y + radii.y, q.y);
               return Color(1.0f, 1.0f, 1.0f, strength * t);
           });
}

// White icon over a soft shadow.
std::shared_ptr<Sprite> icon(const std::string& name, int size, const Field& shape) {
    ArtPainter p(size, size);
    // The shadow goes first because later layers cover earlier ones; it lies 3 pixels, or 1.5
    // canvas units, below the shape.
    p.shadow(shape, Vec2(0.0f, -3.0f), 4.0f, Color(0.0f, 0.0f, 0.0f, 0.22f));
    p.fill(shape, [size](Vec2 q) { return verticalGradient(q.y, 0.0f, static_cast<float>(size), Color(0.9f, 0.9f, 0.93f, 1.0f), kWhite); });
    return make(name, p);
}

Field starShape(float size) {
    // At size 256 the centre is (128, 122.88), slightly low.
    const Vec2 c(size * 0.5f, size * 0.5f - size * 0.02f);
    const float rounding = size * 0.045f;
    // The corners are pulled in by the rounding that the field below gives back: at size 256 the
    // tips sit at 112.64 - 11.52 = 101.12 from the centre, and subtracting 11.52 from the distance
    // brings them out to 112.64 again with round ends.
    const std::vector<Vec2> points = sdf::star(c, size * 0.44f - rounding, size * 0.2f - rounding * 0.4f);
    // The points are captured by value because the field outlives this function; they are also
    // built once and not for each pixel.
    return [points, rounding](Vec2 q) { return sdf::polygon(q, points) - rounding; };
}

// Uses floor, so negative input also lands between 0 and 1: fract(-0.25) is 0.75.
float fract(float x) { return x - std::floor(x); }

// Indexed by the k of pattern(), so the order must match the branches of patternDistance() and the
// numbers passed in byName().
constexpr const char* kPatternNames[] = {"patternDots", "patternStripes", "patternZigzag", "patternStars"};

// Pattern k's distance in pixels for cells of `cell` pixels (the shader's markCover, drawn once here).
float patternDistance(int k, Vec2 q, float cell) {
    const Vec2 c = q / cell;
    // Diagonal stripes. The 0.7071 turns x + y into a length along the diagonal, so they repeat
    // once per cell; each covers 0.34 of that, about 11 pixels for a 32-pixel cell.
    if (k == 1) return (std::abs(fract((c.x + c.y) * 0.7071f) - 0.5f) - 0.17f) * cell;
    // The inner fract and abs make a triangle wave across x that shifts the horizontal bands up
    // and down. The slope of 1.2 makes this field change about 1.56 times as fast as a true
    // distance, and 0.8 brings it nearer to one.
    if (k == 2) return (std::abs(fract(c.y + std::abs(fract(c.x) - 0.5f) * 1.2f) - 0.5f) - 0.14f) * 0.8f * cell;
    const float row = std::floor(c.y);
    if (k == 0) {  // small, staggered
        // Odd rows move by half a cell: with 32-pixel cells the dots of row 0 centre on x 16, 48
        // and so on, those of row 1 on 0, 32, 64. The low bit tells odd from even for negative
        // rows too.
        const float shift = 0.5f * static_cast<float>(static_cast<int>(row) & 1);
        // The shift is added before floor to pick the dot whose column holds q, then taken off to
        // get that dot's real centre.
        return sdf::circle(q, Vec2((std::floor(c.x + shift) + 0.5f - shift) * cell, (row + 0.5f) * cell), 0.2f * cell);
    }
    // Reached for k == 3. Measuring just the star in q's own cell is enough, since a reach of 0.46
    // cells keeps it inside.
    const Vec2 centre((std::floor(c.x) + 0.5f) * cell, (row + 0.5f) * cell);  // big, in straight rows
    return sdf::polygon(q, sdf::star(centre, 0.46f * cell, 0.23f * cell));
}

}  // namespace

std::shared_ptr<Sprite> pattern(int index) {
    // Wraps negative numbers as well: -1 % 4 is -1 in C++, and (-1 + 4) % 4 gives 3.
    const int k = ((index % 4) + 4) % 4;
    return cached(kPatternNames[k], [k] {
        ArtPainter p(128, 128);
        // The circle of radius 58 trims the grid to a round swatch and leaves 6 clear pixels at
        // the picture's edge.
        p.fill([k](Vec2 q) { return sdf::intersect(patternDistance(k, q, 32.0f), sdf::circle(q, Vec2(64.0f), 58.0f)); }, kWhite);
        return make(kPatternNames[k], p);
    });
}

std::shared_ptr<Sprite> roundedPanel() {
    return cached("panel", [] {
        const int size = 160;
        // The margin leaves room for the shadow outside the body, which spans 18 to 142 in both
        // directions.
        const float margin = 18.0f, radius = 40.0f;
        ArtPainter p(size, size);
        const Vec2 c(size * 0.5f);
        const Field body = [=](Vec2 q) { return sdf::roundBox(q, c, Vec2(size * 0.5f - margin), radius); };
        p.shadow(body, Vec2(0.0f, -6.0f), 12.0f, kShadow);
        p.fill(body, kWhite);
        // A faint shade along the bottom rim only, so that the stretched middle stays flat.
        p.fill([=](Vec2 q) { return sdf::intersect(body(q), q.y - (margin + 14.0f)); },
               [=](Vec2 q) { return Color(0.85f, 0.84f, 0.9f, 0.5f * inverseLerp(margin + 14.0f, margin, q.y)); });
        // Margin, corner and 4 spare pixels make 62 a side, leaving 36 in the middle to stretch.
        // The rim shade ends at y 32, well below that middle.
        const float b = margin + radius + 4.0f;
        return make("panel", p, Vec4(b, b, b, b));
    });
}

std::shared_ptr<Sprite> pillButton() {
    return cached("pill", [] {
        const int w = 200, h = 128;
        const float radius = 44.0f, lip = 8.0f, margin = 10.0f;
        ArtPainter p(w, h);
        // The face gives up 8 pixels of height to the lip. Its half size is 90 by 50, so it spans
        // y 18 to 118, and the base, the same shape moved down, y 10 to 110.
        const Vec2 half(w * 0.5f - margin, (h - 2.0f * margin - lip) * 0.5f);
        const Vec2 top(w * 0.5f, margin + lip + half.y);
        const Field face = [=](Vec2 q) { return sdf::roundBox(q, top, half, radius); };
        const Field base = [=](Vec2 q) { return sdf::roundBox(q, top - Vec2(0.0f, lip), half, radius); };
        p.shadow(base, Vec2(0.0f, -4.0f), 6.0f, kShadow);
        // Must come before the face, which covers it except for the strip left showing as the lip.
        p.fill(base, Color(0.68f, 0.68f, 0.72f, 1.0f));
        p.fill(face, [=](Vec2 q) { return verticalGradient(q.y, top.y - half.y, top.y + half.y, Color(0.88f, 0.88f, 0.9f, 1.0f), kWhite); });
        gloss(p, face, top + Vec2(0.0f, half.y * 0.45f), Vec2(half.x - 14.0f, half.y * 0.42f), 6.0f, 0.55f);
        // The bottom border is thicker by the lip, 62 against 54 at the top. That leaves 12 of 128
        // rows and 80 of 200 columns to stretch.
        const float side = margin + radius + 6.0f;
        return make("pill", p, Vec4(side, margin + lip + radius, side, margin + radius));
    });
}

std::shared_ptr<Sprite> circle() {
    return cached("circle", [] {
        ArtPainter p(128, 128);
        // Radius 62 in a half width of 64 leaves 2 pixels free for the soft edge.
        p.fill([](Vec2 q) { return sdf::circle(q, Vec2(64.0f), 62.0f); }, kWhite);
        return make("circle", p);
    });
}

std::shared_ptr<Sprite> star() {
    return cached("star", [] {
        const float size = 256.0f;
        ArtPainter p(256, 256);
        const Field shape = starShape(size);
        const Vec2 c(size * 0.5f);
        p.shadow(shape, Vec2(0.0f, -8.0f), 9.0f, Color(0.45f, 0.2f, 0.0f, 0.35f));
        // Grown by 5 pixels and painted under the body, so a 5-pixel rim stays visible.
        p.fill([&](Vec2 q) { return shape(q) - 5.0f; }, Color(0.86f, 0.45f, 0.0f, 1.0f));  // outline
        p.fill(shape, [&](Vec2 q) {
            const Color body = verticalGradient(q.y, size * 0.12f, size * 0.92f, Color(1.0f, 0.6f, 0.0f, 1.0f), Color(1.0f, 0.88f, 0.3f, 1.0f));
            // A soft warm glow in the middle.
            const float glow = 1.0f - smoothStep(0.0f, 1.0f, glm::length(q - c) / (size * 0.3f));
            // At the centre glow is 1 and mixes in 45% of the pale colour; 76.8 pixels out it has
            // faded to nothing.
            return lerp(body, Color(1.0f, 0.95f, 0.55f, 1.0f), glow * 0.45f);
        });
        gloss(p, shape, Vec2(size * 0.45f, size * 0.7f), Vec2(size * 0.32f, size * 0.17f), 8.0f, 0.6f);
        return make("star", p);
    });
}

std::shared_ptr<Sprite> starOutline() {
    return cached("starOutline", [] {
        const float size = 256.0f;
        ArtPainter p(256, 256);
        const Field shape = starShape(size);
        p.fill(shape, Color(0.0f, 0.0f, 0.0f, 0.16f));
        // Turns the edge into a band: the value is negative where the star's distance lies between
        // -9 and 3, so the line is 12 pixels wide, 9 of them inside.
        p.fill([&](Vec2 q) { return std::abs(shape(q) + 3.0f) - 6.0f; },
               [&](Vec2 q) { return verticalGradient(q.y, 0.0f, size, Color(0.86f, 0.86f, 0.9f, 1.0f), kWhite); });
        // The inset of 12 exceeds the outline's 9 inner pixels, so the highlight falls on the
        // faint fill and not on the line.
        gloss(p, shape, Vec2(size * 0.45f, size * 0.7f), Vec2(size * 0.32f, size * 0.17f), 12.0f, 0.22f);
        return make("starOutline", p);
    });
}

std::shared_ptr<Sprite> lockIcon() {
    return cached("lock", [] {
        const int size = 128;
        ArtPainter p(size, size);
        const Vec2 bodyCentre(64.0f, 44.0f);
        const Field body = [=](Vec2 q) { return sdf::roundBox(q, bodyCentre, Vec2(40.0f, 32.0f), 10.0f); };
        const Vec2 ring(64.0f, 78.0f);
        const Field shackle = [=](Vec2 q) {
            // A ring of radius 24 and half thickness 7; the second term keeps only the half above
            // its centre.
            const float arc = sdf::intersect(std::abs(glm::length(q - ring) - 24.0f) - 7.0f, ring.y - q.y);
            // The bars continue the arc's ends at x 64 - 24 = 40 and 64 + 24 = 88 down to y 60.
            const float bars = sdf::unite(sdf::segment(q, ring + Vec2(-24.0f, 0.0f), Vec2(40.0f, 60.0f), 7.0f),
                                          sdf::segment(q, ring + Vec2(24.0f, 0.0f), Vec2(88.0f, 60.0f), 7.0f));
            return sdf::unite(arc, bars);
        };
        const Field shape = [=](Vec2 q) { return sdf::unite(body(q), shackle(q)); };
        p.shadow(shape, Vec2(0.0f, -3.0f), 4.0f, Color(0.0f, 0.0f, 0.0f, 0.22f));
        p.fill(shackle, Color(0.88f, 0.88f, 0.92f, 1.0f));
        // Filled after the shackle to hide the lower ends of its bars, since the body reaches up
        // to y 76.
        p.fill(body, [](Vec2 q) { return verticalGradient(q.y, 12.0f, 76.0f, Color(0.86f, 0.86f, 0.9f, 1.0f), kWhite); });
        const Field keyhole = [](Vec2 q) {
            return sdf::unite(sdf::circle(q, Vec2(64.0f, 50.0f), 8.0f), sdf::segment(q, Vec2(64.0f, 48.0f), Vec2(64.0f, 30.0f), 4.0f));
        };
        p.fill(keyhole, Color(0.45f, 0.42f, 0.5f, 1.0f));
        return make("lock", p);
    });
}

std::shared_ptr<Sprite> playIcon() {
    return cached("play", [] {
        const std::vector<Vec2> tri{{40.0f, 26.0f}, {100.0f, 64.0f}, {40.0f, 102.0f}};
        // Subtracting 8 grows the triangle by 8 pixels and rounds its corners, so it spans x 32 to
        // 108.
        return icon("play", 128, [tri](Vec2 q) { return sdf::polygon(q, tri) - 8.0f; });
    });
}

std::shared_ptr<Sprite> hand() {
    return cached("hand", [] {
        const int size = 160;
        ArtPainter p(size, size);
        const Field shape = [](Vec2 q) {
            float d = sdf::roundBox(q, Vec2(82.0f, 50.0f), Vec2(32.0f, 30.0f), 16.0f);         // palm
            d = sdf::unite(d, sdf::segment(q, Vec2(68.0f, 70.0f), Vec2(68.0f, 138.0f), 11.0f));  // index finger
            d = sdf::unite(d, sdf::segment(q, Vec2(89.0f, 74.0f), Vec2(91.0f, 90.0f), 11.0f));   // folded fingers
            d = sdf::unite(d, sdf::segment(q, Vec2(106.0f, 70.0f), Vec2(108.0f, 84.0f), 10.5f));
            d = sdf::unite(d, sdf::segment(q, Vec2(120.0f, 62.0f), Vec2(121.0f, 74.0f), 9.5f));
            d = sdf::unite(d, sdf::segment(q, Vec2(54.0f, 50.0f), Vec2(34.0f, 74.0f), 10.0f));   // thumb
            d = sdf::unite(d, sdf::roundBox(q, Vec2(84.0f, 20.0f), Vec2(30.0f, 10.0f), 5.0f));  // cuff
            return d;
        };
        p.shadow(shape, Vec2(3.0f, -5.0f), 6.0f, Color(0.0f, 0.0f, 0.0f, 0.3f));
        // A dark copy grown by 4.5 pixels lies under the hand; as the parts are united in one
        // field, the outline runs round the whole hand and not round each finger.
        p.fill([&](Vec2 q) { return shape(q) - 4.5f; }, Color(0.22f, 0.2f, 0.28f, 1.0f));
        p.fill(shape, [](Vec2 q) { return verticalGradient(q.y, 10.0f, 150.0f, Color(0.9f, 0.9f, 0.94f, 1.0f), kWhite); });
        // Creases between the folded fingers.
        const Field creases = [](Vec2 q) {
            // The united field has no seams where fingers overlap, so these lines draw them; the
            // first sits on the index finger's right edge, 68 + 11 = 79.
            return sdf::unite(sdf::segment(q, Vec2(79.0f, 68.0f), Vec2(79.0f, 86.0f), 1.6f),
                              sdf::unite(sdf::segment(q, Vec2(99.0f, 66.0f), Vec2(99.0f, 84.0f), 1.6f),
                                         sdf::segment(q, Vec2(114.0f, 62.0f), Vec2(114.0f, 76.0f), 1.6f)));
        };
        p.fill(creases, Color(0.6f, 0.58f, 0.66f, 1.0f));
        // Marks the top of the cuff, whose box reaches y 20 + 10 = 30.
        p.fill([](Vec2 q) { return sdf::segment(q, Vec2(56.0f, 30.0f), Vec2(112.0f, 30.0f), 1.6f); }, Color(0.6f, 0.58f, 0.66f, 1.0f));
        return make("hand", p);
    });
}

std::shared_ptr<Sprite> checkMark() {
    return cached("check", [] {
        return icon("check", 128, [](Vec2 q) {
            // Both strokes share the point (54, 38), where their round ends form the elbow.
            return sdf::unite(sdf::segment(q, Vec2(28.0f, 66.0f), Vec2(54.0f, 38.0f), 11.0f),
                              sdf::segment(q, Vec2(54.0f, 38.0f), Vec2(102.0f, 92.0f), 11.0f));
        });
    });
}

std::shared_ptr<Sprite> gear() {
    return cached("gear", [] {
        return icon("gear", 128, [](Vec2 q) {
            const Vec2 d = q - Vec2(64.0f);
            const float angle = std::atan2(d.y, d.x);
            // The cosine peaks eight times per turn, giving eight teeth. Multiplying by 2.5 and
            // clamping flattens tips and gaps and steepens the flanks between them.
            const float tooth = std::clamp(std::cos(angle * 8.0f) * 2.5f, -1.0f, 1.0f);
            // The rim's radius swings between 38 and 54. The flanks make this value change faster
            // than a true distance, which 0.8 tempers.
            const float outer = (glm::length(d) - (46.0f + 8.0f * tooth)) * 0.8f;
            return sdf::subtract(outer, sdf::circle(q, Vec2(64.0f), 17.0f));
        });
    });
}

std::shared_ptr<Sprite> arrowLeft() {
    return cached("arrowLeft", [] {
        return icon("arrowLeft", 128, [](Vec2 q) {
            // The strokes meet at the tip (42, 64). arrowRight() is the mirror image about x 64,
            // so 42 becomes 86 and 80 becomes 48; change both together.
            return sdf::unite(sdf::segment(q, Vec2(80.0f, 24.0f), Vec2(42.0f, 64.0f), 12.0f),
                              sdf::segment(q, Vec2(42.0f, 64.0f), Vec2(80.0f, 104.0f), 12.0f));
        });
    });
}

std::shared_ptr<Sprite> arrowRight() {
    return cached("arrowRight", [] {
        return icon("arrowRight", 128, [](Vec2 q) {
            return sdf::unite(sdf::segment(q, Vec2(48.0f, 24.0f), Vec2(86.0f, 64.0f), 12.0f),
                              sdf::segment(q, Vec2(86.0f, 64.0f), Vec2(48.0f, 104.0f), 12.0f));
        });
    });
}

std::shared_ptr<Sprite> minimize() {
    return cached("minimize", [] {
        return icon("minimize", 128, [](Vec2 q) {
            // With y running up, the shared point at y 58 lies below the arms at 86, so the
            // chevron points down.
            const float chevron = sdf::unite(sdf::segment(q, Vec2(36.0f, 86.0f), Vec2(64.0f, 58.0f), 12.0f),
                                             sdf::segment(q, Vec2(64.0f, 58.0f), Vec2(92.0f, 86.0f), 12.0f));
            return sdf::unite(chevron, sdf::segment(q, Vec2(38.0f, 28.0f), Vec2(90.0f, 28.0f), 11.0f));
        });
    });
}

std::shared_ptr<Sprite> progressBarFrame() {
    return cached("barFrame", [] {
        const int w = 128, h = 72;
        const float radius = 30.0f;
        ArtPainter p(w, h);
        const Vec2 c(w * 0.5f, h * 0.5f);
        const Field outer = [=](Vec2 q) { return sdf::roundBox(q, c, Vec2(w * 0.5f - 4.0f, h * 0.5f - 4.0f), radius); };
        p.shadow(outer, Vec2(0.0f, -2.0f), 3.0f, Color(0.0f, 0.0f, 0.0f, 0.2f));
        p.fill(outer, kWhite);
        // The inset of 6 leaves a white rim of that width; the trough then spans y 10 to 62, the
        // limits of its gradient.
        p.fill([&](Vec2 q) { return outer(q) + 6.0f; }, [=](Vec2 q) {
            return verticalGradient(q.y, 10.0f, h - 10.0f, Color(0.55f, 0.5f, 0.58f, 1.0f), Color(0.38f, 0.34f, 0.42f, 1.0f));
        });
        // The top and bottom borders of 36 use up the full 72 rows, so only the 52 middle columns
        // are left to stretch.
        const float b = radius + 8.0f;
        return make("barFrame", p, Vec4(b, b - 2.0f, b, b - 2.0f));
    });
}

std::shared_ptr<Sprite> progressBarFill() {
    return cached("barFill", [] {
        const int w = 512, h = 56;
        ArtPainter p(w, h);
        const Vec2 c(w * 0.5f, h * 0.5f);
        // The corner radius equals half the bar's height, 26, which makes the ends half circles.
        const Field bar = [=](Vec2 q) { return sdf::roundBox(q, c, Vec2(w * 0.5f - 2.0f, h * 0.5f - 2.0f), h * 0.5f - 2.0f); };
        p.fill(bar, [=](Vec2 q) { return verticalGradient(q.y, 2.0f, h - 2.0f, Color(0.82f, 0.82f, 0.86f, 1.0f), kWhite); });
        gloss(p, bar, Vec2(c.x, h * 0.7f), Vec2(w * 0.5f - 16.0f, h * 0.16f), 4.0f, 0.6f);
        return make("barFill", p);
    });
}

const std::vector<std::string>& names() {
    static const std::vector<std::string> all = {"panel", "pill",  "circle", "star",      "starOutline",
                                                 "lock",  "play",  "hand",   "check",     "gear",
                                                 "arrowLeft", "arrowRight", "barFrame", "barFill",
                                                 "patternDots", "patternStripes", "patternZigzag", "patternStars"};
    return all;
}

std::shared_ptr<Sprite> paint(std::string_view name) {
    // Must be cleared again after the call, or later requests would repaint their piece each time
    // and miss the shared sprites.
    paintingFresh = true;
    std::shared_ptr<Sprite> sprite = byName(name);
    paintingFresh = false;
    return sprite;
}

std::shared_ptr<Sprite> byName(std::string_view name) {
    // The transparent comparison lets a string_view be looked up without building a string. The
    // entries are functions, so filling the table paints nothing; a new piece needs its entry here
    // to be found by name.
    static const std::map<std::string, std::function<std::shared_ptr<Sprite>()>, std::less<>> makers = {
        {"panel", roundedPanel}, {"pill", pillButton}, {"circle", circle},   {"star", star},
        {"starOutline", starOutline}, {"lock", lockIcon}, {"play", playIcon}, {"hand", hand},
        {"check", checkMark}, {"gear", gear}, {"arrowLeft", arrowLeft}, {"arrowRight", arrowRight},
        {"minimize", minimize}, {"barFrame", progressBarFrame}, {"barFill", progressBarFill},
        {"patternDots", [] { return pattern(0); }}, {"patternStripes", [] { return pattern(1); }},
        {"patternZigzag", [] { return pattern(2); }}, {"patternStars", [] { return pattern(3); }},
    };
    auto it = makers.find(name);
    return it == makers.end() ? nullptr : it->second();
}

}  // namespace engine::UiArt
