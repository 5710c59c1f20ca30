/*
 * Turns a string into positioned glyph quads. styledChars flattens the text into one list of
 * characters, breakLines cuts that list into index ranges, and layoutText stacks the lines in the
 * box and emits the quads. Measuring is done in screen pixels with y pointing up, and only the
 * results are divided by pixelScale to give canvas units. The pen advances by the same kerning and
 * advance rules in measure, breakLines and the placing loop, so a change to one must be made in
 * all three or widths and positions stop agreeing.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Font.h"
#include "engine/ui/RichText.h"

namespace engine {
namespace {

// One character after tags and sizes are resolved. glyph is null for a newline only; breakLines
// keeps newlines out of every line's range, so code that walks a line may dereference it.
struct Char {
    char32_t code;
    Font* font;
    int pixelSize;
    Color color;
    bool tagged;
    const GlyphMetrics* glyph;
};

struct Line {
    size_t begin = 0, end = 0;  // chars [begin, end)
    float width = 0;            // pixels, trailing spaces left out
    LineMetrics metrics;
};

bool sameFace(const Char& a, const Char& b) { return a.font == b.font && a.pixelSize == b.pixelSize; }

// Width in pixels of chars [begin, end), trailing spaces left out.
float measure(const std::vector<Char>& chars, size_t begin, size_t end) {
    while (end > begin && chars[end - 1].code == U' ') --end;
    // The trimmed end keeps spaces before a break from shifting centred or right-aligned lines.
    float pen = 0;
    for (size_t i = begin; i < end; ++i) {
        if (i > begin && sameFace(chars[i - 1], chars[i]))
            pen += chars[i].font->kerning(*chars[i - 1].glyph, *chars[i].glyph, chars[i].pixelSize);
        pen += chars[i].glyph->advance;
    }
    return pen;
}

// Returns an empty list both for empty text and for a missing font; fontMissing tells the two
// apart.
std::vector<Char> styledChars(std::string_view text, const TextStyle& style, float pixelScale, bool& fontMissing) {
    std::vector<TextSpan> spans;
    if (style.richText) spans = parseRichText(text);
    else spans.push_back(TextSpan{std::string(text), std::nullopt, std::nullopt, false});
    std::vector<Char> chars;
    for (const TextSpan& span : spans) {
        Font* font = Fonts::get(style.bold || span.bold);
        if (!font) {
            fontMissing = true;
            return {};
        }
        const float units = span.size.value_or(style.fontSize) * style.sizeScale;
        // 32 units at pixelScale 1.5 become 48 pixels. The lower bound of 1 keeps tiny text from
        // asking the font for size 0.
        const int pixelSize = std::clamp(static_cast<int>(std::lround(units * pixelScale)), 1, Font::kMaxPixelSize);
        Color color = style.color;
        // A tag replaces the colour but its alpha is multiplied by the style's, so fading the
        // label fades tagged words too: 0.5 in the tag and 0.8 in the style give 0.4.
        if (span.color) color = Color(span.color->r, span.color->g, span.color->b, span.color->a * style.color.a);
        for (char32_t c : decodeUtf8(span.text)) {
            // Dropping the carriage return makes a CR LF pair count as one line break.
            if (c == U'\r') continue;
            if (c == U'\t') c = U' ';
            // The address is held until the layout is finished, so the font's glyph references
            // must stay valid while further glyphs are fetched.
            const GlyphMetrics* g = c == U'\n' ? nullptr : &font->glyph(c, pixelSize);
            chars.push_back({c, font, pixelSize, color, span.color.has_value(), g});
        }
    }
    return chars;
}

// Greedy wrapping: characters are added until one no longer fits, then the line is cut at its last
// space. The result has at least one line, and text ending in a newline gets an empty last line:
// "a\n" gives two.
std::vector<Line> breakLines(const std::vector<Char>& chars, float boxWidth, bool wrap) {
    std::vector<Line> lines;
    size_t begin = 0;
    auto close = [&](size_t end, size_t nextBegin) {
        lines.push_back({begin, end, measure(chars, begin, end), {}});
        begin = nextBegin;
    };
    float pen = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const Char& c = chars[i];
        if (c.code == U'\n') {
            close(i, i + 1);
            pen = 0;
            continue;
        }
        float step = c.glyph->advance;
        if (i > begin && sameFace(chars[i - 1], c)) step += c.font->kerning(*chars[i - 1].glyph, *c.glyph, c.pixelSize);
        // A space never starts a new line, it just hangs over the edge. The first character of a
        // line is accepted however narrow the box is, which guarantees progress. The 0.01 absorbs
        // float error when the text fits exactly.
        if (wrap && i > begin && c.code != U' ' && pen + step > boxWidth + 0.01f) {
            size_t space = i;
            while (space > begin && chars[space - 1].code != U' ') --space;
            if (space > begin) close(space - 1, space);  // break at the last space, dropping it
            else close(i, i);                           // one long word: break inside it
            // The part of the word already walked over moves to the new line, so the pen restarts
            // at its width, or at 0 after a break inside a word. The step is recomputed because
            // the character may now be first in its line and lose its kerning.
            pen = measure(chars, begin, i);
            step = c.glyph->advance;
            if (i > begin && sameFace(chars[i - 1], c)) step += c.font->kerning(*chars[i - 1].glyph, *c.glyph, c.pixelSize);
        }
        pen += step;
    }
    close(chars.size(), chars.size());
    return lines;
}

}  // namespace

TextLayout layoutText(std::string_view text, const TextStyle& style, const Rect& box, float pixelScale) {
    TextLayout out;
    // pixelScale is a divisor below, so zero and negative values fall back to 1.
    if (pixelScale <= 0.0f) pixelScale = 1.0f;
    const std::vector<Char> chars = styledChars(text, style, pixelScale, out.fontMissing);
    if (out.fontMissing || chars.empty()) return out;
    Font* baseFont = Fonts::get(style.bold);
    const int basePixelSize =
        std::clamp(static_cast<int>(std::lround(style.fontSize * style.sizeScale * pixelScale)), 1, Font::kMaxPixelSize);

    const float boxWidth = box.width * pixelScale, boxHeight = box.height * pixelScale;
    std::vector<Line> lines = breakLines(chars, boxWidth, style.wrap);
    float total = 0, widest = 0;
    for (Line& line : lines) {
        bool any = false;
        for (size_t i = line.begin; i < line.end; ++i) {
            const LineMetrics m = chars[i].font->lineMetrics(chars[i].pixelSize);
            // The first character sets the metrics outright, so the struct's initial values never
            // take part in the comparison. Mixed sizes give a line the tallest ascent and the
            // deepest descent found in it.
            line.metrics.ascender = any ? std::max(line.metrics.ascender, m.ascender) : m.ascender;
            line.metrics.descender = any ? std::min(line.metrics.descender, m.descender) : m.descender;
            line.metrics.lineHeight = any ? std::max(line.metrics.lineHeight, m.lineHeight) : m.lineHeight;
            any = true;
        }
        // An empty line has no characters to measure and takes the height of the untagged style.
        if (!any) line.metrics = baseFont->lineMetrics(basePixelSize);
        total += line.metrics.lineHeight * style.lineSpacing;
        widest = std::max(widest, line.width);
    }
    // Too big for the box: lay it out again a little smaller (a word may wrap differently then).
    constexpr float kSmallest = 0.5f;
    const bool over = widest > boxWidth + 0.5f || total > boxHeight + 0.5f;
    // Each pass scales by 0.8 to 0.97, in small steps because wrapping changes with size. Text 400
    // pixels wide in a 300 pixel box needs 0.75 and is first tried at 0.8. Every pass shrinks by
    // at least 3 percent and stops at kSmallest, so the recursion ends even if the text still does
    // not fit.
    if (style.shrinkToFit && over && style.sizeScale > kSmallest && boxWidth > 0.0f && boxHeight > 0.0f) {
        const float need = std::min(boxWidth / std::max(widest, 1.0f), boxHeight / std::max(total, 1.0f));
        TextStyle smaller = style;
        smaller.sizeScale = std::max(kSmallest, style.sizeScale * std::clamp(need, 0.8f, 0.97f));
        return layoutText(text, smaller, box, pixelScale);
    }

    // Relies on the order of TextAnchor, three columns per row: MiddleRight is 5, so column 2 and
    // row 1.
    const int column = static_cast<int>(style.alignment) % 3;
    const int row = static_cast<int>(style.alignment) / 3;
    float top = row == 0 ? boxHeight : row == 1 ? (boxHeight + total) * 0.5f : total;
    for (const Line& line : lines) {
        const LineMetrics& m = line.metrics;
        const float lineBox = m.lineHeight * style.lineSpacing;
        // Half of the spare line height goes above the glyphs. With top 100, line box 40, ascender
        // 30 and descender -8 the spare is 2 and the baseline lands on 69.
        const float baseline = std::round(top - (lineBox - (m.ascender - m.descender)) * 0.5f - m.ascender);
        top -= lineBox;
        const float x0 = std::round(column == 0 ? 0.0f : column == 1 ? (boxWidth - line.width) * 0.5f : boxWidth - line.width);
        float pen = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Char& c = chars[i];
            if (i > line.begin && sameFace(chars[i - 1], c)) pen += c.font->kerning(*chars[i - 1].glyph, *c.glyph, c.pixelSize);
            const GlyphMetrics& g = *c.glyph;
            // Glyphs with a negative page, which have no image, emit no quad but still move the
            // pen.
            if (g.page >= 0) {
                const float left = x0 + pen + g.left, upper = baseline + g.top;
                PlacedGlyph placed;
                placed.quad = Rect{box.x + left / pixelScale, box.y + (upper - g.height) / pixelScale, g.width / pixelScale,
                                   g.height / pixelScale};
                placed.uv = g.uv;
                placed.color = c.color;
                placed.tagged = c.tagged;
                placed.page = c.font->page(g.page);
                out.glyphs.push_back(std::move(placed));
            }
            pen += g.advance;
        }
    }
    out.lineCount = static_cast<int>(lines.size());
    out.size = Vec2(widest, total) / pixelScale;
    return out;
}

}  // namespace engine
