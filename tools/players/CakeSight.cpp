#include "tools/players/CakeSight.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sight {
namespace {

using engine::Rect;
using engine::Rgba8;


int gap(const Rgba8& a, const Rgba8& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The backdrop is a gradient from top to bottom: a line per channel fitted to the left edge, where
// the board's rim may cover it.
struct Backdrop {
    float a[3] = {}, b[3] = {};
    Rgba8 at(float y) const {
        auto c = [&](int i) { return static_cast<std::uint8_t>(std::clamp(a[i] + b[i] * y, 0.0f, 255.0f)); };
        return {c(0), c(1), c(2), 255};
    }
};

Backdrop fitBackdrop(const Frame& frame, int y0, int y1) {
    Backdrop fit;
    std::vector<int> rows;
    for (int y = y0; y < y1; y += 2) rows.push_back(y);
    for (int pass = 0; pass < 3; ++pass) {
        double n = 0, sy = 0, syy = 0, sc[3] = {}, syc[3] = {};
        for (int y : rows) {
            const Rgba8& p = frame.at(2, y);
            if (pass > 0 && gap(p, fit.at(static_cast<float>(y))) > 18) continue;
            const double v[3] = {double(p.r), double(p.g), double(p.b)};
            n += 1;
            sy += y;
            syy += double(y) * y;
            for (int i = 0; i < 3; ++i) {
                sc[i] += v[i];
                syc[i] += y * v[i];
            }
        }
        const double d = n * syy - sy * sy;
        if (n < 2 || std::abs(d) < 1e-6) break;
        for (int i = 0; i < 3; ++i) {
            fit.b[i] = static_cast<float>((n * syc[i] - sy * sc[i]) / d);
            fit.a[i] = static_cast<float>((sc[i] - fit.b[i] * sy) / n);
        }
    }
    return fit;
}

// The board's film: a light, cool grey. Cream, the board and the backdrop are all warmer or brighter.
bool filmColour(const Rgba8& p) {
    const int spread = std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
    return p.g >= p.r + 3 && p.b + 12 >= p.r && spread < 25 && p.r < 245 && p.r + p.g + p.b > 550;
}

Shape grid(const Rect& area, int step) {
    Shape s;
    s.area = area;
    s.step = step;
    s.columns = std::max(0, static_cast<int>(area.width) / step);
    s.rows = std::max(0, static_cast<int>(area.height) / step);
    s.filled.assign(static_cast<size_t>(s.columns) * s.rows, false);
    return s;
}

// The box of the filled cells, leaving out rows and columns with only a stray cell or two.
void bound(Shape& s, int least = 2) {
    int c0 = s.columns, c1 = -1, r0 = s.rows, r1 = -1;
    std::vector<int> perColumn(s.columns, 0), perRow(s.rows, 0);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
            if (s.at(c, r)) {
                ++perColumn[c];
                ++perRow[r];
                ++s.count;
            }
    for (int c = 0; c < s.columns; ++c)
        if (perColumn[c] > least) c0 = std::min(c0, c), c1 = std::max(c1, c);
    for (int r = 0; r < s.rows; ++r)
        if (perRow[r] > least) r0 = std::min(r0, r), r1 = std::max(r1, r);
    if (c1 < 0 || r1 < 0) return;
    s.box = {s.area.x + c0 * s.step, s.area.y + r0 * s.step, float((c1 - c0 + 1) * s.step), float((r1 - r0 + 1) * s.step)};
}

}  // namespace

std::optional<Drum::Place> Drum::place(engine::Vec2 p) const {
    const float u = (p.x - cx) / a;
    if (std::abs(u) > 1.0f) return std::nullopt;
    const float v = (p.y - topY) / b;
    if (u * u + v * v <= 1.0f) return Place{true, u, v};
    if (v > 0.0f) return std::nullopt;
    const float f = (topY - b * std::sqrt(1.0f - u * u) - p.y) / std::max(side, 1.0f);
    if (f < 0.0f || f > 1.0f) return std::nullopt;
    return Place{false, u, f};
}

engine::Vec2 Drum::point(const Place& place) const {
    if (place.top) return {cx + place.u * a, topY + place.v * b};
    return {cx + place.u * a, topY - b * std::sqrt(std::max(0.0f, 1.0f - place.u * place.u)) - place.v * side};
}

namespace {

// Each row's first and last filled column; none (to < 0) for stray cells and for a backdrop the fit
// missed, a row full from edge to edge.
struct Rows {
    std::vector<int> from, to;
    int width(int r) const { return to[r] < 0 ? 0 : to[r] - from[r] + 1; }
};

Rows rowsOf(const Shape& s) {
    Rows rows{std::vector<int>(s.rows, s.columns), std::vector<int>(s.rows, -1)};
    for (int r = 0; r < s.rows; ++r) {
        int n = 0;
        for (int c = 0; c < s.columns; ++c)
            if (s.at(c, r)) rows.from[r] = std::min(rows.from[r], c), rows.to[r] = std::max(rows.to[r], c), ++n;
        if (n <= 2 || rows.to[r] - rows.from[r] + 1 >= s.columns * 0.95f) rows.from[r] = s.columns, rows.to[r] = -1;
    }
    return rows;
}

// Rows, top down, where a wider tier shows under a narrower one: after a few rows of one width (the
// upper tier's side), rows a tenth wider than that.
std::vector<int> tierStarts(const Rows& rows) {
    std::vector<int> starts;
    int widest = 0, flat = 0, side = 0;
    for (int r = static_cast<int>(rows.to.size()) - 1; r >= 0; --r) {
        const int w = rows.width(r);
        if (w == 0) continue;
        if (side > 0 && r >= 1 && w > side * 1.1f && rows.width(r - 1) > side * 1.1f) {
            // The wider tier begins where the width first left the side's.
            int first = r;
            while (first + 1 < static_cast<int>(rows.to.size()) && rows.width(first + 1) > side * 1.03f) ++first;
            starts.push_back(first);
            widest = w;
            flat = side = 0;
            continue;
        }
        flat = w >= widest * 0.97f && w <= widest * 1.03f ? flat + 1 : 0;
        widest = std::max(widest, w);
        if (flat >= 3) side = std::max(side, widest);
    }
    return starts;
}

// One tier's drum from the rows between `lo` and `hi`. A lower tier's top hides under the tier above:
// it is seen at the slant of `top`, the top tier's drum, its middle a little under the first row that
// is nearly as wide as it.
Drum readTier(const Shape& s, Rows rows, int lo, int hi, const Drum* top) {
    Drum d;
    for (int r = 0; r < s.rows; ++r)
        if (r < lo || r > hi) rows.from[r] = s.columns, rows.to[r] = -1;
    const std::vector<int>& from = rows.from;
    const std::vector<int>& to = rows.to;
    int widest = 0, topRow = -1;
    for (int r = 0; r < s.rows; ++r) widest = std::max(widest, rows.width(r));
    // The top row is the first as wide as a fifth of the cake: a tool's handle above it is narrower.
    for (int r = 0; r < s.rows; ++r)
        if (rows.width(r) > 0 && rows.width(r) >= widest / 5) topRow = r;
    if (topRow < 0) return d;
    // The top's outline is half an ellipse: a row h below the top that is q of the full width gives
    // b = h / (1 - sqrt(1 - q^2)); the median over the rows between a third and nine tenths wide.
    const float topEdge = s.point(0, topRow).y + s.step * 0.5f;
    std::vector<float> halfHeights;
    int middleRow = topRow;
    for (int r = topRow; r >= 0 && to[r] >= 0; --r) {
        const float q = float(to[r] - from[r] + 1) / float(widest);
        if (q >= 0.96f) {
            middleRow = r;
            break;
        }
        if (q > 0.3f && q < 0.9f) halfHeights.push_back((topEdge - s.point(0, r).y) / (1.0f - std::sqrt(1.0f - q * q)));
    }
    d.a = widest * s.step * 0.5f;
    d.cx = s.area.x + (from[middleRow] + to[middleRow] + 1) * 0.5f * s.step;
    if (top) {
        d.b = std::max(1.0f, top->b * d.a / std::max(1.0f, top->a));
        d.topY = s.point(0, middleRow).y - 0.28f * d.b;
    } else if (!halfHeights.empty()) {
        std::nth_element(halfHeights.begin(), halfHeights.begin() + halfHeights.size() / 2, halfHeights.end());
        d.b = std::max(1.0f, halfHeights[halfHeights.size() / 2]);
        d.topY = topEdge - d.b;
    } else {
        d.b = std::max(1.0f, topEdge - s.point(0, middleRow).y);
        d.topY = topEdge - d.b;
    }
    middleRow = std::clamp(static_cast<int>((d.topY - s.area.y) / s.step), 0, s.rows - 1);
    // The side's height from columns across the middle: the median, as the tool may hang over a few.
    std::vector<float> heights;
    for (int column = 0; column < s.columns; ++column) {
        const float u = (s.point(column, 0).x - d.cx) / d.a;
        if (std::abs(u) > 0.6f || !s.at(column, middleRow)) continue;
        int bottomRow = middleRow;
        while (bottomRow > 0 && s.at(column, bottomRow - 1)) --bottomRow;
        heights.push_back(d.topY - s.point(0, bottomRow).y + s.step * 0.5f - d.b * std::sqrt(1.0f - u * u));
    }
    if (heights.empty()) return d;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    d.side = heights[heights.size() / 2];
    return d;
}

}  // namespace

int tierCount(const Shape& s) { return 1 + static_cast<int>(tierStarts(rowsOf(s)).size()); }

Drum drumOf(const Shape& s, int tier) {
    const Rows rows = rowsOf(s);
    const std::vector<int> starts = tierStarts(rows);
    const int last = static_cast<int>(starts.size());
    if (tier < 0) return readTier(s, rows, 0, s.rows - 1, nullptr);
    tier = std::min(tier, last);
    // Tier t runs from its start, where the tier above ends, down to the start of the tier below it.
    auto lo = [&](int t) { return t < last ? starts[t] + 1 : 0; };
    auto hi = [&](int t) { return t == 0 ? s.rows - 1 : starts[t - 1]; };
    const Drum top = readTier(s, rows, lo(0), hi(0), nullptr);
    if (last == 0) return top;
    Drum d = tier == 0 ? top : readTier(s, rows, lo(tier), hi(tier), &top);
    // The tiers are of one height, and only the lowest one's side shows whole.
    if (tier < last) d.side = readTier(s, rows, lo(last), hi(last), &top).side;
    return d;
}

float hueGap(const Rgba8& a, const Rgba8& b) {
    const float sa = a.r + a.g + a.b + 1.0f, sb = b.r + b.g + b.b + 1.0f;
    return 255.0f * (std::abs(a.r / sa - b.r / sb) + std::abs(a.g / sa - b.g / sb) + std::abs(a.b / sa - b.b / sb));
}

int brightness(const Rgba8& c) { return c.r + c.g + c.b; }

namespace {

const Rgba8 kPreviewBackground{255, 242, 247, 255};

// The design view's plain background as other eyes see it: the light colour most common in `area`,
// where the backdrop is a gradient of many.
Rgba8 previewBackground(const Frame& frame, const Rect& area) {
    std::vector<std::uint32_t> light;
    for (int y = int(area.y); y < int(area.y + area.height); y += 3)
        for (int x = int(area.x); x < int(area.x + area.width); x += 3)
            if (frame.inside(x, y) && brightness(frame.at(x, y)) > 690) {
                const Rgba8& p = frame.at(x, y);
                light.push_back(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
    if (light.empty()) return {255, 242, 247, 255};
    std::sort(light.begin(), light.end());
    std::uint32_t best = light.front();
    size_t bestRun = 0;
    for (size_t i = 0; i < light.size();) {
        size_t j = i;
        while (j < light.size() && light[j] == light[i]) ++j;
        if (j - i > bestRun) bestRun = j - i, best = light[i];
        i = j;
    }
    return {std::uint8_t(best >> 16), std::uint8_t(best >> 8 & 255), std::uint8_t(best & 255), 255};
}

}  // namespace

std::optional<Rect> findPreview(const Frame& frame) {
    const Rect quarter{frame.width * 0.5f, frame.height * 0.5f, frame.width * 0.5f, frame.height * 0.5f};
    auto boxOf = [&](const Rgba8& background) -> std::optional<Rect> {
        Shape s = grid(quarter, 2);
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) {
                const engine::Vec2 p = s.point(c, r);
                s.filled[static_cast<size_t>(r) * s.columns + c] = gap(frame.at(int(p.x), int(p.y)), background) <= 3;
            }
        bound(s, 10);
        // A band of the backdrop's gradient runs across the whole corner; the view stands inside it.
        if (s.box.width < 40 || s.box.height < 40 || s.box.width > quarter.width * 0.9f) return std::nullopt;
        return s.box;
    };
    if (const std::optional<Rect> seen = boxOf(kPreviewBackground)) return seen;
    return boxOf(previewBackground(frame, quarter));
}

Shape previewCake(const Look& look, const Rect& preview) {
    const Rgba8 background = previewBackground(look.frame, preview);
    Shape s = grid(preview, 2);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            const engine::Vec2 p = s.point(c, r);
            // The progress bar and its stars reach over the view's top.
            bool covered = false;
            for (const engine::UiElement& e : look.ui) covered = covered || (!e.banner && e.rect.contains(p));
            s.filled[static_cast<size_t>(r) * s.columns + c] =
                !covered && gap(look.frame.at(int(p.x), int(p.y)), background) > 12;
        }
    bound(s);
    return s;
}

Rect playArea(const Look& look) {
    const float h = static_cast<float>(look.frame.height);
    float bottom = 0.0f, top = h * 0.85f;
    for (const engine::UiElement& e : look.ui) {
        if (e.banner) continue;
        if (e.rect.y + e.rect.height < h * 0.3f) bottom = std::max(bottom, e.rect.y + e.rect.height);
        if (e.name == "Instruction" || e.name == "ProgressBar") top = std::min(top, e.rect.y);
    }
    return {0.0f, bottom, static_cast<float>(look.frame.width), std::max(0.0f, top - bottom)};
}

Shape cake(const Look& look, const std::optional<Rect>& preview, int step, bool dark) {
    const Frame& f = look.frame;
    const Rect area = playArea(look);
    Shape s = grid(area, step);
    if (s.rows == 0) return s;
    const Backdrop backdrop = fitBackdrop(f, int(area.y), int(area.y + area.height));
    // The board's colour where its rim reaches the screen's edge; its shaded rim and the cake's shadow
    // on it are the same colour, darker.
    // The most common colour of the left edge that is not the backdrop: the rim's shading takes few rows.
    std::vector<Rgba8> edge;
    for (int y = int(area.y); y < int(area.y + area.height); y += 2)
        if (gap(f.at(2, y), backdrop.at(float(y))) > 24) edge.push_back(f.at(2, y));
    Rgba8 board{0, 0, 0, 0};
    int most = 0;
    for (const Rgba8& e : edge) {
        const int alike = static_cast<int>(std::count_if(edge.begin(), edge.end(), [&](const Rgba8& o) { return gap(e, o) <= 4; }));
        if (alike > most) most = alike, board = e;
    }
    std::vector<const engine::UiElement*> overlays;
    for (const engine::UiElement& e : look.ui)
        if (!e.banner && e.rect.y < area.y + area.height && e.rect.y + e.rect.height > area.y) overlays.push_back(&e);
    for (int r = 0; r < s.rows; ++r) {
        const int y = std::min(f.height - 1, int(s.point(0, r).y));
        const Rgba8 back = backdrop.at(float(y));
        for (int c = 0; c < s.columns; ++c) {
            const engine::Vec2 p = s.point(c, r);
            const int x = std::min(f.width - 1, int(p.x));
            const Rgba8& px = f.at(x, y);
            // The backdrop is lighter towards the middle: the same hue, a little brighter.
            if ((hueGap(px, back) < 7.0f && std::abs(brightness(px) - brightness(back)) < 60) || (!dark && brightness(px) < 320)) continue;
            if (board.a != 0 && hueGap(px, board) < 9.0f && brightness(px) < brightness(board) + 25) continue;
            if (filmColour(px)) continue;
            if (preview && preview->contains(p)) continue;
            bool covered = false;
            for (const engine::UiElement* e : overlays) covered = covered || e->rect.contains(p);
            if (!covered) s.filled[static_cast<size_t>(r) * s.columns + c] = true;
        }
    }
    bound(s);
    return s;
}

bool filmAt(const Frame& frame, engine::Vec2 at) {
    int film = 0, all = 0;
    for (int dy = -8; dy <= 8; dy += 2)
        for (int dx = -8; dx <= 8; dx += 2) {
            const int x = int(at.x) + dx, y = int(at.y) + dy;
            if (!frame.inside(x, y)) continue;
            const Rgba8& p = frame.at(x, y);
            ++all;
            if (filmColour(p)) ++film;
        }
    return all > 0 && film * 2 > all;
}

float progressFill(const Look& look) {
    const engine::UiElement* bar = look.find("ProgressBar");
    if (!bar || bar->rect.width < 20) return -1.0f;
    const int y = int(bar->rect.y + bar->rect.height * 0.5f);
    const int x0 = int(bar->rect.x) + 6, x1 = int(bar->rect.x + bar->rect.width) - 6;
    int filled = 0, all = 0;
    for (int x = x0; x < x1; ++x) {
        if (!look.frame.inside(x, y)) continue;
        const Rgba8& p = look.frame.at(x, y);
        const int spread = std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
        ++all;
        // The empty track is a dull grey; the fill is the theme's colour.
        if (spread > 45) ++filled;
    }
    return all > 0 ? float(filled) / float(all) : -1.0f;
}

}  // namespace sight
