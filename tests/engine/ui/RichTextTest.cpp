/*
 * Feeds strings to parseRichText and compares the spans it returns for valid, broken and crossed
 * tags. A tag styles its text when its value parses and its closer meets it as the innermost open
 * tag; otherwise its characters stay in the text. Valid and crossed input is checked span by span,
 * broken input by joining the spans again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RichText.h"

using namespace engine;

namespace {

// An unset size or color is itself an expectation: the span must then carry no such value.
struct Expected {
    std::string text;
    float size = 0;  // 0: unset
    const char* color = nullptr;
    bool bold = false;
};

// The counts must match before the loop indexes both lists. A failed ASSERT leaves this helper
// only, and the calling test goes on to its next case.
void expectSpans(const std::vector<TextSpan>& spans, const std::vector<Expected>& expected) {
    ASSERT_EQ(spans.size(), expected.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE("span " + std::to_string(i));
        EXPECT_EQ(spans[i].text, expected[i].text);
        EXPECT_EQ(spans[i].size.has_value(), expected[i].size > 0);
        if (spans[i].size) { EXPECT_FLOAT_EQ(*spans[i].size, expected[i].size); }
        EXPECT_EQ(spans[i].color.has_value(), expected[i].color != nullptr);
        // Both sides are tested because a mismatch, already reported above, would otherwise
        // dereference an empty optional or parse a null string. Comparing parsed colours lets a
        // named colour match its hex form.
        if (spans[i].color && expected[i].color) { EXPECT_EQ(*spans[i].color, *colorFromHex(expected[i].color)); }
        EXPECT_EQ(spans[i].bold, expected[i].bold);
    }
}

}  // namespace

TEST(RichTextTest, ValidTagsStyleTheirSpans) {
    struct Case {
        const char* input;
        std::vector<Expected> spans;
    };
    // Inner tags inherit what they do not set, and a closer brings the outer style back: in the
    // nested case "c" has size 20 and blue, then "d" has size 20 alone. Two openers in a row leave
    // no empty span between them.
    const Case cases[] = {
        {"plain", {{"plain"}}},
        {"<size=45>Match</size>\n<color=#961672>52%</color>", {{"Match", 45}, {"\n"}, {"52%", 0, "#961672"}}},
        {"<color=#FF000080>half</color>", {{"half", 0, "#FF000080"}}},
        {"<color='green'>ok</color>", {{"ok", 0, "#008000"}}},
        {"<color=\"magenta\">m</color><color=yellow>y</color>", {{"m", 0, "#FF00FF"}, {"y", 0, "#FFFF00"}}},
        {"<COLOR=RED>loud</COLOR>", {{"loud", 0, "#FF0000"}}},
        {"a<size=20>b<color=blue>c</color>d</size>e", {{"a"}, {"b", 20}, {"c", 20, "#0000FF"}, {"d", 20}, {"e"}}},
        {"<b>bold</b> <size=12.5>small</size>", {{"bold", 0, nullptr, true}, {" "}, {"small", 12.5f}}},
        {"<size=10><size=20>in</size>out</size>", {{"in", 20}, {"out", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        expectSpans(parseRichText(c.input), c.spans);
    }
}

TEST(RichTextTest, BrokenTagsStayPlainText) {
    // None of these holds a tag that both parses and is closed properly, so the text comes back whole.
    const char* cases[] = {
        "<size=abc>x</size>",     "<size=0>x</size>",         "<size=-5>x</size>",      "<size=>x</size>",
        "<color=#12>x</color>",   "<color=#GGGGGG>x</color>", "<color='nope'>x</color>", "<color=>x</color>",
        "<size=40>never closed",  "closed only</color>",      "<sparkle>x</sparkle>",   "a < b > c",
        "<",                      ">",                        "<<<>>>",                 "</",
        "<size=",                 "<color=#FFFFFFFFF>x</color>", "<b=1>x</b>",          "<>",
        "<size=20>x</color>",     "\xff\xfe<size=9",
    };
    for (const char* input : cases) {
        SCOPED_TRACE(input);
        const auto spans = parseRichText(input);
        std::string joined;
        for (const TextSpan& s : spans) {
            EXPECT_FALSE(s.size || s.color || s.bold);
            joined += s.text;
        }
        // The text may come back in several pieces, so only the joined string is compared, byte
        // for byte, even where the input is not valid UTF-8.
        EXPECT_EQ(joined, input);
    }
}

// A closer that matches nothing does not split the span around it, and the pair that encloses it
// still takes effect.
TEST(RichTextTest, MisnestedTagsKeepTheOnesThatPair) {
    // </b> meets an open <color>, so it stays text, and the <b> it meant is never closed.
    expectSpans(parseRichText("<b><color=red>x</b></color>"), {{"<b>"}, {"x</b>", 0, "#FF0000"}});
    // A stray closer between good tags.
    expectSpans(parseRichText("<size=30>a</color>b</size>"), {{"a</color>b", 30}});
}
