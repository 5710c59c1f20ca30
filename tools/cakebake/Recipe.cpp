/*
 * Reads the palette, area and level texts into recipes, checks them, and writes a level back as
 * one line. readContent drives it: the palette comes first because level lines look their colour
 * names up in it, then parseArea hands each level line to parseLevelLine, which hands each layer
 * to parseLayer. The first problem stops the run; its message travels up in `error`, gaining a
 * line number and then a file name on the way. The words passed between the helpers are views into
 * the file's text, so that text must stay alive and unchanged while they are in use.
 */
#include "tools/cakebake/Recipe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace cakebake {
namespace {

namespace fs = std::filesystem;

// Strips '\r' as well, because files are read in binary and lines may end in "\r\n".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Lines without their line ends; comment lines ('#' first) and blank lines left out, with their numbers.
std::vector<std::pair<int, std::string_view>> meaningfulLines(std::string_view text) {
    std::vector<std::pair<int, std::string_view>> lines;
    int number = 0;
    size_t start = 0;
    // With <=, a last line without a line end is still read. For "a\nb" start goes 0, 2, 4 and
    // stops beyond size 3; after a closing '\n' the extra round sees an empty line and drops it.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        // Counted before the filter, so skipped lines still count and an error names the line as
        // an editor shows it.
        ++number;
        const std::string_view line = trim(text.substr(start, end - start));
        if (!line.empty() && line.front() != '#') lines.emplace_back(number, line);
        start = end + 1;
    }
    return lines;
}

