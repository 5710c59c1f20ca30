#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/ui/Rect.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct TextStyle {
    float fontSize = 32.0f;  // canvas units
    Color color{0.2f, 0.2f, 0.2f, 1.0f};
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines at spaces to stay inside the box; false lets lines run out
    float lineSpacing = 1.0f;
    bool richText = true;
    // Shrinks every size (the <size> tags too) until the text fits its box, down to half size.
    bool shrinkToFit = false;
    float sizeScale = 1.0f;  // applied to every size; the shrinking sets it
    bool operator==(const TextStyle&) const = default;
};

struct PlacedGlyph {
    Rect quad;  // in the box's space, canvas units
    Rect uv;
    Color color;
    bool tagged = false;  // coloured by a <color> tag; otherwise by the style's colour
    std::shared_ptr<Texture> page;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    Vec2 size{0.0f};  // of the text block: the widest line by the sum of the line heights, canvas units
    int lineCount = 0;
    bool fontMissing = false;
};

// Lays text out in a box (canvas units). pixelScale is screen pixels per canvas unit: glyphs are
// rasterised at their size on screen so that they stay sharp, and lines start on whole pixels.
TextLayout layoutText(std::string_view text, const TextStyle& style, const Rect& box, float pixelScale);

}  // namespace engine
