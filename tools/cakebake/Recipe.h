#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "tools/cakebake/Design.h"

namespace cakebake {

// One cake layer of a level: piped by the player ("ice") or pre-iced and only smoothed ("smooth").
struct LayerRecipe {
    bool preIced = false;
    Design design;
    std::vector<engine::Color> colours;  // cream colour i paints vertex-colour channel i
    int drips = 0;                       // drip points round the rim of the smoothed layer
    std::string sponge = "vanilla";
};

struct LevelRecipe {
    int number = 0;  // 1-based over all levels, downloadable ones included
    std::string title;
    int worldAvgSeconds = 0;
    float spin = 135.0f;  // turntable degrees per second
    int swing = 0;        // drop difficulty 1..5; 0 takes it from the level number
    bool film = false;    // a peelable film over the board
    bool dropFirst = false;  // the level opens by dropping the first sponge onto the board
    std::vector<LayerRecipe> layers;

    bool anyIced() const;
    // The drop difficulty in use.
    int swingGrade() const;
};

struct AreaRecipe {
    int number = 0;  // 1-based
    int starToEnter = 0;
    bool downloadable = false;
    std::vector<LevelRecipe> levels;
};

// Named colours and sponge flavours.
struct Palette {
    std::map<std::string, engine::Color, std::less<>> colours;
    std::map<std::string, engine::Color, std::less<>> sponges;
};

// A sponge flavour's colour; a warm vanilla for a flavour the palette does not name.
engine::Color spongeColour(const Palette& palette, std::string_view flavour);
// The palette's name of a cream colour, or its #RRGGBB.
std::string colourName(const Palette& palette, const engine::Color& colour);

struct Content {
    Palette palette;
    std::vector<AreaRecipe> areas;  // built-in areas first, then the downloadable ones
};

// The content folder: palette.txt, areas/*.txt (built in) and downloadable/*.txt, in name order.
// None when something is wrong; `error` then names the file and line.
std::optional<Content> readContent(const std::filesystem::path& folder, std::string& error);

// The text formats, for tools and tests:
//   palette.txt:  colour pink #F48FB1        sponge vanilla #F3D9A4
//   area files:   area 3 stars=38            (or: area 11 downloadable stars=190)
//                 level 21 "Title" time=40 [spin=150] [swing=3] [film] [drop] | ice rings:3 pink,mint [drips=6] [sponge=choc] | ...
bool readPalette(std::string_view text, Palette& palette, std::string& error);
std::optional<AreaRecipe> parseArea(std::string_view text, const Palette& palette, std::string& error);
// One "level" line; colours by palette name or as #RRGGBB.
std::optional<LevelRecipe> parseLevelLine(std::string_view line, const Palette& palette, std::string& error);
// The line back, with colours as #RRGGBB, so that it reads again without a palette.
std::string formatLevelLine(const LevelRecipe& level);

std::string hexColour(const engine::Color& c);

}  // namespace cakebake
