/*
 * These tests check the parts of the content download one by one: checksums, the checksum list,
 * the progress table, the percent text, the level descriptions and the version text. Most call a
 * part directly with literal input and need no fixture. DescriptionTest adds a temporary data
 * folder, a preference store and a manager whose run is switched off. Its flags live in that
 * store, so what one AllDlcDescription records can be read by another built later in the same
 * test.
 */
#include <gtest/gtest.h>

#include "game/dlc/VersionControl.h"

#include <fstream>
#include <string>

#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/Crc32.h"
#include "game/dlc/CrcData.h"
#include "game/dlc/DlcTestKit.h"
#include "game/dlc/ProgressDescription.h"

using namespace Quenmark::DLC;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Crc32Test, MatchesTheStandardCheckValues) {
    const Crc32 crc;
    // This is the published check value of the common CRC-32 used by zlib and PNG; another
    // polynomial, bit order or final inversion would give another number.
    EXPECT_EQ(crc.ComputeChecksum(bytesOf("123456789")), 0xCBF43926u);
    // No bytes give 0, which is also the value a piecewise run starts from.
    EXPECT_EQ(crc.ComputeChecksum(bytesOf("")), 0u);
    EXPECT_EQ(crc.ComputeChecksum(bytesOf("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    // Piece by piece, empty pieces included, as a body arrives.
    std::uint32_t running = 0;
    // Continue takes the finished checksum of the bytes so far, so each result feeds the next
    // call. The empty piece must leave it unchanged for the total to equal the one-shot value.
    for (const char* piece : {"1234", "", "56789"}) running = Crc32::Continue(running, bytesOf(piece));
    EXPECT_EQ(running, 0xCBF43926u);
}

TEST(CrcListTest, ParsesAndLooksUpEntries) {
    std::string error;
    auto list = DescriptionOfOriginalCrcData::FromJson(
        R"({"crcs":[{"crc":77,"fileName":"level 101.gpkg"},{"crc":5,"fileName":"level+102.gpkg"},
                    {"crc":8,"fileName":"level 103.gpkg","extra":true},{"crc":9,"fileName":"level 103.gpkg"},
                    {"fileName":"level 104.gpkg"},{"crc":4294967295,"fileName":"shared.gpkg"},{"crc":3}]})",
        error);
    ASSERT_TRUE(list) << error;
    // List entries spell the name with a space, "level 101.gpkg", while the file itself has a plus
    // sign.
    EXPECT_EQ(list->GetOriginalCrc(101), 77u);
    EXPECT_EQ(list->GetOriginalCrc(102), 0u);  // the plus sign names the file, not the list entry
    EXPECT_EQ(list->GetOriginalCrc(103), 8u);  // the first of two counts
    // 0 is the answer both for an entry without a checksum and for a name that isn't listed.
    EXPECT_EQ(list->GetOriginalCrc(104), 0u);  // no "crc"
    // 4294967295 is the largest 32-bit value and must survive unsigned; one more is refused in the
    // next test.
    EXPECT_EQ(list->GetOriginalCrcForSharedDlc(), 0xFFFFFFFFu);

    // A list with no entries, or an object without "crcs", still parses. It differs from a refused
    // text in that a list comes back and each lookup gives 0.
    for (const char* empty : {R"({"crcs":[]})", R"({"other":1})"}) {
        auto parsed = DescriptionOfOriginalCrcData::FromJson(empty, error);
        ASSERT_TRUE(parsed) << empty;
        EXPECT_EQ(parsed->GetOriginalCrc(101), 0u);
    }
}

