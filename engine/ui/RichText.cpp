/*
 * Turns tagged text into styled spans in three passes. tokenize() cuts the input into text and
 * recognised tags, matchTags() marks the pairs that close properly, and parseRichText() walks the
 * tokens with a style stack, emitting unmatched tags as literal text. Tokens hold views into the
 * input, so it must outlive the parse; the resulting spans own their text.
 */
#include "engine/ui/RichText.h"

#include <cctype>

#include "engine/core/FloatText.h"

namespace engine {
namespace {

enum class TagKind { Size, Color, Bold };

struct Token {
    enum Type { Text, Open, Close } type = Text;
    std::string_view raw;  // the text, or the whole tag as written
    TagKind kind = TagKind::Bold;
    float size = 0.0f;
    Color color{1.0f};
    // Set by matchTags(); a tag that stays false is printed from raw instead of changing the
    // style.
    bool matched = false;
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view unquote(std::string_view v) {
    // Strips one pair of quotes only when both ends are the same character; the length check stops
    // a single quote from matching itself.
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

std::optional<float> parseSize(std::string_view v) {
    v = unquote(v);
    const std::optional<float> f = parseFloat(v);
    // Written as !(f > 0) so that NaN is refused along with zero and negatives; sizes above 1000
    // fail too.
    if (!f || !(*f > 0.0f) || *f > 1000.0f) return std::nullopt;
    return f;
}

std::optional<Color> parseColor(std::string_view v) {
    v = unquote(v);
    if (!v.empty() && v.front() == '#') return colorFromHex(v);
    return namedColor(v);
}

// Reads a tag body (between < and >) into a token; false when it is not a tag we know.
bool parseTag(std::string_view body, Token& t) {
    // The name ends at the first '='. Without one, find returns npos and the whole body is the
    // name.
    const std::string name = lower(body.substr(0, body.find('=')));
    if (!body.empty() && body.front() == '/') {
        t.type = Token::Close;
        if (name == "/size") t.kind = TagKind::Size;
        else if (name == "/color") t.kind = TagKind::Color;
        else if (name == "/b") t.kind = TagKind::Bold;
        else return false;
        // A closing tag takes no value, so "/b=1" is not a tag.
        return body.find('=') == std::string_view::npos;
    }
    t.type = Token::Open;
    const size_t eq = body.find('=');
    if (name == "b") {
        t.kind = TagKind::Bold;
        return eq == std::string_view::npos;
    }
    if (eq == std::string_view::npos) return false;
    const std::string_view value = body.substr(eq + 1);
    if (name == "size") {
        t.kind = TagKind::Size;
        const auto s = parseSize(value);
        if (!s) return false;
        t.size = *s;
        return true;
    }
    if (name == "color") {
        t.kind = TagKind::Color;
        const auto c = parseColor(value);
        if (!c) return false;
        t.color = *c;
        return true;
    }
    return false;
}

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    size_t textStart = 0, i = 0;
    auto flushText = [&](size_t end) {
        // Skips empty stretches, such as between two adjacent tags.
        if (end > textStart) tokens.push_back({Token::Text, text.substr(textStart, end - textStart)});
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = text.find('>', i + 1);
        const size_t nextOpen = text.find('<', i + 1);
        // Another '<' before the next '>' means this one opens nothing. In "a < b <b>" the first
        // '<' is skipped and the scan still finds the real tag.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            ++i;  // a lone '<' stays text
            continue;
        }
        Token tag;
        tag.raw = text.substr(i, close - i + 1);
        if (parseTag(text.substr(i + 1, close - i - 1), tag)) {
            flushText(i);
            tokens.push_back(tag);
            textStart = close + 1;
        }
        // Also reached for an unknown tag. textStart has not moved then, so the tag stays inside
        // the surrounding text run.
        i = close + 1;
    }
    flushText(text.size());
    return tokens;
}

// Pairs each closing tag with the innermost open tag when it is of the same kind.
void matchTags(std::vector<Token>& tokens) {
    // Indices of tags still waiting to be closed. An unclosed inner tag blocks the outer one: in
    // "<b><size=20>x</b>" the closing b meets size on top, nothing pairs, and the whole string
    // stays literal.
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        if (t.type == Token::Open) {
            open.push_back(i);
        } else if (t.type == Token::Close && !open.empty() && tokens[open.back()].kind == t.kind) {
            tokens[open.back()].matched = true;
            t.matched = true;
            open.pop_back();
        }
    }
}

}  // namespace

std::vector<TextSpan> parseRichText(std::string_view text) {
    std::vector<Token> tokens = tokenize(text);
    matchTags(tokens);

    struct Style {
        std::optional<float> size;
        std::optional<Color> color;
        int bold = 0;
    };
    std::vector<std::pair<TagKind, Style>> stack;  // the style before each open tag
    Style style;
    std::vector<TextSpan> spans;
    auto append = [&](std::string_view s) {
        if (s.empty()) return;
        TextSpan span{std::string(s), style.size, style.color, style.bold > 0};
        // Merges neighbours of equal style, so a literal tag joins the text around it instead of
        // splitting the span.
        if (!spans.empty() && spans.back().size == span.size && spans.back().color == span.color &&
            spans.back().bold == span.bold)
            spans.back().text += span.text;
        else
            spans.push_back(std::move(span));
    };
    for (const Token& t : tokens) {
        if (t.type == Token::Text || !t.matched) {
            append(t.raw);
        } else if (t.type == Token::Open) {
            stack.push_back({t.kind, style});
            if (t.kind == TagKind::Size) style.size = t.size;
            if (t.kind == TagKind::Color) style.color = t.color;
            if (t.kind == TagKind::Bold) ++style.bold;
        } else {
            // The stack cannot be empty here, because matched tags nest strictly. Restoring the
            // saved style brings back the outer value: after an inner size closes, the enclosing
            // size applies again.
            style = stack.back().second;
            stack.pop_back();
        }
    }
    return spans;
}

std::optional<Color> namedColor(std::string_view name) {
    struct Named {
        const char* name;
        const char* hex;
    };
    static constexpr Named table[] = {
        {"red", "#FF0000"},     {"green", "#008000"},  {"blue", "#0000FF"},     {"yellow", "#FFFF00"},
        {"magenta", "#FF00FF"}, {"fuchsia", "#FF00FF"}, {"cyan", "#00FFFF"},    {"aqua", "#00FFFF"},
        {"white", "#FFFFFF"},   {"black", "#000000"},  {"grey", "#808080"},     {"gray", "#808080"},
        {"orange", "#FFA500"},  {"purple", "#800080"}, {"brown", "#A52A2A"},    {"lime", "#00FF00"},
        {"navy", "#000080"},    {"teal", "#008080"},   {"maroon", "#800000"},   {"olive", "#808000"},
        {"silver", "#C0C0C0"},  {"lightblue", "#ADD8E6"}, {"darkblue", "#0000A0"},
    };
    // Lowercasing the input makes lookup case-insensitive, which requires lowercase names in the
    // table.
    const std::string n = lower(name);
    for (const Named& entry : table)
        if (n == entry.name) return colorFromHex(entry.hex);
    return std::nullopt;
}

}  // namespace engine
