/*
 * Runs the whole DLC download sequence against a local content server that can be told to answer
 * wrongly, and checks what was requested, stored and remembered. One start of the application is
 * an opened preference store plus a DlcRun on the same folder; repeating both on that folder
 * carries over the files and flags of the earlier start. Request counts add up over a server's
 * life, so the tests compare running totals or take the difference from a count noted before.
 * Tests of the waiting screen ask for a level through DlcUIView and step frames until its callback
 * fires. ConfigureForGame switches a run to the game's settings, under which a shared archive is
 * fetched before the levels.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Image.h"
#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/ContentServer.h"
#include "game/dlc/Crc32.h"
#include "game/dlc/CrcData.h"
#include "game/dlc/DlcSetup.h"
#include "game/dlc/DlcTestKit.h"
#include "game/dlc/VersionControl.h"
#include "game/foundation/DateTime.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"

using namespace Quenmark::DLC;
using dlctest::DlcRun;
using Fault = ContentServer::Fault;

namespace {

// The four levels of the packed folder in the order they are fetched, the same range as
// AllDlcDescription(101, 4).
const std::vector<int> ALL_LEVELS{101, 102, 103, 104};

// The requests of a complete first run under the default settings, in order: version, manifest,
// CRC list, then the levels one after another. That makes the 7 requests several tests count on.
std::vector<std::string> fullRunPaths() {
    return {"/Android/version.txt",    "/Android/dlc.gpkg",       "/Android/crc.txt",       "/Android/level+101.gpkg",
            "/Android/level+102.gpkg", "/Android/level+103.gpkg", "/Android/level+104.gpkg"};
}

// Fixture with its own server over the packed folder. The test framework builds a new one for each
// test, so replaced bodies, faults and counts do not leak between tests.
class DlcDownloadTest : public dlctest::DlcTest {
protected:
    ContentServer server{dlctest::packedFolder()};

    // One start of the application that runs its sequence to the end.
    DlcStatus runOnce(const DlcRun::Configure& configure = {}) {
        // Opened before the run is built, so that the run finds the flags an earlier start left in
        // this folder.
        dlctest::openStore(data.path());
        DlcRun run(data.path(), server.base(), configure);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(run.runToEnd());
        return DlcManager::Status();
    }
};

TEST_F(DlcDownloadTest, AFirstStartStoresEveryLevelAndTheNextAsksNothing) {
    engine::Log::Capture log;
    const DlcStatus first = runOnce();
    EXPECT_TRUE(first.complete);
    EXPECT_EQ(first.version, "7");
    EXPECT_EQ(first.storedLevels, ALL_LEVELS);
    EXPECT_EQ(server.paths(), fullRunPaths());
    for (const char* file : {"dlc.gpkg", "crc.txt", "level+101.gpkg", "level+104.gpkg"}) EXPECT_TRUE(stored(file)) << file;
    // The temporary file must not stay behind next to the stored ones once the run is over.
    EXPECT_FALSE(stored("incoming.tmp"));
    // ZERO_DAY is what the version reads as before one has been taken over from the server.
    EXPECT_TRUE(log.contains("stored web version is: 7 and current game's version is: ZERO_DAY"));
    EXPECT_TRUE(log.contains("<color='magenta'>update time(patch came probably)</color>"));
    EXPECT_TRUE(log.contains("<color='green'>we returned from core dlc download system and it was a success</color>"));

    const DlcStatus second = runOnce();
    EXPECT_EQ(server.requests(), 7);  // none more
    EXPECT_TRUE(second.complete);
    EXPECT_EQ(second.storedLevels, ALL_LEVELS);
    EXPECT_TRUE(log.contains("<color='yellow'>we dont need to download anything.</color>"));
}

// Once a complete copy is stored, the update mode decides whether a start asks the server again.
TEST_F(DlcDownloadTest, TheUpdateModeDecidesWhenACompleteCopyIsCheckedAgain) {
    using Mode = DLC_UPDATE_CHECK_MODE;
    // One update mode with the state the folder is brought into after its first complete start.
    struct Case {
        const char* name;
        Mode mode;
        bool checkedLongAgo;   // the last complete download more than the mode's hours ago
        bool manifestDeleted;  // the manifest file removed from the folder
        int versionRequests;   // over the two starts after the first
    };
    const Case cases[] = {
        {"NoCheck", Mode::NoCheck, false, false, 0},
        {"NoCheck, manifest deleted", Mode::NoCheck, false, true, 2},
        {"N_HoursCheck, within the hours", Mode::N_HoursCheck, false, false, 0},
        {"N_HoursCheck, after the hours", Mode::N_HoursCheck, true, false, 2},  // no update renews the time
        {"ContinuousCheck", Mode::ContinuousCheck, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder fresh;
        // Does the same as runOnce, but on this case's own folder and with its mode, so that the
        // first start is a full download each time.
        auto start = [&] {
            dlctest::openStore(fresh.path());
            DlcRun run(fresh.path(), server.base(), [&](DlcManager& m) { m.updateMode = c.mode; });
            EXPECT_TRUE(run.runToEnd());
        };
        start();
        ASSERT_TRUE(AllDlcDescription(dlctest::FIRST_LEVEL, dlctest::LEVELS).HasAllDlcOpBeenDone());
        if (c.checkedLongAgo) {
            const DateTime now = DateTime::now();
            // The stored time is a list of fields joined by ##, from year to second. Only the year
            // is lowered, and the day is capped at 28 so that the date exists in that year too: 29
            // February would not.
            std::string yearAgo = std::to_string(now.year - 1);
            for (int part : {now.month, std::min(now.day, 28), now.hour, now.minute, now.second})
                yearAgo += "##" + std::to_string(part);
            engine::PreferenceStore::shared().setString("LAST_UPDATE_CHECK_TIME", yearAgo);
        }
        if (c.manifestDeleted) std::filesystem::remove(fresh.path() / "DLC" / "dlc.gpkg");
        // Noted after the first start, whose own version request must not count towards the two
        // that follow.
        const int before = server.requestsFor("version.txt");
        start();
        start();
        EXPECT_EQ(server.requestsFor("version.txt") - before, c.versionRequests);
        // The server is shared by the cases while each has a new folder, so level 101 is fetched
        // once per case: the total is 1 after the first case and 5 after the fifth.
        EXPECT_EQ(server.requestsFor("level+101.gpkg"), static_cast<int>(&c - cases) + 1) << "no level fetched again";
    }
}

// A version file that cannot be had is asked for 7 times, then the run ends without moving on to
// the manifest. The failure shows up both in the stored flags and in the live progress table.
TEST_F(DlcDownloadTest, AnUnreachableVersionFileIsAskedSevenTimes) {
    for (Fault fault : {Fault::NotFound, Fault::ServerError}) {
        TempFolder fresh;
        dlctest::openStore(fresh.path());
        server.setFault("version.txt", fault);
        const int before = server.requests();
        {
            DlcRun run(fresh.path(), server.base());
            ASSERT_TRUE(run.runToEnd());
            // A newly built description reads the same stored flags as the manager's own, so this
            // shows that the error was recorded and not just held by the running manager.
            EXPECT_TRUE(AllDlcDescription(101, 4).IsVersionDlTimeError.value());
            EXPECT_TRUE(run.manager->AllDlcDescription()->ProgressDescription().HasConnectionError);
        }
        EXPECT_EQ(server.requests() - before, 7);
        EXPECT_EQ(server.requestsFor("dlc.gpkg"), 0);
    }
}

// Each case breaks one file; the run stops there, keeps what came before and never stores the broken one.
TEST_F(DlcDownloadTest, ABrokenLevelEndsTheRunAndTheNextStartResumesAtIt) {
    struct Case {
        Fault fault;
        const char* name;
    };
    for (const Case& c : {Case{Fault::NotFound, "404"}, Case{Fault::ServerError, "500"},
                          Case{Fault::CutMidBody, "cut"}, Case{Fault::Garbage, "crc mismatch"}}) {
        SCOPED_TRACE(c.name);
        TempFolder fresh;
        // A server of its own gives the case an empty request list and just this one fault.
        ContentServer own(dlctest::packedFolder());
        own.setFault("level+103.gpkg", c.fault);
        dlctest::openStore(fresh.path());
        {
            DlcRun run(fresh.path(), own.base());
            ASSERT_TRUE(run.runToEnd());
            const DlcStatus status = DlcManager::Status();
            EXPECT_FALSE(status.complete);
            EXPECT_EQ(status.storedLevels, (std::vector<int>{101, 102}));
            // The garbage case arrives as a complete body and fails only the CRC check, yet it too
            // must leave no file under the level's name.
            EXPECT_FALSE(std::filesystem::exists(fresh.path() / "DLC" / "level+103.gpkg"));
            EXPECT_EQ(own.requestsFor("level+104.gpkg"), 0);
        }
        own.clearFaults();
        // The number of requests so far, used below as the index where the second start's requests
        // begin.
        const int before = own.requests();
        dlctest::openStore(fresh.path());
        DlcRun next(fresh.path(), own.base());
        ASSERT_TRUE(next.runToEnd());
        const std::vector<std::string> all = own.paths();
        // The second start asks for the version because the copy is incomplete. The version is
        // unchanged, so the manifest, the CRC list and levels 101 and 102 are kept, and just the
        // two remaining levels follow.
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()),
                  (std::vector<std::string>{"/Android/version.txt", "/Android/level+103.gpkg",
                                            "/Android/level+104.gpkg"}));
        EXPECT_TRUE(DlcManager::Status().complete);
        EXPECT_EQ(DlcManager::Status().storedLevels, ALL_LEVELS);
    }
}

// Versions are compared as plain text without trimming, so "7\n" differs from the stored "7".
// ContinuousCheck is needed here, since with the default mode a complete copy would not ask for
// the version at all.
TEST_F(DlcDownloadTest, AVersionWithATrailingLineBreakIsANewVersion) {
    runOnce();
    server.setBody("version.txt", "7\n");
    const int before = server.requests();
    const DlcStatus status = runOnce([](DlcManager& m) { m.updateMode = DLC_UPDATE_CHECK_MODE::ContinuousCheck; });
    EXPECT_EQ(status.version, "7\n");
    EXPECT_TRUE(status.complete);
    EXPECT_EQ(server.requests() - before, 7);  // everything fetched again for the "new" version
}

// An unreadable CRC list ends the run before the first level when checks count. The second run
// uses the same bad list on the same folder, and passes because a failed check no longer decides.
TEST_F(DlcDownloadTest, ACrcListThatIsNotJsonStopsTheRunWhenChecksMatter) {
    server.setBody("crc.txt", "<html>oops</html>");
    const DlcStatus strict = runOnce();
    EXPECT_FALSE(strict.complete);
    EXPECT_TRUE(strict.storedLevels.empty());
    EXPECT_EQ(server.requestsFor("level+101.gpkg"), 0);
    EXPECT_TRUE(AllDlcDescription(101, 4).WillWeDownloadCrcData.value());  // fetched again next time

    // Without the check the archives are stored as they come.
    const DlcStatus lenient = runOnce([](DlcManager& m) { m.isCrcCheckImportant = false; });
    EXPECT_TRUE(lenient.complete);
    EXPECT_EQ(lenient.storedLevels, ALL_LEVELS);
    // Turning the check off does not skip the list: it was requested in both runs.
    EXPECT_EQ(server.requestsFor("crc.txt"), 2);
}

TEST_F(DlcDownloadTest, AManifestThatIsNotAnArchiveIsFetchedAgainNextTime) {
    server.setBody("dlc.gpkg", "this is not a zip file");
    // Has to be switched on here: the run further down keeps the default and completes with the
    // very same bad manifest.
    const DlcStatus strict = runOnce([](DlcManager& m) { m.isManifestImportant = true; });
    EXPECT_FALSE(strict.complete);
    EXPECT_EQ(server.requestsFor("crc.txt"), 0);
    EXPECT_TRUE(stored("dlc.gpkg"));  // written as received, then refused
    // The flag and not the file's presence decides about fetching again, which is why the refused
    // file may stay on disk.
    EXPECT_TRUE(AllDlcDescription(101, 4).WillWeDownloadManifest.value());

    const DlcStatus lenient = runOnce();
    // One request from each run; the file left by the first run did not spare the second.
    EXPECT_EQ(server.requestsFor("dlc.gpkg"), 2);
    EXPECT_TRUE(lenient.complete);
    EXPECT_EQ(lenient.storedLevels, ALL_LEVELS);
}

// Takes the sequence through file addresses in place of HTTP. The stored result must be the same
// as from the server.
TEST_F(DlcDownloadTest, TheDefaultServerIsAFolderReadThroughFileAddresses) {
    const std::string base = engine::fileUrl(dlctest::packedFolder()) + "/";
    dlctest::DlcRun run(data.path(), base);
    ASSERT_TRUE(run.runToEnd());
    EXPECT_TRUE(DlcManager::Status().complete);
    EXPECT_EQ(DlcManager::Status().storedLevels, ALL_LEVELS);
}

TEST_F(DlcDownloadTest, OneManagerRunsAtATime) {
    DlcRun run(data.path(), server.base());
    // Construction is held open so that the second manager has its folder name before it wakes.
    // Waking beside the manager of the run, it gives way, and its whole object is destroyed.
    run.world.beginConstruction();
    engine::GameObject* second = run.world.createObject("SecondDlcManager");
    second->addComponent<DlcManager>()->diskDlcFolderName = "DLC";
    run.world.endConstruction();
    EXPECT_FALSE(second->alive());

    // Waits for the first request to reach the server, so that the call below surely falls into a
    // run in progress.
    ASSERT_TRUE(run.runUntil([&] { return server.requests() > 0; }));
    DlcManager::OnLoadALevel();  // a run is under way: nothing happens
    ASSERT_TRUE(run.runToEnd());
    EXPECT_EQ(server.requestsFor("version.txt"), 1);
    EXPECT_TRUE(DlcManager::Status().complete);

    DlcManager::OnLoadALevel();  // idle: a new run starts, and finds nothing to do
    // The new run counts as running as soon as the call returns, before a frame has passed.
    EXPECT_TRUE(DlcManager::Status().running);
    ASSERT_TRUE(run.runToEnd());
    // Still the 7 requests of the first run, so the second one asked for nothing.
    EXPECT_EQ(server.requests(), 7);
}

TEST_F(DlcDownloadTest, ASilentServerOffersARestartThatFinishesTheWait) {
    // The server takes the request but keeps back its answer until release, which leaves the
    // progress standing at zero.
    server.setFault("version.txt", Fault::Hold);
    DlcRun run(data.path(), server.base());
    std::shared_ptr<engine::Template> delivered;
    int deliveries = 0;
    DlcUIView::ShowProgressUIOnLoadFail(102, [&](std::shared_ptr<engine::Template> t) {
        delivered = std::move(t);
        ++deliveries;
    });
    DlcUIView& view = *run.view;
    EXPECT_TRUE(view.progressUI->activeSelf());
    EXPECT_TRUE(view.blockerPanel->activeSelf());
    EXPECT_EQ(view.percentCompleteTxt->text, "0%");

    engine::GameObject* restart = view.restartForTimeout->gameObject();
    // The restart button is checked only after the request is known to be pending, so its absence
    // is not just a run that has yet to begin.
    ASSERT_TRUE(run.runUntil([&] { return server.http().holding() > 0; }));
    EXPECT_FALSE(restart->activeSelf());
    ASSERT_TRUE(run.runUntil([&] { return restart->activeSelf(); }, 200));
    EXPECT_GT(engine::Time::time(), 7.0f);  // standing still at zero for 7 seconds
    // Offering a restart does not end the wait: the callback has not been called, with or without
    // a level.
    EXPECT_EQ(deliveries, 0);

    // The fault has to go before the restart, or the repeated version request would be held as
    // well.
    server.clearFaults();
    server.http().release();
    ASSERT_TRUE(view.restartForTimeout->press());
    EXPECT_FALSE(restart->activeSelf());
    ASSERT_TRUE(run.runUntil([&] { return deliveries > 0; }));
    // The wait begun before the restart is served by the restarted run, and exactly once.
    EXPECT_EQ(deliveries, 1);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->rootName(), "Level 102");
    EXPECT_FALSE(view.progressUI->activeSelf());
    EXPECT_FALSE(view.blockerPanel->activeSelf());
    // The held request and the one sent after the restart.
    EXPECT_EQ(server.requestsFor("version.txt"), 2);
}

TEST_F(DlcDownloadTest, AStoredLevelIsHandedOverAtTheFirstCheck) {
    runOnce();
    DlcRun run(data.path(), server.base());
    std::vector<std::shared_ptr<engine::Template>> delivered;
    // The clock already stands at some value after the earlier run, so the delay is measured from
    // here.
    const float asked = engine::Time::time();
    DlcUIView::ShowProgressUIOnLoadFail(101, [&](std::shared_ptr<engine::Template> t) { delivered.push_back(t); });
    ASSERT_TRUE(run.runUntil([&] { return !delivered.empty(); }, 20));
    EXPECT_GE(engine::Time::time() - asked, 0.39f);  // the first check, a little over 0.4 s later
    EXPECT_LE(engine::Time::time() - asked, 0.61f);
    ASSERT_TRUE(delivered[0]);
    EXPECT_EQ(delivered[0]->rootName(), "Level 101");

    // A stored archive damaged on the device is fetched again while the player waits.
    std::ofstream(dlcFolder() / "level+103.gpkg", std::ios::trunc) << "PK not really a zip";
    DlcUIView::ShowProgressUIOnLoadFail(103, [&](std::shared_ptr<engine::Template> t) { delivered.push_back(t); });
    ASSERT_TRUE(run.runUntil([&] { return delivered.size() == 2; }));
    ASSERT_TRUE(delivered[1]);
    EXPECT_EQ(delivered[1]->rootName(), "Level 103");
    // One request from the first download and one to replace the damaged file.
    EXPECT_EQ(server.requestsFor("level+103.gpkg"), 2);
    // A single failed load leads to a new copy, not to the message that the level is broken.
    EXPECT_FALSE(DlcUIView::IsShowingBrokenLevel());
}

// The server publishes an archive that passes its CRC but does not build: one fresh copy is tried, then
// the player is told and can go back, the level is left out, and it is fetched again only for a new
// version.
TEST_F(DlcDownloadTest, APublishedArchiveThatDoesNotBuildShowsTheBrokenLevelMessageUntilANewVersion) {
    // The archive itself is well formed, but its template text breaks off in the middle, so
    // opening works and building the level fails.
    engine::ArchiveWriter damaged;
    damaged.addText("Level 103.template.json", "{\"format\": \"frosting.template\", \"root\": ");
    const std::filesystem::path damagedFile = data.path() / "damaged.gpkg";
    ASSERT_TRUE(damaged.save(damagedFile));
    // The saved file is read back because the CRC must cover the exact bytes the server will send.
    std::ifstream in(damagedFile, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ifstream crcFile(dlctest::packedFolder() / "Android" / "crc.txt");
    std::string crcError;
    auto crcs = DescriptionOfOriginalCrcData::FromJson(
        std::string{std::istreambuf_iterator<char>(crcFile), std::istreambuf_iterator<char>()}, crcError);
    ASSERT_TRUE(crcs) << crcError;
    // Level 103 gets the CRC of the damaged bytes. Without this the download check would refuse
    // the archive, and the failure to build would never be reached.
    for (OriginalCrcData& entry : crcs->crcs)
        if (entry.fileName == DescriptionOfOriginalCrcData::LevelFileName(103))
            entry.crc = Crc32().ComputeChecksum(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    server.setBody("level+103.gpkg", bytes);
    server.setBody("crc.txt", crcs->ToJson());

    {
        DlcRun run(data.path(), server.base(), ConfigureForGame);
        std::vector<std::shared_ptr<engine::Template>> delivered;
        DlcUIView::ShowProgressUIOnLoadFail(103, [&](std::shared_ptr<engine::Template> t) { delivered.push_back(t); });
        ASSERT_TRUE(run.runUntil([&] { return !delivered.empty(); }));
        // The answer arrives before the sequence is over; the run must still go on to fetch level
        // 104.
        ASSERT_TRUE(run.runToEnd());
        // The callback is called with a null template, which is how the caller learns that the
        // level cannot be had.
        EXPECT_FALSE(delivered[0]);
        // The first copy and one fresh try; a second failure to build ends the attempts.
        EXPECT_EQ(server.requestsFor("level+103.gpkg"), 2);
        EXPECT_TRUE(DlcUIView::IsShowingBrokenLevel());
        EXPECT_FALSE(DlcUIView::IsWaiting());
        // The message is shown in the same panel as the progress, so the panel stays up although
        // nobody is waiting any more.
        EXPECT_TRUE(run.view->progressUI->activeSelf());
        EXPECT_EQ(run.view->titleTxt->text, DlcUIView::kBrokenLevelTitle);
        EXPECT_EQ(run.view->connectionErrorTxt->text, DlcUIView::kBrokenLevelText);
        EXPECT_FALSE(run.view->percentCompleteTxt->gameObject()->activeInHierarchy());
        EXPECT_FALSE(DlcUIView::IsLevelStored(103));  // so endless play leaves it out
        // A level left out as broken does not keep the copy from counting as complete; it is just
        // missing from the list of stored levels.
        EXPECT_TRUE(DlcManager::Status().complete);
        EXPECT_EQ(DlcManager::Status().storedLevels, (std::vector<int>{101, 102, 104}));
        ASSERT_TRUE(run.view->backButton->press());
        EXPECT_FALSE(run.view->progressUI->activeSelf());
        EXPECT_FALSE(run.view->blockerPanel->activeSelf());
    }
    {
        // The next start asks for the level again: the message comes at once, nothing is fetched.
        dlctest::openStore(data.path());
        DlcRun run(data.path(), server.base(), ConfigureForGame);
        int answers = 0;
        // A template adds 10 and a null adds 1, so a sum of 1 means exactly one call, without a
        // level. It is checked before any frame has run, which proves that the answer comes inside
        // this call.
        DlcUIView::ShowProgressUIOnLoadFail(103, [&](std::shared_ptr<engine::Template> t) { answers += t ? 10 : 1; });
        EXPECT_EQ(answers, 1);
        EXPECT_TRUE(DlcUIView::IsShowingBrokenLevel());
        ASSERT_TRUE(run.runToEnd());
        EXPECT_EQ(server.requestsFor("level+103.gpkg"), 2);
    }
    // A new version with a sound archive brings the level back.
    server.setBody("version.txt", "8");
    server.setBody("level+103.gpkg", "");
    server.setBody("crc.txt", "");
    dlctest::openStore(data.path());
    // The previous copy counts as complete, so the mode must force a version check or version 8
    // might go unnoticed. It is set after ConfigureForGame so that this value is the one that
    // holds.
    DlcRun run(data.path(), server.base(), [](DlcManager& m) {
        ConfigureForGame(m);
        m.updateMode = DLC_UPDATE_CHECK_MODE::ContinuousCheck;
    });
    ASSERT_TRUE(run.runToEnd());
    EXPECT_EQ(DlcManager::Status().version, "8");
    EXPECT_EQ(DlcManager::Status().storedLevels, ALL_LEVELS);
    const auto fixed = DlcUIView::LoadStoredLevel(103);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->rootName(), "Level 103");
}

// The texts follow the current task of the progress table while a level is waited for.
TEST_F(DlcDownloadTest, TheProgressTextsFollowTheCurrentTask) {
    // The test plays the download's part itself: it enters a task with a progress object of its
    // own, changes the value between frames and reads what the view shows.
    DlcRun run(data.path(), server.base());
    DlcUIView::ShowProgressUIOnLoadFail(101, [](std::shared_ptr<engine::Template>) {});
    DlcUIView& view = *run.view;
    AllProgressDescription& table = run.manager->AllDlcDescription()->ProgressDescription();
    auto progress = std::make_shared<engine::WebProgress>();
    table.beginTask(AsyncTaskType::DownloadDlc, 101, progress);

    struct Step {
        float value;
        bool connectionError;
        const char* percent;
        bool errorShown;
    };
    // The rows depend on their order, because the third expects the text left by the second.
    // Percentages have two digits before the point, so 0.05 reads 05.00%, while a connection error
    // sets 0.00% and swaps the percentage for the error text.
    const Step steps[] = {
        {0.123f, false, "12.30%", false},
        {0.05f, false, "05.00%", false},
        {0.9995f, false, "05.00%", false},  // nearly done: the text stays as it was
        {0.3f, true, "0.00%", true},
        {0.3f, false, "30.00%", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        progress->value = step.value;
        table.HasConnectionError = step.connectionError;
        // The view refreshes its texts during a frame, so the values set above show only after
        // this.
        run.frame();
        EXPECT_EQ(view.percentCompleteTxt->text, step.percent);
        EXPECT_EQ(view.connectionErrorTxt->gameObject()->activeSelf(), step.errorShown);
        EXPECT_EQ(view.percentCompleteTxt->gameObject()->activeSelf(), !step.errorShown);
        if (step.errorShown) {
            EXPECT_EQ(view.connectionErrorTxt->text, "Connection Error!\n Please check your internet connection!");
        }
    }

    view.isDebugMode = true;
    run.frame();
    EXPECT_EQ(view.statusTxtDebug->text, "Downloading Level 101 dlc file...");
    EXPECT_FLOAT_EQ(view.thisTaskProgImgDebug->fillAmount, 0.3f);
    // The overall bar adds the current task's 0.3 to five whole tasks and divides by nine, about
    // 0.589.
    EXPECT_FLOAT_EQ(view.overallProgImgDebug->fillAmount, 5.3f / 9.0f);
}

TEST_F(DlcDownloadTest, WithTheSystemOffNothingIsShownOrAsked) {
    DlcRun run(data.path(), server.base(), [](DlcManager& m) { m.enableSystem = false; });
    bool called = false;
    DlcUIView::ShowProgressUIOnLoadFail(101, [&](std::shared_ptr<engine::Template>) { called = true; });
    // Ten seconds is longer than both the first check for a stored level and the 7 seconds after
    // which a restart is offered, so a late reaction would show up here.
    run.runSeconds(10.0f);
    EXPECT_FALSE(called);
    EXPECT_FALSE(run.view->progressUI->activeSelf());
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(DlcManager::Status().running);
}

// With the version check off the sequence skips that request entirely and can still end as
// complete.
TEST_F(DlcDownloadTest, WithoutTheVersionCheckANewDeviceStartsAtTheManifest) {
    const DlcStatus status = runOnce([](DlcManager& m) { m.isVersionImportant = false; });
    EXPECT_EQ(server.requestsFor("version.txt"), 0);
    EXPECT_EQ(server.requestsFor("dlc.gpkg"), 1);
    EXPECT_TRUE(status.complete);
    EXPECT_EQ(status.version, "");
}

// As the game runs it: a captive portal's page, a flipped byte or a body cut short is never stored or
// flagged, for a level or for the shared archive, and the next start fetches it again.
TEST_F(DlcDownloadTest, UnderTheGameSettingsNoFaultyAnswerIsStored) {
    // One file from the middle of the levels and the archive fetched ahead of them, so that a stop
    // is seen at both places.
    for (const char* file : {"level+102.gpkg", "shared.gpkg"}) {
        for (Fault fault : {Fault::HtmlPage, Fault::FlippedByte, Fault::Truncated}) {
            // The fault has no printable name, so a failure message shows its number.
            SCOPED_TRACE(std::string(file) + " fault " + std::to_string(static_cast<int>(fault)));
            TempFolder fresh;
            ContentServer own(dlctest::packedFolder());
            own.setFault(file, fault);
            dlctest::openStore(fresh.path());
            {
                DlcRun run(fresh.path(), own.base(), ConfigureForGame);
                ASSERT_TRUE(run.runToEnd());
                const DlcStatus status = DlcManager::Status();
                EXPECT_FALSE(status.complete);
                // The shared archive comes first: nothing is fetched after it when it is the broken one.
                EXPECT_EQ(status.storedLevels, std::string(file) == "shared.gpkg" ? std::vector<int>{}
                                                                                  : std::vector<int>{101});
                // A damaged body must not appear under its final name, since a later start could
                // take it for a stored file.
                EXPECT_FALSE(std::filesystem::exists(fresh.path() / "DLC" / file));
            }
            own.clearFaults();
            dlctest::openStore(fresh.path());
            DlcRun next(fresh.path(), own.base(), ConfigureForGame);
            ASSERT_TRUE(next.runToEnd());
            EXPECT_TRUE(DlcManager::Status().complete);
            EXPECT_EQ(DlcManager::Status().storedLevels, ALL_LEVELS);
            // The faulty answer and the good one; the first start does not repeat the request
            // within its run.
            EXPECT_EQ(own.requestsFor(file), 2);
        }
    }
}

// The page arrives as an ordinary answer, so its content has to give it away. It is then treated
// like a failed request: 7 tries, nothing after it, and the stored version stays as it was.
TEST_F(DlcDownloadTest, AVersionFileThatIsNoVersionCountsAsAFailedRequest) {
    server.setBody("version.txt", "<!DOCTYPE html>\n<html><body>Sign in</body></html>\n");
    const DlcStatus status = runOnce(ConfigureForGame);
    EXPECT_EQ(server.requestsFor("version.txt"), 7);
    EXPECT_EQ(server.requestsFor("dlc.gpkg"), 0);
    EXPECT_EQ(status.version, "ZERO_DAY");
    EXPECT_TRUE(AllDlcDescription(101, 4).IsVersionDlTimeError.value());

    server.setBody("version.txt", "8\n");  // a version file written with echo is fine
    // Starts on the folder of the failed run, so the recorded error must not keep a later run from
    // finishing.
    const DlcStatus fine = runOnce(ConfigureForGame);
    EXPECT_TRUE(fine.complete);
    // The line break is accepted but not removed: the version is kept exactly as received.
    EXPECT_EQ(fine.version, "8\n");
}

// What the packer writes for a release name with a blank is a version the game takes.
TEST_F(DlcDownloadTest, APackedReleaseNameIsTakenAsTheVersion) {
    // Uses the real packer to make the server's folder, so that the check covers what the packer
    // writes and not a version typed into the test.
    TempFolder packed;
    DlcPackOptions options;
    options.output = packed.path();
    options.firstLevel = dlctest::FIRST_LEVEL;
    options.levelCount = dlctest::LEVELS;
    options.placeholders = true;
    options.version = "2027-01 release";
    std::string error;
    ASSERT_TRUE(buildDlcPack(options, error)) << error;
    ContentServer own(packed.path());
    dlctest::openStore(data.path());
    DlcRun run(data.path(), own.base(), ConfigureForGame);
    ASSERT_TRUE(run.runToEnd());
    // Taken at the first answer; a version refused for its blank would have been asked for 7
    // times.
    EXPECT_EQ(own.requestsFor("version.txt"), 1);
    EXPECT_TRUE(DlcManager::Status().complete);
    EXPECT_EQ(DlcManager::Status().version, "2027-01 release");
    EXPECT_FALSE(run.manager->AllDlcDescription()->ProgressDescription().HasConnectionError);
}

// An archive that opens but whose template is damaged is forgotten when it is loaded, and the run of the
// same start fetches it again although the version has not changed.
TEST_F(DlcDownloadTest, AStoredArchiveThatDoesNotBuildIsFetchedAgain) {
    runOnce(ConfigureForGame);
    engine::ArchiveWriter damaged;
    damaged.addText("Level 103.template.json", "{\"format\": \"frosting.template\", \"root\": ");
    // Replaces the file behind the game's back, so the record of stored levels still lists 103.
    ASSERT_TRUE(damaged.save(dlcFolder() / "level+103.gpkg"));

    dlctest::openStore(data.path());
    DlcRun run(data.path(), server.base(), ConfigureForGame);
    // Whether a level is stored goes by the record and not by the archive's content, so this holds
    // until a load has failed.
    EXPECT_TRUE(DlcUIView::IsLevelStored(103));
    // The failed load also strikes the level from the record, and that is what makes the run of
    // this start fetch it again.
    EXPECT_FALSE(DlcUIView::LoadStoredLevel(103));
    EXPECT_FALSE(DlcUIView::IsLevelStored(103));
    ASSERT_TRUE(DlcUIView::LoadStoredLevel(101));
    ASSERT_TRUE(run.runToEnd());
    EXPECT_EQ(server.requestsFor("level+103.gpkg"), 2);
    // The other levels stay untouched: 101 was fetched by the first run only.
    EXPECT_EQ(server.requestsFor("level+101.gpkg"), 1);
    EXPECT_TRUE(DlcManager::Status().complete);
    const auto fetchedAgain = DlcUIView::LoadStoredLevel(103);
    ASSERT_TRUE(fetchedAgain);
    EXPECT_EQ(fetchedAgain->rootName(), "Level 103");
}

// A run that only mends a level leaves the shared archive alone when it is this version's, written whole;
// one that does not match the list is fetched again.
TEST_F(DlcDownloadTest, AStoredSharedArchiveOfThisVersionIsNeitherFetchedNorRewritten) {
    runOnce(ConfigureForGame);
    ASSERT_EQ(server.requestsFor("shared.gpkg"), 1);
    // The time of the last write tells a file left alone from one replaced by the same bytes.
    const auto written = std::filesystem::last_write_time(dlcFolder() / "shared.gpkg");
    struct Case {
        const char* storedCrc;  // null: as the last run left it
        int sharedRequests;
    };
    // Both cases go on in the same folder, so the counts are totals: one request from the first
    // download, and a second only when the recorded CRC differs.
    for (const Case& c : {Case{nullptr, 1}, Case{"12345", 2}}) {
        SCOPED_TRACE(c.sharedRequests);
        {
            // Changes the stored flags between two starts. Forgetting level 103 gives the next run
            // something to do; without it a complete copy might end the run before the shared
            // archive is looked at.
            AllDlcDescription description(dlctest::FIRST_LEVEL, dlctest::LEVELS);
            description.ForgetStoredLevel(*description.GetDescriptorForLevel(103));
            if (c.storedCrc) description.StoredSharedCrc.setValue(c.storedCrc);
        }
        const DlcStatus status = runOnce(ConfigureForGame);
        EXPECT_TRUE(status.complete);
        EXPECT_EQ(server.requestsFor("shared.gpkg"), c.sharedRequests);
        // The time may differ exactly when the archive was fetched again, so a rewrite without a
        // request fails here too.
        EXPECT_EQ(std::filesystem::last_write_time(dlcFolder() / "shared.gpkg") == written, c.sharedRequests == 1);
    }
    // One from the first download and one for each of the two cases, which both forgot the level.
    EXPECT_EQ(server.requestsFor("level+103.gpkg"), 3);
}

// A healthy download never offers a restart, not even while the sequence pauses with a finished request.
TEST_F(DlcDownloadTest, OnlyARequestInFlightCanStandStill) {
    DlcRun run(data.path(), server.base(), ConfigureForGame);
    bool delivered = false, restartShown = false;
    // Level 104 is the last one fetched, so the wait spans the whole sequence with its pauses.
    DlcUIView::ShowProgressUIOnLoadFail(104, [&](std::shared_ptr<engine::Template> t) { delivered = t != nullptr; });
    // The condition also samples the button each time it is evaluated and remembers a sighting,
    // since a button that appeared briefly would be gone by the end.
    ASSERT_TRUE(run.runUntil([&] {
        restartShown = restartShown || run.view->restartForTimeout->gameObject()->activeSelf();
        return delivered;
    }));
    EXPECT_FALSE(restartShown);
    // The wait lasts over 9.4 s, longer than the 7 s of standstill that bring up the button, so
    // the pauses had time to trigger it if they counted.
    EXPECT_GT(engine::Time::time(), 3.7f + 5.7f);
}

// Going back drops the waiting caller and closes the panel but leaves the download running. The
// callback is not called afterwards, not even with null, although its level does get stored.
TEST_F(DlcDownloadTest, GoingBackEndsTheWaitAndTheDownloadGoesOn) {
    DlcRun run(data.path(), server.base(), ConfigureForGame);
    int calls = 0;
    DlcUIView::ShowProgressUIOnLoadFail(101, [&](std::shared_ptr<engine::Template>) { ++calls; });
    ASSERT_TRUE(DlcUIView::IsWaiting());
    run.runSeconds(1.0f);
    ASSERT_TRUE(run.view->backButton->press());
    EXPECT_FALSE(DlcUIView::IsWaiting());
    EXPECT_FALSE(run.view->progressUI->activeSelf());
    EXPECT_FALSE(run.view->blockerPanel->activeSelf());
    ASSERT_TRUE(run.runToEnd());
    EXPECT_TRUE(DlcManager::Status().complete);
    EXPECT_EQ(calls, 0);
}

// A running downloaded level loads the baked data of its pre-iced layers by path in the middle of play,
// while the download loop releases every open archive before each level it fetches.
TEST_F(DlcDownloadTest, AStoredLevelsFilesStayReadableByPathWhileArchivesAreReleased) {
    runOnce(ConfigureForGame);
    auto packed = engine::AssetArchive::open(dlcFolder() / "level+101.gpkg");
    ASSERT_TRUE(packed);
    engine::ArchiveWriter withData;
    // Archives are written whole, so the stored entries are copied into a new one before the extra
    // text is added.
    for (const std::string& entry : packed->entryNames()) withData.addFile(entry, *packed->read(entry));
    withData.addText("Area 11/S_IceFlat/Solid/p1_fd.txt", "baked");
    // Releases the archives opened so far before the file on disk is replaced, so that later reads
    // do not come from the old one.
    engine::AssetArchive::unloadAll();
    ASSERT_TRUE(withData.save(dlcFolder() / "level+101.gpkg"));

    DlcRun run(data.path(), server.base(), ConfigureForGame);
    ASSERT_TRUE(DlcUIView::LoadStoredLevel(101));
    // Releasing the archives and clearing the cache takes away the other places the text could
    // come from, as the download loop does in play; the loaded level must still make its files
    // reachable.
    engine::AssetArchive::unloadAll();
    engine::Resources::clearCache();
    // Resource paths leave out the extension, so the entry p1_fd.txt is asked for as p1_fd.
    const auto baked = engine::Resources::load<engine::TextAsset>("Area 11/S_IceFlat/Solid/p1_fd");
    ASSERT_TRUE(baked);
    EXPECT_EQ(baked->text(), "baked");
    ASSERT_TRUE(DlcUIView::LoadStoredLevel(102));  // the next level's files take their place
    EXPECT_FALSE(engine::Resources::exists("Area 11/S_IceFlat/Solid/p1_fd", engine::AssetType::Text));
}

}  // namespace
