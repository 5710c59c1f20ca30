/*
 * Runs level lines against a small palette and checks which neighbouring colours are refused, how
 * contrast is judged for each kind of colour vision tried, and that a bake stops on a refused
 * level. Two tests go through measure(), which parses a line and hands its contrast to the judging
 * and reporting functions. The last writes content files to a temporary folder and runs the whole
 * bake on them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/store/TempFolder.h"
#include "tools/cakebake/Bake.h"
#include "tools/cakebake/PaletteCheck.h"

using namespace cakebake;
using vision::Vision;

namespace {

Palette palette() {
    Palette p;
    std::string error;
    EXPECT_TRUE(readPalette("colour cream #FFF8E7\ncolour white #FFFFFF\ncolour lemon #FFF176\ncolour red #D03030\n"
                            "colour green #708C30\ncolour plum #6A1B9A\ncolour sky #81D4FA\n"
                            "sponge vanilla #F3D9A4\nsponge lemon #FFE082\nsponge chocolate #6D4C41\n",
                            p, error))
        << error;
    return p;
}

// A line that does not parse is recorded as a failure and yields an empty LevelContrast, so the
// missing level is never dereferenced. EXPECT is used because gtest's ASSERT macros need a
// function that returns void.
LevelContrast measure(const std::string& line) {
    std::string error;
    const auto level = parseLevelLine(line, palette(), error);
    EXPECT_TRUE(level) << error;
    return level ? measureContrast(*level, palette()) : LevelContrast{};
}

}  // namespace

TEST(PaletteCheck, RefusesCreamsOfALayerOrACreamAndItsSpongeTooCloseToTellApart) {
    const struct {
        const char* line;
        const char* tooClose;  // the pair named, or empty: the level is fine
    } cases[] = {
        {"level 1 \"A\" time=9 | ice halves cream,white sponge=chocolate", "cream and white"},
        {"level 1 \"A\" time=9 | ice solid lemon sponge=lemon", "lemon and sponge lemon"},
        {"level 1 \"A\" time=9 | ice solid plum sponge=chocolate", ""},
        // Layers are piped one at a time, so creams of different layers never meet.
        {"level 1 \"A\" time=9 | ice solid cream sponge=chocolate | ice solid white sponge=chocolate", ""},
        {"level 1 \"A\" time=9 | ice halves plum,sky sponge=vanilla", ""},
    };
    for (const auto& c : cases) {
        const std::string problem = contrastProblem(measure(c.line));
        // An empty tooClose demands no message at all; otherwise the message must name both the
        // pair and the level, whatever its other wording.
        if (std::string(c.tooClose).empty()) {
            EXPECT_EQ(problem, "") << c.line;
        } else {
            EXPECT_NE(problem.find(c.tooClose), std::string::npos) << c.line << ": " << problem;
            EXPECT_NE(problem.find("level 1"), std::string::npos) << problem;
        }
    }
}

TEST(PaletteCheck, RedBesideGreenIsClearToMostButNotToRedGreenBlindness) {
    // The two colours share their blue value, 0x30, and differ only in red and green, which is the
    // difference deutan vision loses.
    const LevelContrast c = measure("level 7 \"A\" time=9 | ice halves red,green sponge=chocolate");
    EXPECT_TRUE(c.clear(Vision::Normal));
    EXPECT_TRUE(c.clear(Vision::Tritan));
    EXPECT_FALSE(c.clear(Vision::Deutan));
    EXPECT_EQ(c.in(Vision::Deutan).first, "red");
    EXPECT_EQ(c.in(Vision::Deutan).second, "green");

    const std::string report = contrastReport({c});
    // The leading line break ties the 7 to the start of a row, so a 7 elsewhere in the report does
    // not count.
    EXPECT_NE(report.find("\n7 "), std::string::npos) << report;
    EXPECT_NE(report.find("red~green"), std::string::npos) << report;
    EXPECT_NE(report.find("deutan 1"), std::string::npos) << report;
    EXPECT_NE(report.find("normal 0"), std::string::npos) << report;
}

TEST(PaletteCheck, BakeRefusesContentWithColoursTooCloseAndWritesNothing) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "content/areas");
    std::ofstream(folder / "content/palette.txt") << "colour cream #FFF8E7\ncolour white #FFFFFF\nsponge choc #6D4C41\n";
    std::ofstream(folder / "content/areas/area01.txt")
        << "area 1 stars=0\nlevel 1 \"Pale\" time=20 | ice topside cream,white sponge=choc\n";
    BakeSummary summary;
    std::string error;
    EXPECT_FALSE(bake({folder / "content", folder / "resources", {}, folder / "report.txt"}, summary, error));
    EXPECT_NE(error.find("level 1: cream and white"), std::string::npos) << error;
    // Neither path exists before the bake, so finding one here would mean that output was written
    // before the check had passed.
    EXPECT_FALSE(std::filesystem::exists(folder / "resources"));
    EXPECT_FALSE(std::filesystem::exists(folder / "report.txt"));
}