// Words split at blanks; a word in double quotes keeps its blanks (the quotes are kept too).
bool words(std::string_view s, std::vector<std::string_view>& out, std::string& error) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t') {
            ++i;
            continue;
        }
        size_t j = i;
        if (s[i] == '"') {
            j = s.find('"', i + 1);
            if (j == std::string_view::npos) {
                error = "a title's closing quote is missing";
                return false;
            }
            // Steps past the closing quote, so a quoted word holds both its quotes. A quote is
            // special only at the start of a word: a"b c" splits at the blank.
            ++j;
        } else {
            while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        }
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return true;
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one. A stray comma in a
// colour list thus ends as an unknown colour instead of passing unnoticed.
std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(by, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The whole word must be a number: "12s" and an empty word fail, as does a leading '+'. For "12s"
// `out` already holds 12 when this returns false, so callers must drop the value on failure.
template <class T>
bool number(std::string_view s, T& out) {
    const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// key=value, or a bare flag (value empty).
std::pair<std::string_view, std::string_view> option(std::string_view word) {
    const size_t eq = word.find('=');
    if (eq == std::string_view::npos) return {word, {}};
    return {word.substr(0, eq), word.substr(eq + 1)};
}

std::optional<engine::Color> parseHex(std::string_view s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    unsigned v = 0;
    const auto res = std::from_chars(s.data() + 1, s.data() + 7, v, 16);
    // from_chars stops at the first character that isn't a hex digit and still reports success, so
    // "#12G456" is caught by the end pointer alone.
    if (res.ec != std::errc() || res.ptr != s.data() + 7) return std::nullopt;
    return engine::Color(static_cast<float>((v >> 16) & 0xFF) / 255.0f, static_cast<float>((v >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(v & 0xFF) / 255.0f, 1.0f);
}

std::optional<LayerRecipe> parseLayer(std::string_view segment, const Palette& palette, std::string& error) {
    std::vector<std::string_view> w;
    if (!words(segment, w, error)) return std::nullopt;
    if (w.size() < 3) {
        error = "a layer is: ice|smooth <design> <colours> [drips=N] [sponge=NAME]";
        return std::nullopt;
    }
    LayerRecipe layer;
    if (w[0] == "smooth") layer.preIced = true;
    else if (w[0] != "ice") {
        error = "a layer starts with \"ice\" or \"smooth\", not \"" + std::string(w[0]) + "\"";
        return std::nullopt;
    }
    const auto design = parseDesign(w[1], error);
    if (!design) return std::nullopt;
    layer.design = *design;
    for (std::string_view name : split(w[2], ',')) {
        auto hex = parseHex(name);
        auto named = palette.colours.find(name);
        // A word in #RRGGBB form wins over a palette name; the name is used only when the word
        // doesn't parse as hex.
        if (!hex && named == palette.colours.end()) {
            error = "unknown colour \"" + std::string(name) + "\"";
            return std::nullopt;
        }
        layer.colours.push_back(hex ? *hex : named->second);
    }
    if (layer.colours.size() > 4) {
        error = "a layer has at most four cream colours";
        return std::nullopt;
    }
    if (static_cast<int>(layer.colours.size()) < minColours(layer.design.kind)) {
        error = "design \"" + formatDesign(layer.design) + "\" needs at least " +
                std::to_string(minColours(layer.design.kind)) + " colours";
        return std::nullopt;
    }
    // Asked only once the count is known to be between the design's minimum and four. A colour the
    // design would never show is refused, since the player would be offered a cream that has no
    // place on the cake.
    if (const int shown = coloursShown(layer.design, static_cast<int>(layer.colours.size()));
        shown < static_cast<int>(layer.colours.size())) {
        error = "design \"" + formatDesign(layer.design) + "\" shows only " + std::to_string(shown) + " of its " +
                std::to_string(layer.colours.size()) + " colours";
        return std::nullopt;
    }
    for (size_t i = 3; i < w.size(); ++i) {
        const auto [key, value] = option(w[i]);
        // A value out of range falls through to the error below: "drips=24" is taken, "drips=25"
        // is a bad option.
        if (key == "drips" && number(value, layer.drips) && layer.drips >= 0 && layer.drips <= 24) continue;
        // A palette without any sponges accepts every sponge name, and spongeColour then supplies
        // its default colour.
        if (key == "sponge" && (palette.sponges.empty() || palette.sponges.count(value))) {
            layer.sponge = std::string(value);
            continue;
        }
        error = "bad layer option \"" + std::string(w[i]) + "\"";
        return std::nullopt;
    }
    return layer;
}

bool readFile(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

std::vector<fs::path> textFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".txt") files.push_back(entry.path());
    // Directory order is unspecified, and readContent expects the areas in number order. The sort
    // is by text, so "area10.txt" comes before "area2.txt": file names need leading zeros once the
    // numbers differ in length.
    std::sort(files.begin(), files.end());
    return files;
}

// The shortest text that reads back as the same float, whatever the locale: 90.0f gives "90".
std::string formatFloat(float v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

bool LevelRecipe::anyIced() const {
    return std::any_of(layers.begin(), layers.end(), [](const LayerRecipe& l) { return !l.preIced; });
}

// Without a swing of its own a level gets harder by number, one grade every 40 levels: 1 to 40
// give grade 1, 41 gives 2, and from 161 on it stays at 5.
int LevelRecipe::swingGrade() const { return swing > 0 ? swing : std::clamp(1 + (number - 1) / 40, 1, 5); }

std::string hexColour(const engine::Color& c) {
    // Rounding, not cutting off, brings a colour from parseHex back to its own bytes: 128 / 255 *
    // 255 may land just under 128. The clamp keeps each channel to two digits, so the text with
    // its end mark fills the 8 bytes of buf exactly.
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

engine::Color spongeColour(const Palette& palette, std::string_view flavour) {
    auto it = palette.sponges.find(flavour);
    return it != palette.sponges.end() ? it->second : engine::Color(0.93f, 0.78f, 0.55f, 1.0f);
}

std::string colourName(const Palette& palette, const engine::Color& colour) {
    // Colours are matched as text, at 8 bits a channel, so tiny float differences don't matter and
    // alpha plays no part. When two names share a colour, the first in the table's order is given.
    const std::string hex = hexColour(colour);
    for (const auto& [name, c] : palette.colours)
        if (hexColour(c) == hex) return name;
    return hex;
}

bool readPalette(std::string_view text, Palette& palette, std::string& error) {
    for (const auto& [line, content] : meaningfulLines(text)) {
        std::vector<std::string_view> w;
        if (!words(content, w, error)) return false;
        // The count is tested before w[2] is read; a wrong count leaves no colour and gets the
        // same message as a bad one.
        const auto colour = w.size() == 3 ? parseHex(w[2]) : std::nullopt;
        if (!colour || (w[0] != "colour" && w[0] != "sponge")) {
            error = "line " + std::to_string(line) + ": expected \"colour NAME #RRGGBB\" or \"sponge NAME #RRGGBB\"";
            return false;
        }
        auto& table = w[0] == "colour" ? palette.colours : palette.sponges;
        // emplace leaves an existing entry alone, which is how a repeat shows. Colours and sponges
        // are separate tables, so one name may stand in both.
        if (!table.emplace(std::string(w[1]), *colour).second) {
            error = "line " + std::to_string(line) + ": \"" + std::string(w[1]) + "\" is named twice";
            return false;
        }
    }
    return true;
}

std::optional<LevelRecipe> parseLevelLine(std::string_view line, const Palette& palette, std::string& error) {
    if (line.find('|') == std::string_view::npos) {
        error = "a level needs at least one layer after \"|\"";
        return std::nullopt;
    }
    // Must run before the split at '|': a bar inside the title would cut it in two, and the error
    // would then be about a missing closing quote.
    const size_t open = line.find('"'), close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close != std::string_view::npos && line.substr(open, close - open).find('|') != std::string_view::npos) {
        error = "a title can't hold \"|\": the level tables read it as a comma";
        return std::nullopt;
    }
    const std::vector<std::string_view> segments = split(line, '|');
    std::vector<std::string_view> w;
    if (!words(segments[0], w, error)) return std::nullopt;
    LevelRecipe level;
    if (w.size() < 3 || w[0] != "level" || !number(w[1], level.number) || level.number <= 0 || w[2].size() < 2 ||
        w[2].front() != '"') {
        error = "a level starts: level <number> \"<title>\"";
        return std::nullopt;
    }
    // words() only returns a quoted word with both quotes, so one character comes off each end.
    // Blanks inside the quotes stay in the title; the check below trims only to refuse a title
    // made of nothing but blanks.
    level.title = std::string(w[2].substr(1, w[2].size() - 2));
    if (trim(level.title).empty() || level.title.find_first_of("\r\n") != std::string::npos) {
        error = "a level needs a title on one line";
        return std::nullopt;
    }
    for (size_t i = 3; i < w.size(); ++i) {
        const auto [key, value] = option(w[i]);
        // Stays false for an unknown key, a value out of range and a second "film" or "drop", so
        // all of these reach the one error below. A spin of "nan" fails too, as both its
        // comparisons are false.
        bool ok = false;
        if (key == "time") ok = number(value, level.worldAvgSeconds) && level.worldAvgSeconds > 0 && level.worldAvgSeconds < 3600;
        else if (key == "spin") ok = number(value, level.spin) && level.spin >= 30.0f && level.spin <= 400.0f;
        else if (key == "swing") ok = number(value, level.swing) && level.swing >= 1 && level.swing <= 5;
        else if (key == "film" && value.empty() && !level.film) {
            level.film = true;
            ok = true;
        } else if (key == "drop" && value.empty() && !level.dropFirst) {
            level.dropFirst = true;
            ok = true;
        }
        if (!ok) {
            error = "bad level option \"" + std::string(w[i]) + "\"";
            return std::nullopt;
        }
    }
    // The loop refuses time=0, so a zero here means that no time was given.
    if (level.worldAvgSeconds == 0) {
        error = "a level needs time=<world average seconds>";
        return std::nullopt;
    }
    // Segment 0 is the level's own part. The check for '|' at the top guarantees at least one
    // layer segment, and an empty one, as after a trailing bar, fails in parseLayer for having too
    // few words.
    for (size_t s = 1; s < segments.size(); ++s) {
        auto layer = parseLayer(segments[s], palette, error);
        if (!layer) return std::nullopt;
        level.layers.push_back(std::move(*layer));
    }
    if (level.layers.size() > 3) {
        error = "a level has one to three layers";
        return std::nullopt;
    }
    // The result is the piped layers' match: a pre-iced layer on top would end the level on cream the
    // player never piped.
    const bool anyPiped = std::any_of(level.layers.begin(), level.layers.end(), [](const LayerRecipe& l) { return !l.preIced; });
    // "smooth ... | ice ..." passes and "ice ... | smooth ..." doesn't. A level of pre-iced layers
    // alone is allowed.
    if (anyPiped && level.layers.back().preIced) {
        error = "a level with piped layers ends on one of them, not on a pre-iced layer";
        return std::nullopt;
    }
    return level;
}

// Writes the level with its choices resolved: colours as hex instead of palette names, and the
// swing grade even when it came from the level number. A renamed colour therefore leaves the line
// as it was, while a changed shade alters it. Titles from parseLevelLine hold neither quote nor
// bar, so they need no escaping.
std::string formatLevelLine(const LevelRecipe& level) {
    std::string s = "level " + std::to_string(level.number) + " \"" + level.title + "\" time=" +
                    std::to_string(level.worldAvgSeconds) + " spin=" + formatFloat(level.spin) +
                    " swing=" + std::to_string(level.swingGrade());
    if (level.film) s += " film";
    if (level.dropFirst) s += " drop";
    for (const LayerRecipe& layer : level.layers) {
        s += std::string(" | ") + (layer.preIced ? "smooth " : "ice ") + formatDesign(layer.design) + " ";
        for (size_t i = 0; i < layer.colours.size(); ++i) s += (i ? "," : "") + hexColour(layer.colours[i]);
        if (layer.drips) s += " drips=" + std::to_string(layer.drips);
        s += " sponge=" + layer.sponge;
    }
    return s;
}

std::optional<AreaRecipe> parseArea(std::string_view text, const Palette& palette, std::string& error) {
    const auto lines = meaningfulLines(text);
    // Callers may pass `error` itself as `what`: the new text is complete before it is assigned.
    // The returned nullopt becomes the empty area at the call.
    auto at = [&](int line, const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return std::nullopt;
    };
    if (lines.empty()) return at(1, "an area file starts with \"area <number>\"");
    AreaRecipe area;
    {
        std::vector<std::string_view> w;
        if (!words(lines[0].second, w, error)) return at(lines[0].first, error);
        // Tells a missing stars= from stars=0, which is a valid count.
        bool stars = false;
        if (w.size() < 2 || w[0] != "area" || !number(w[1], area.number) || area.number <= 0)
            return at(lines[0].first, "an area file starts with \"area <number>\"");
        for (size_t i = 2; i < w.size(); ++i) {
            const auto [key, value] = option(w[i]);
            if (key == "stars" && number(value, area.starToEnter) && area.starToEnter >= 0) stars = true;
            else if (key == "downloadable" && value.empty()) area.downloadable = true;
            else return at(lines[0].first, "bad area option \"" + std::string(w[i]) + "\"");
        }
        if (!stars) return at(lines[0].first, "an area needs stars=<count> (and \"downloadable\" for downloaded levels)");
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        auto level = parseLevelLine(lines[i].second, palette, error);
        if (!level) return at(lines[i].first, error);
        area.levels.push_back(std::move(*level));
    }
    return area;
}

std::optional<Content> readContent(const fs::path& folder, std::string& error) {
    Content content;
    std::string text;
    const fs::path paletteFile = folder / "palette.txt";
    if (!readFile(paletteFile, text)) {
        error = paletteFile.string() + ": can't be read";
        return std::nullopt;
    }
    if (!readPalette(text, content.palette, error)) {
        error = paletteFile.string() + ": " + error;
        return std::nullopt;
    }
    // Runs on through the areas of both folders, so level numbers go up from 1 without a gap or
    // repeat.
    int nextLevel = 1;
    // The order matters: built-in areas take the lowest area and level numbers, and downloadable
    // ones carry on from there.
    for (const char* sub : {"areas", "downloadable"}) {
        for (const fs::path& file : textFilesIn(folder / sub)) {
            auto fail = [&](const std::string& what) {
                error = file.string() + ": " + what;
                return std::nullopt;
            };
            if (!readFile(file, text)) return fail("can't be read");
            auto area = parseArea(text, content.palette, error);
            if (!area) return fail(error);
            if (area->number != static_cast<int>(content.areas.size()) + 1)
                return fail("area " + std::to_string(area->number) + " where area " +
                            std::to_string(content.areas.size() + 1) + " comes next");
            if (area->downloadable != (std::string_view(sub) == "downloadable"))
                return fail(std::string("areas in ") + sub + "/ must " + (area->downloadable ? "not " : "") +
                            "be downloadable");
            if (area->levels.empty()) return fail("an area needs levels");
            // nextLevel has already moved on when the message is built, hence the - 1: if level 7
            // stands where 5 is due, nextLevel is 6 and the message says 5.
            for (const LevelRecipe& l : area->levels)
                if (l.number != nextLevel++)
                    return fail("level " + std::to_string(l.number) + " where level " + std::to_string(nextLevel - 1) +
                                " comes next");
            {
                // nextLevel is past this area's levels by now, so they are taken off again. For a
                // second area of 20 levels after a first of 20 it is 41, and 41 - 1 - 20 leaves 20
                // earlier levels, so at most 60 stars may be asked.
                const int earlierLevels = nextLevel - 1 - static_cast<int>(area->levels.size());
                const int before = content.areas.empty() ? 0 : content.areas.back().starToEnter;
                if (content.areas.empty() && area->starToEnter != 0) return fail("the first area opens at once: stars=0");
                if (area->starToEnter < before) return fail("an area can't need fewer stars than the one before");
                if (area->starToEnter > 3 * earlierLevels) return fail("more stars than the earlier levels can give");
            }
            // Added only after the checks, which read content.areas as the areas before this one.
            content.areas.push_back(std::move(*area));
        }
    }
    // As "areas" is read first, a downloadable area at the front means that folder gave none.
    if (content.areas.empty() || content.areas.front().downloadable) {
        error = (folder / "areas").string() + ": no built-in areas";
        return std::nullopt;
    }
    return content;
}

}  // namespace cakebake
