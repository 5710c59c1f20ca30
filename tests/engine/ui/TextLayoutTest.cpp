/*
 * Lays out strings with layoutText and checks line counts, sizes, glyph quads and colours. A style
 * from styled and a box go in, and boundsOf reduces the placed glyphs to one rectangle where
 * position matters. Glyph shapes come from the font, so many checks compare two layouts or allow a
 * tolerance. The font files are shared by the whole process, so the test that swaps them has to
 * restore them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "UiFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"

using namespace engine;

namespace {

struct Bounds {
    Vec2 min{1e9f}, max{-1e9f};
};

// This is the extent of the drawn quads, while the layout's own size also counts the full line
// height. Without glyphs the bounds stay inverted, so callers need text that draws something.
Bounds boundsOf(const TextLayout& l) {
    Bounds b;
    for (const PlacedGlyph& g : l.glyphs) {
        b.min = glm::min(b.min, g.quad.min());
        b.max = glm::max(b.max, g.quad.max());
    }
    return b;
}

// Sets size, alignment and wrapping explicitly, so the expected numbers do not hang on those
// defaults of TextStyle.
TextStyle styled(TextAnchor alignment = TextAnchor::UpperLeft, bool wrap = true) {
    TextStyle s;
    s.fontSize = 32.0f;
    s.alignment = alignment;
    s.wrap = wrap;
    return s;
}

const Rect kBox{0, 0, 400, 300};

}  // namespace

// Everything here runs without a GL context: layout measures glyphs with FreeType alone.
TEST(TextLayoutTest, MeasuresAndPlacesGlyphs) {
    const TextLayout l = layoutText("Hello world", styled(), kBox, 1.0f);
    ASSERT_FALSE(l.fontMissing);
    EXPECT_EQ(l.glyphs.size(), 10u);  // the space has nothing to draw
    EXPECT_EQ(l.lineCount, 1);
    EXPECT_GT(l.size.x, 100.0f);
    EXPECT_LT(l.size.x, 250.0f);
    EXPECT_NEAR(l.size.y, 32.0f * 1.16f, 2.0f);  // DejaVu's line height
    // Glyphs on the atlas keep their pixel size: the quad is as big as its texture area.
    const PlacedGlyph& h = l.glyphs[0];
    ASSERT_TRUE(h.page);
    // Texture coordinates are fractions of a page, so multiplying by the page size gives pixels.
    // They equal canvas units here because the scale is 1.
    EXPECT_NEAR(h.quad.width, h.uv.width * Font::kPageSize, 1e-3f);
}

TEST(TextLayoutTest, WrapsAtSpacesInsideTheBox) {
    const char* sentence = "The quick brown fox jumps over the lazy dog again and again";
    const TextLayout wrapped = layoutText(sentence, styled(), kBox, 1.0f);
    EXPECT_GE(wrapped.lineCount, 3);
    EXPECT_LE(boundsOf(wrapped).max.x, kBox.width);
    // Both the drawn quads and the reported width must stay inside, since a caller may rely on
    // either.
    EXPECT_LE(wrapped.size.x, kBox.width);

    const TextLayout oneLine = layoutText(sentence, styled(TextAnchor::UpperLeft, false), kBox, 1.0f);
    EXPECT_EQ(oneLine.lineCount, 1);
    // Without wrapping the line runs past the box; it is neither cut off nor shrunk.
    EXPECT_GT(boundsOf(oneLine).max.x, kBox.width);

    // A word longer than the box breaks inside itself rather than running out.
    const TextLayout longWord = layoutText("Supercalifragilisticexpialidocious", styled(), {0, 0, 120, 300}, 1.0f);
    EXPECT_GE(longWord.lineCount, 3);
    EXPECT_LE(boundsOf(longWord).max.x, 120.0f);

    const TextLayout breaks = layoutText("a\n\nb\n", styled(), kBox, 1.0f);
    // The lines are "a", an empty one, "b", and another empty one opened by the trailing newline.
    EXPECT_EQ(breaks.lineCount, 4);
}

TEST(TextLayoutTest, AlignsToNineAnchors) {
    struct Case {
        TextAnchor anchor;
        int column, row;  // 0 left/upper, 1 centre/middle, 2 right/lower
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::UpperRight, 2, 0},
        {TextAnchor::MiddleLeft, 0, 1},  {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
        {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerCenter, 1, 2}, {TextAnchor::LowerRight, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        const TextLayout l = layoutText("Mmm", styled(c.anchor), kBox, 1.0f);
        const Bounds b = boundsOf(l);
        const float centreX = (b.min.x + b.max.x) * 0.5f, centreY = (b.min.y + b.max.y) * 0.5f;
        // The limits leave room for the gap between a glyph's ink and its advance box.
        if (c.column == 0) { EXPECT_LT(b.min.x, 6.0f); }
        if (c.column == 1) { EXPECT_NEAR(centreX, 200.0f, 3.0f); }
        if (c.column == 2) { EXPECT_GT(b.max.x, 394.0f); }
        if (c.row == 0) { EXPECT_GT(b.max.y, 300.0f - 12.0f); }
        // The line box is what gets centred. Its room for descenders, which "Mmm" does not use,
        // moves the ink off the exact middle, so the tolerance is wider than for the columns.
        if (c.row == 1) { EXPECT_NEAR(centreY, 150.0f, 6.0f); }
        if (c.row == 2) { EXPECT_LT(b.min.y, 12.0f); }
        EXPECT_TRUE(b.max.y <= 300.0f && b.min.y >= 0.0f);
    }
}

TEST(TextLayoutTest, RichTextAndBoldChangeTheGlyphs) {
    const TextLayout l = layoutText("<size=64>A</size>A<color=#961672>A</color>", styled(), kBox, 1.0f);
    ASSERT_EQ(l.glyphs.size(), 3u);
    // Size 64 against the style's 32 gives a ratio of 2; the slack covers rounding to whole
    // pixels.
    EXPECT_NEAR(l.glyphs[0].quad.height / l.glyphs[1].quad.height, 2.0f, 0.15f);
    EXPECT_FALSE(l.glyphs[1].tagged);
    EXPECT_TRUE(l.glyphs[2].tagged);
    EXPECT_EQ(l.glyphs[2].color, *colorFromHex("#961672"));
    // Mixed sizes share one baseline.
    EXPECT_NEAR(l.glyphs[0].quad.y, l.glyphs[1].quad.y, 1.0f);

    TextStyle bold = styled();
    bold.bold = true;
    // Bold from the style and bold from a tag must both reach the measuring, not just the drawing,
    // or centred bold text would sit off centre.
    EXPECT_GT(layoutText("Well Done", bold, kBox, 1.0f).size.x, layoutText("Well Done", styled(), kBox, 1.0f).size.x);
    EXPECT_GT(layoutText("<b>Well Done</b>", styled(), kBox, 1.0f).size.x, layoutText("Well Done", styled(), kBox, 1.0f).size.x);
}

TEST(TextLayoutTest, RasterisesAtScreenSizeButLaysOutInCanvasUnits) {
    const TextLayout small = layoutText("Nice Work!", styled(), kBox, 1.0f);
    const TextLayout big = layoutText("Nice Work!", styled(), kBox, 2.0f);
    // Scale 2 rasterises the glyphs at 64 pixels and divides back to canvas units. The widths
    // differ slightly because glyph metrics round at each pixel size.
    EXPECT_NEAR(big.size.x / small.size.x, 1.0f, 0.05f);
    EXPECT_NEAR(big.glyphs[0].uv.width / small.glyphs[0].uv.width, 2.0f, 0.2f);
}

TEST(TextLayoutTest, DecodesUtf8AndReplacesBrokenBytes) {
    // For the two-byte form, 0xc3 gives the bits 3 and 0xa9 gives 0x29, so 3 * 64 + 0x29 = 0xe9.
    EXPECT_EQ(decodeUtf8("a\xc3\xa9\xe2\x82\xac"), U"a\u00e9\u20ac");
    EXPECT_EQ(decodeUtf8("\xff"), U"\ufffd");
    // Each rejected byte becomes its own replacement character, so two bytes give two and the
    // surrogate's three give three.
    EXPECT_EQ(decodeUtf8("\xe2\x82"), U"\ufffd\ufffd");  // cut short
    EXPECT_EQ(decodeUtf8("\xc0\xaf"), U"\ufffd\ufffd");  // overlong
    EXPECT_EQ(decodeUtf8("\xed\xa0\x80"), U"\ufffd\ufffd\ufffd");  // a surrogate
    EXPECT_FALSE(layoutText("\xff\xfe\xe2", styled(), kBox, 1.0f).fontMissing);
}

class MissingFontTest : public UiTest {
protected:
    // Runs even when an assertion ends the test early, so later tests in the process get working
    // fonts again.
    ~MissingFontTest() override { Fonts::reset(); }
};

TEST_F(MissingFontTest, TextsDrawNothingWithoutAFont) {
    // Capturing starts before the files are swapped, so an error counts whether it is logged at
    // the swap or at the first layout.
    Log::Capture log;
    Fonts::useFiles("/nonexistent/DejaVuSans.ttf", "/nonexistent/DejaVuSans-Bold.ttf");
    auto* text = place("Label", nullptr, {0, 0}, {300, 100})->addComponent<Text>();
    text->text = "Level 1";
    EXPECT_TRUE(text->layout().fontMissing);
    EXPECT_TRUE(text->layout().glyphs.empty());
    UiGeometry g;
    UiNode node;
    node.rect = Rect{0, 0, 300, 100};
    text->populate(g, node);
    EXPECT_TRUE(g.vertices().empty());
    // Layout runs several times in this test, so the number of errors is left open.
    EXPECT_GE(log.count(LogLevel::Error), 1);

    Fonts::reset();
    // The earlier failure must not stick: after the reset the same text finds a font.
    EXPECT_FALSE(layoutText("Level 1", styled(), kBox, 1.0f).fontMissing);
}

// A long word, a tagged second line and a number too wide for a small pill all end up inside their
// boxes once shrinking is on; text that fits keeps its size.
TEST(TextLayoutTest, ShrinkToFitKeepsTextInsideItsBox) {
    struct Case {
        const char* text;
        Rect box;
    };
    for (const Case& c : {Case{"Unbelievable", {0, 0, 120, 40}}, Case{"Erase all progress?\n<size=40>Sure?</size>", {0, 0, 300, 70}},
                          Case{"1234567", {0, 0, 60, 40}}}) {
        SCOPED_TRACE(c.text);
        TextStyle style = styled(TextAnchor::MiddleCenter);
        const Bounds plain = boundsOf(layoutText(c.text, style, c.box, 2.0f));
        // Proves that the text overflows before shrinking, as the later checks would otherwise
        // hold trivially. Wrapping is on, so a long word may overflow in height rather than width.
        EXPECT_TRUE(plain.max.x - plain.min.x > c.box.width || plain.max.y - plain.min.y > c.box.height) << "too big at first";
        style.shrinkToFit = true;
        const Bounds fitted = boundsOf(layoutText(c.text, style, c.box, 2.0f));
        // Half a canvas unit is one pixel at scale 2, which allows for glyphs snapped to the pixel
        // grid.
        EXPECT_GE(fitted.min.x, c.box.x - 0.5f);
        EXPECT_GE(fitted.min.y, c.box.y - 0.5f);
        EXPECT_LE(fitted.max.x, c.box.x + c.box.width + 0.5f);
        EXPECT_LE(fitted.max.y, c.box.y + c.box.height + 0.5f);
    }
    TextStyle style = styled(TextAnchor::MiddleCenter);
    const TextLayout plain = layoutText("Fits", style, kBox, 1.0f);
    style.shrinkToFit = true;
    // Exact equality is intended: text that already fits must not be rescaled even slightly.
    EXPECT_EQ(layoutText("Fits", style, kBox, 1.0f).size, plain.size);
}