TEST(CrcListTest, RefusesTextThatIsNotAList) {
    // The refusals cover broken JSON, a root that isn't an object, a "crcs" that isn't an array,
    // numbers outside 0 to 4294967295, a fraction, and fields of the wrong type. One bad entry
    // refuses the whole list.
    for (const char* text : {"not json", "", "[1,2]", R"({"crcs":{}})", R"({"crcs":[{"crc":-1,"fileName":"a"}]})",
                             R"({"crcs":[{"crc":4294967296,"fileName":"a"}]})", R"({"crcs":[{"crc":"77"}]})",
                             R"({"crcs":[{"crc":1,"fileName":7}]})", R"({"crcs":[{"crc":1.5}]})"}) {
        // A new string for each text, so a message left by an earlier case can't satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(DescriptionOfOriginalCrcData::FromJson(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ProgressTableTest, LaysOutTheTasksAndComputesTheOverallProgress) {
    AllProgressDescription table(101, 100);
    // Five fixed tasks come first, then one row per level: level n sits at index 5 + (n - 101), so
    // 200 is at 104.
    ASSERT_EQ(table.progressDescriptions.size(), 105u);
    EXPECT_EQ(table.GetProgressDescByIdentifier(AsyncTaskType::DownloadDlc, 101), &table.progressDescriptions[5]);
    EXPECT_EQ(table.GetProgressDescByIdentifier(AsyncTaskType::DownloadDlc, 200), &table.progressDescriptions[104]);
    EXPECT_EQ(table.GetProgressDescByIdentifier(AsyncTaskType::SharedDlc, -1), &table.progressDescriptions[4]);
    // Only level downloads are told apart by number; for this task the 55 is ignored.
    EXPECT_EQ(table.GetProgressDescByIdentifier(AsyncTaskType::CrcLoadFromDisk, 55), &table.progressDescriptions[3]);
    EXPECT_EQ(table.GetProgressDescByIdentifier(AsyncTaskType::DownloadDlc, 0), nullptr);
    EXPECT_EQ(table.GetProgressDescByIdentifier(AsyncTaskType::DownloadDlc, 201), nullptr);
    EXPECT_EQ(table.progressDescriptions[5].TaskName(), "Downloading Level 101 dlc file...");
    EXPECT_EQ(table.progressDescriptions[0].LevelNumIfDlcDownload(), -1);

    EXPECT_EQ(table.GetOverallProgress(), 0.0f);
    auto half = std::make_shared<engine::WebProgress>();
    half->value = 0.5f;
    table.beginTask(AsyncTaskType::DownloadDlc, 101, half);
    // The row's index counts as tasks done and the running task adds its own share: index 5 plus
    // 0.5, over 105 rows, is about 0.052.
    EXPECT_FLOAT_EQ(table.GetOverallProgress(), 5.5f / 105.0f);
    ProgressDescription outside(AsyncTaskType::VersionDownload, -1);
    // This task is not a row of the table, so it has no position there and the result drops back
    // to 0.
    table.CurrentTaskDescription = &outside;
    EXPECT_EQ(table.GetOverallProgress(), 0.0f);
}

TEST(PercentTextTest, ShowsTwoDigitsEitherSideOfThePoint) {
    // The whole part is padded to two digits, so 0.05 reads "05.00%", but it may grow to three at
    // 100.
    EXPECT_EQ(DlcUIView::FormatPercent(0.123f), "12.30%");
    EXPECT_EQ(DlcUIView::FormatPercent(0.05f), "05.00%");
    EXPECT_EQ(DlcUIView::FormatPercent(0.0f), "00.00%");
    EXPECT_EQ(DlcUIView::FormatPercent(1.0f), "100.00%");
}

// The description needs a registered manager for its addresses and folder.
class DescriptionTest : public dlctest::DlcTest {
protected:
    void SetUp() override {
        // The base class installs the store first, so the manager made next already runs against
        // this test's own file.
        DlcTest::SetUp();
        run = std::make_unique<dlctest::DlcRun>(data.path(), "http://server/", [](DlcManager& m) {
            m.enableSystem = false;  // registered, but no run
            m.baseSrvUrlWithEndSlash = "http://server/";
        });
    }
    // Held for the whole test so that the manager stays registered. As a member of the derived
    // class it is destroyed before the data folder.
    std::unique_ptr<dlctest::DlcRun> run;
};

TEST_F(DescriptionTest, NamesTheFilesAndKeysOfALevel) {
    AllDlcDescription description(101, 100);
    DLC_Descriptor* level = description.GetDescriptorForLevel(101);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->WebUrl(), "http://server/Android/level+101.gpkg");
    EXPECT_EQ(level->DiskUrl(), dlcFolder() / "level+101.gpkg");
    // The flag's key is the file name without its extension, followed by a fixed ending.
    EXPECT_EQ(level->DoesExistAsHD_Flag.GetKey(), "level+101_EXIST_KEY");
    // The range starts at 101 and holds 100 levels, so 200 is the last one and both neighbours
    // give null.
    EXPECT_EQ(description.GetDescriptorForLevel(100), nullptr);
    EXPECT_EQ(description.GetDescriptorForLevel(201), nullptr);

    // File and flag are both needed.
    std::filesystem::create_directories(dlcFolder());
    EXPECT_FALSE(level->DoesItExist());
    std::ofstream(level->DiskUrl()) << "x";
    EXPECT_FALSE(level->DoesItExist());
    level->DoesExistAsHD_Flag.setValue(true);
    EXPECT_TRUE(level->DoesItExist());
    // The flag stays set here, so a deleted archive is noticed from the disk alone.
    std::filesystem::remove(level->DiskUrl());
    EXPECT_FALSE(level->DoesItExist());
}

