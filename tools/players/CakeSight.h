#pragma once
#include <optional>
#include <vector>

#include "engine/ui/Rect.h"
#include "tools/players/Look.h"

// What a person makes of the picture of a level: where the cake stands against the backdrop and the
// board, the small view of the design at the top right, the progress bar's fill, and how alike two
// colours are under the light.
namespace sight {

// Sum of the differences of two colours' shares of red, green and blue, times 255: near 0 for one
// colour in light and in shade.
float hueGap(const engine::Rgba8& a, const engine::Rgba8& b);
int brightness(const engine::Rgba8& c);

// Pixels on a grid of `step` that belong to something, and their bounding box.
struct Shape {
    engine::Rect area;  // where the grid lies
    int step = 3;
    int columns = 0, rows = 0;
    std::vector<bool> filled;
    engine::Rect box;  // of the filled cells; empty when none
    int count = 0;

    bool at(int col, int row) const { return filled[static_cast<size_t>(row) * columns + col]; }
    engine::Vec2 point(int col, int row) const {
        return {area.x + (col + 0.5f) * step, area.y + (row + 0.5f) * step};
    }
};

// A round cake layer as it shows at a slant: the top an ellipse (half-axes a across, b up), the side a
// band of its height under the top's near rim. Places on it are (u, v) in the unit circle on the top,
// (u across, f down from the rim) on the side.
struct Drum {
    float cx = 0.0f, topY = 0.0f, a = 0.0f, b = 0.0f, side = 0.0f;  // pixels; topY: the top's middle
    struct Place {
        bool top = false;
        float u = 0.0f, v = 0.0f;
    };
    bool valid() const { return a > 8.0f && b > 1.0f && side >= 0.0f; }
    std::optional<Place> place(engine::Vec2 p) const;
    engine::Vec2 point(const Place& place) const;
};
// Reads the drum from a shape's outline: the width stops growing at the top's middle, and the bottom
// of the middle column is the near rim of the base. A cake of tiers shows as drums of growing width
// from the top down: `tier` counts them from the top; below 0 the whole shape is one drum.
Drum drumOf(const Shape& shape, int tier = -1);
int tierCount(const Shape& shape);

// The design view: the box of its plain light background, top right. None when not shown.
std::optional<engine::Rect> findPreview(const Frame& frame);
// The cake of the design inside the design view.
Shape previewCake(const Look& look, const engine::Rect& preview);
// The cake on the turntable: what is neither backdrop nor board nor interface, between the top bar
// and the controls. Shadows are left out unless `dark`: a chocolate sponge is as dark as a shadow.
Shape cake(const Look& look, const std::optional<engine::Rect>& preview, int step, bool dark = false);
// The play area between the instruction line and the controls row.
engine::Rect playArea(const Look& look);
// Whether the board's peelable film shows around `at`: a cool grey sheen where the bare board is warm.
bool filmAt(const Frame& frame, engine::Vec2 at);
// How full the progress bar is, 0..1; negative when it is not shown.
float progressFill(const Look& look);

}  // namespace sight
