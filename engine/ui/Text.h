#pragma once
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"

namespace engine {

// A label in DejaVu Sans (bold: DejaVu Sans Bold) with rich-text tags (see parseRichText), aligned to one
// of nine anchors of its rect and wrapped at spaces. Not a raycast target unless asked, so that labels
// never block the pointer by themselves.
class Text : public Graphic {
public:
    Text();
    const char* typeName() const override { return "Text"; }
    void reflect(Reflector& r) override;

    std::string text;
    float fontSize = 32.0f;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool bold = false;
    bool richText = true;
    bool shrinkToFit = false;  // smaller, down to half size, rather than running out of its rect

    void populate(UiGeometry& out, const UiNode& node) override;

    // The layout in this object's rect on the current Screen; kept until an input changes.
    const TextLayout& layout();
    const TextLayout& layoutIn(const Rect& box, float pixelScale);
    // Width and height of the text on one line per paragraph (no wrapping), canvas units.
    Vec2 preferredSize();

private:
    TextStyle style() const;

    struct Key {
        std::string text;
        TextStyle style;
        Rect box;
        float pixelScale = 0;
    };
    Key key_;
    TextLayout layout_;
    bool hasLayout_ = false;
};

}  // namespace engine