TEST_F(DescriptionTest, TimeSinceTheLastCompleteDownload) {
    {
        AllDlcDescription fresh(101, 4);  // nothing stored: a year ago
        EXPECT_TRUE(fresh.HasTimeBeenPassed(0, 480, 0, 0));
    }
    engine::PreferenceStore::shared().setString("LAST_UPDATE_CHECK_TIME", "2021##1##1##0##0##0");
    AllDlcDescription description(101, 4);
    const DateTime twentyDaysLater{2021, 1, 21, 0, 0, 0};
    const DateTime oneSecondMore{2021, 1, 21, 0, 0, 1};
    // 480 hours are exactly 20 days, and the limit must be exceeded, not just reached: midnight on
    // 21 January is still too early, one second later is enough.
    EXPECT_FALSE(description.HasTimeBeenPassed(0, 480, 0, 0, twentyDaysLater));
    EXPECT_TRUE(description.HasTimeBeenPassed(0, 480, 0, 0, oneSecondMore));
    EXPECT_TRUE(description.HasTimeBeenPassed(0, 0, 0, 0.5f, DateTime{2021, 1, 1, 0, 0, 1}));  // 0.5 s counts as 0
}

TEST_F(DescriptionTest, CountsOnlyLevelArchivesAsLevelFiles) {
    AllDlcDescription description(101, 4);
    EXPECT_FALSE(description.IsThereAnyLevelFiles());  // no folder
    std::filesystem::create_directories(dlcFolder());
    for (const char* name : {"dlc.gpkg", "crc.txt", "shared.gpkg", "incoming.tmp"}) std::ofstream(dlcFolder() / name) << "x";
    EXPECT_FALSE(description.IsThereAnyLevelFiles());
    // Neither upper case nor a number outside this description's levels 101 to 104 keeps the file
    // from counting.
    std::ofstream(dlcFolder() / "LEVEL+150.gpkg") << "x";
    EXPECT_TRUE(description.IsThereAnyLevelFiles());

    // The manifest file is on disk by now, yet it isn't valid while its download flag is set.
    EXPECT_FALSE(description.IsThereAnyManifestOnDiskAndItisValid());  // flagged as needed
    description.WillWeDownloadManifest.setValue(false);
    EXPECT_TRUE(description.IsThereAnyManifestOnDiskAndItisValid());
    std::filesystem::remove(dlcFolder() / "dlc.gpkg");
    EXPECT_FALSE(description.IsThereAnyManifestOnDiskAndItisValid());
}

TEST_F(DescriptionTest, ASecondNewVersionDuringAPatchKeepsItsLevels) {
    AllDlcDescription description(101, 4);
    // The first reset opens a patch. The two changes after it stand for progress made within that
    // patch: the manifest fetched and level 102 stored.
    description.ResetCertainFlagsAndDeleteDlcFolder();
    EXPECT_TRUE(description.InTheMiddleOfAPatch.value());
    description.WillWeDownloadManifest.setValue(false);
    description.GetDescriptorForLevel(102)->DoesExistAsHD_Flag.setValue(true);

    // With the patch still open, a second reset must leave that progress alone, or finished levels
    // would be downloaded again.
    description.ResetCertainFlagsAndDeleteDlcFolder();
    EXPECT_FALSE(description.HasAllDlcOpBeenDone());
    EXPECT_FALSE(description.WillWeDownloadManifest.value());
    EXPECT_TRUE(description.GetDescriptorForLevel(102)->DoesExistAsHD_Flag.value());

    description.webVersion = "9";
    description.SetAsComplete();
    // A second description shows that completion reached the store: the web version became the
    // current one and the patch and checksum flags are off.
    AllDlcDescription reloaded(101, 4);
    EXPECT_TRUE(reloaded.HasAllDlcOpBeenDone());
    EXPECT_EQ(reloaded.CurrentVersion(), "9");
    EXPECT_FALSE(reloaded.InTheMiddleOfAPatch.value());
    EXPECT_FALSE(reloaded.WillWeDownloadCrcData.value());
}

}  // namespace

// The packer's check too (tests/tools/dlcpack): what one refuses the other never writes.
TEST(VersionText, OneShortPrintableLineWithAtMostALineBreak) {
    // The limit is 64 characters, with one optional line break at the end. Spaces are allowed but
    // can't be all there is, and markup is refused even on one short line. The last case passes
    // its length so that the zero byte is part of the text.
    const std::pair<std::string, bool> cases[] = {
        {"7", true},           {"7\n", true},           {"v-d378c578\r\n", true}, {std::string(64, 'a'), true},
        {"1 2", true},         {"2027-01 release", true}, {" 7 ", true},
        {"", false},           {"\n", false},            {"   \n", false},        {"7\n\n", false},
        {"1\n2", false},       {"<!DOCTYPE html>\n<html></html>", false},    {"<html>", false},
        {std::string(65, 'a'), false}, {"7\t", false},   {std::string("7\0", 2), false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(Quenmark::DLC::VersionControl::IsVersionText(text), ok) << text;
}
