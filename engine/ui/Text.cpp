/*
 * Lays out text into glyph quads and caches the result. populate() and layout() both go through
 * layoutIn(), which rebuilds only when the text, style, box or pixel scale differs from the stored
 * key. Colour stays out of the key and is applied while drawing.
 */
#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Text::Text() {
    color = Color(0.2f, 0.2f, 0.2f, 1.0f);
    raycastTarget = false;
}

void Text::reflect(Reflector& r) {
    reflectGraphic(r);
    r.value("text", text);
    r.value("fontSize", fontSize);
    r.enumeration("alignment", alignment,
                  {TextAnchor::UpperLeft, TextAnchor::UpperCenter, TextAnchor::UpperRight, TextAnchor::MiddleLeft,
                   TextAnchor::MiddleCenter, TextAnchor::MiddleRight, TextAnchor::LowerLeft, TextAnchor::LowerCenter,
                   TextAnchor::LowerRight});
    r.value("wrap", wrap);
    r.value("lineSpacing", lineSpacing);
    r.value("bold", bold);
    r.value("richText", richText);
    r.value("shrinkToFit", shrinkToFit);
}

TextStyle Text::style() const {
    TextStyle s;
    s.fontSize = fontSize;
    s.color = Color(1.0f);  // applied at draw time, so that colour animations do not re-layout
    s.bold = bold;
    s.alignment = alignment;
    s.wrap = wrap;
    s.lineSpacing = lineSpacing;
    s.richText = richText;
    s.shrinkToFit = shrinkToFit;
    return s;
}

const TextLayout& Text::layoutIn(const Rect& box, float pixelScale) {
    const TextStyle s = style();
    // hasLayout_ covers the first call, when the key has not been filled yet. A new field that
    // affects layout must also be set in style(), or changing it would leave the old layout in
    // use.
    if (hasLayout_ && key_.text == text && key_.style == s && key_.box == box && key_.pixelScale == pixelScale) return layout_;
    layout_ = layoutText(text, s, box, pixelScale);
    key_ = Key{text, s, box, pixelScale};
    hasLayout_ = true;
    return layout_;
}

const TextLayout& Text::layout() {
    const Vec2 screen = currentScreenSize();
    const Canvas* canvas = gameObject()->getComponentInParent<Canvas>();
    return layoutIn(uiLocalRect(*gameObject(), screen), canvas ? canvas->scaleFactor(screen) : 1.0f);
}

Vec2 Text::preferredSize() {
    const Canvas* canvas = gameObject()->getComponentInParent<Canvas>();
    TextStyle s = style();
    s.wrap = false;
    // Calls layoutText directly, because going through layoutIn() would replace the cached layout
    // with this unwrapped one and force a rebuild at the next draw.
    return layoutText(text, s, Rect{}, canvas ? canvas->scaleFactor() : 1.0f).size;
}

void Text::populate(UiGeometry& out, const UiNode& node) {
    const TextLayout& l = layoutIn(node.rect, node.pixelScale);
    const Color base = drawColor(node);
    if (base.a <= 0.0f) return;
    for (const PlacedGlyph& g : l.glyphs) {
        Color c = base;
        // A colour tag replaces the Text's own RGB but still takes the tint. Its alpha multiplies
        // the base alpha, so tagged words fade with the rest: 0.5 under a base of 0.5 draws at
        // 0.25.
        if (g.tagged) c = Color(g.color.r * tint.r, g.color.g * tint.g, g.color.b * tint.b, g.color.a * base.a);
        // Set for each glyph because glyphs of one text may lie on different pages.
        out.setTexture(g.page);
        out.addQuad(g.quad, g.uv, c);
    }
}

}  // namespace engine
