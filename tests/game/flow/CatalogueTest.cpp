// The level tables and the catalogue built from them.
#include "FlowFixture.h"

#include <fstream>

#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "game/flow/AreaDefinition.h"
#include "game/flow/CSVReader.h"
#include "game/flow/LevelDefinition.h"

namespace flowtest {
namespace {

// Reduces the rows to plain strings, which compare and print directly in EXPECT_EQ.
std::vector<std::vector<std::string>> fieldsOf(const std::vector<CSVRow>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const CSVRow& r : rows) out.push_back(r.fields);
    return out;
}

using Fields = std::vector<std::vector<std::string>>;

TEST(LevelTable, SplitsLinesAndColumnsWithoutQuotingOrTrimming) {
    struct Case {
        const char* text;
        char comma;
        Fields rows;
    };
    // The first line is dropped as a header, so a text without a line feed gives no rows. An empty
    // line after it is a row with one empty field, not a missing row.
    const Case cases[] = {
        {"", ',', {}},
        {"header only", ',', {}},
        {"h\nx,y", ',', {{"x", "y"}}},
        // The final line feed is one more (empty) row.
        {"h\nx,y\n", ',', {{"x", "y"}, {""}}},
        {"h\n\n a , ,b", ',', {{""}, {" a ", " ", "b"}}},
        // A carriage return stays in the last column.
        {"h\r\nP,B,S,C,T,45\r\nQ,B\r", ',', {{"P", "B", "S", "C", "T", "45\r"}, {"Q", "B\r"}}},
        // "|" reads as a comma only when it is the substitute.
        {"h\na|b,c", '|', {{"a,b", "c"}}},
        {"h\na|b,c", ',', {{"a|b", "c"}}},
        {"h\n\"q,r\"", ',', {{"\"q", "r\""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(fieldsOf(CSVReader::ReadCSVText(c.text, c.comma)), c.rows) << c.text;
}

TEST(LevelTable, KeyedReadFailsOnDuplicateKeyOrShortRow) {
    // The second argument is the column that holds the key, here the first.
    auto keyed = CSVReader::ReadCSVText("h\nk1,a\nk2,b", 0, ',');
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->at("k2").fields, (std::vector<std::string>{"k2", "b"}));

    engine::Log::Capture log;
    // One bad row fails the whole read. Here k1 appears twice; in the next call the key is column
    // 1, which the row "k2" doesn't have. Each failure logs one error.
    EXPECT_FALSE(CSVReader::ReadCSVText("h\nk1,a\nk1,b", 0, ','));
    EXPECT_FALSE(CSVReader::ReadCSVText("h\nk1,a\nk2", 1, ','));
    EXPECT_EQ(log.count(engine::LogLevel::Error), 2);
}

TEST(LevelTable, DefinitionFieldsAndResourcePaths) {
    // The columns are read by position: phases, base, seam, colour, title, average time. The
    // seventh is ignored.
    const LevelDefinition d(CSVRow({"P", "B", "S", "C", "My title", "40", "ignored"}, ','), 2, 7);
    EXPECT_EQ(d.sequence_AI, 2);
    EXPECT_EQ(d.sequence_LI, 7);
    // Area indexes start at 0 but the folder numbers start at 1, so index 2 gives "Area 3".
    EXPECT_EQ(d.areaPathID, 3);
    EXPECT_EQ(d.phaseSequenceID, "P");
    EXPECT_EQ(d.baseBreakdownID, "B");
    EXPECT_EQ(d.seamTypeID, "S");
    EXPECT_EQ(d.dataFolder_subPath, "S");
    EXPECT_EQ(d.colorVariantID, "C");
    EXPECT_EQ(d.title, "My title");
    EXPECT_EQ(d.worldAvgTimeText, "40");
    // The path is base, underscore, phases, then seam and colour run together. The data folder
    // leaves out the colour, so levels that differ only in colour share one.
    EXPECT_EQ(d.resourcePath, "Area 3/B_P/SC");
    EXPECT_EQ(d.resourcePath_dataFolder, "Area 3/B_P/S");

    // A short row leaves the rest empty; empty fields format as nothing.
    const LevelDefinition shortRow(CSVRow({"x", "y"}, ','), 0, 0);
    EXPECT_EQ(shortRow.seamTypeID, "");
    EXPECT_EQ(shortRow.worldAvgTimeText, "");
    EXPECT_EQ(shortRow.resourcePath, "Area 1/y_x/");
    EXPECT_EQ(shortRow.resourcePath_dataFolder, "Area 1/y_x/");
}

TEST(LevelTable, GameplayTypeAndLayerCountFollowTheIdentifiers) {
    struct Case {
        const char* phases;
        const char* base;
        const char* gameplay;
        int layers;
    };
    // Matching is case-sensitive and ignores order. "FlatIce" counts as both, "iceFlat" only as
    // "Flat", and "Iceflat" lacks "Flat" and is an error. For layers "S" gives 1 but "s" gives -1.
    const Case cases[] = {
        {"IceFlat", "TAS", "ice & smooth", 3},
        {"FlatIce", "AS", "ice & smooth", 2},
        {"Flat", "S", "smooth", 1},
        {"Ice", "s", "error_gameplaytype", -1},
        {"Iceflat", "", "error_gameplaytype", -1},
        {"iceFlat", "xTx", "smooth", 3},
    };
    for (const Case& c : cases) {
        const LevelDefinition d(CSVRow({c.phases, c.base}, ','), 0, 0);
        EXPECT_EQ(d.GetGamePlayType(), c.gameplay) << c.phases;
        EXPECT_EQ(d.GetLayerCount(), c.layers) << c.base;
    }
    // A default definition builds no path at all, unlike the short row above, which still gets its
    // separators.
    const LevelDefinition empty;
    EXPECT_EQ(empty.GetLayerCount(), -1);
    EXPECT_EQ(empty.resourcePath, "");
}

TEST(LevelTable, AreaReadsItsFirstTableWithTheBarAsComma) {
    AreaData data;
    data.starToEnter = 12;
    // Only the first table is read: all three levels come from it and "other,table" adds none. The
    // bar in the title stands for a comma, which would otherwise start a new column.
    data.sequenceAndVariantData_CSV = {std::make_shared<engine::TextAsset>("h\nIceFlat,TA,S,1,Sweet|simple,30\nFlat,S,R,2,B,45\n"),
                                       std::make_shared<engine::TextAsset>("h\nother,table")};
    engine::Log::Capture log;
    const AreaDefinition a(&data, 1, 0);
    EXPECT_EQ(a.starToEnter, 12);
    ASSERT_EQ(a.levelCount(), 3);  // the final line feed adds an empty level
    EXPECT_EQ(a.levelDefinitions[0].title, "Sweet,simple");
    // Area index 1 gives "Area 2"; seam "S" and colour "1" make "S1".
    EXPECT_EQ(a.levelDefinitions[0].resourcePath, "Area 2/TA_IceFlat/S1");
    EXPECT_EQ(a.levelDefinitions[1].sequence_LI, 1);
    EXPECT_EQ(a.levelDefinitions[1].GetGamePlayType(), "smooth");
    EXPECT_EQ(a.levelDefinitions[2].phaseSequenceID, "");
    EXPECT_TRUE(log.contains("3 data length"));

    log.clear();
    // Null data gives an area with no levels and a log line instead of a crash.
    const AreaDefinition missing(nullptr, 0, 0);
    EXPECT_EQ(missing.levelCount(), 0);
    EXPECT_TRUE(log.contains("null prefab"));
}

TEST_F(FlowTest, TableComponentLogsEachRowFromTheResources) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the component reads it.
    std::ofstream(folder / "res" / "table.csv") << "h\na|b,c\nd";
    engine::Log::Capture log;
    world->beginConstruction();
    auto* reader = world->createObject("Reader")->addComponent<CSVReader>();
    // The path has no extension, and both fields are set before the construction batch ends so
    // that the component starts with them.
    reader->path = "table";
    reader->commaCharacter = '|';
    world->endConstruction();
    tick();
    // Each field is logged after a "#" and followed by a space. The header "h" is skipped and the
    // bar already shows as a comma.
    EXPECT_TRUE(log.contains("#a,b #c "));
    EXPECT_TRUE(log.contains("#d "));
}

}  // namespace
}  // namespace flowtest
