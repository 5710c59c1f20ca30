#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/WebRequests.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcScreens.h"
#include "game/dlc/DlcUIView.h"
#include "tools/dlcpack/DlcPack.h"

namespace dlctest {

inline constexpr int FIRST_LEVEL = 101;
inline constexpr int LEVELS = 4;

// A dlcpack folder of levels 101 to 104, made once for the whole test binary.
inline const std::filesystem::path& packedFolder() {
    static TempFolder folder;
    static const bool built = [] {
        DlcPackOptions options;
        options.output = folder.path();
        options.firstLevel = FIRST_LEVEL;
        options.levelCount = LEVELS;
        options.placeholders = true;
        options.version = "7";
        std::string error;
        const bool ok = buildDlcPack(options, error);
        if (!ok) ADD_FAILURE() << error;
        return ok;
    }();
    (void)built;
    return folder.path();
}

// The persistent store of one "process": reopened from its file, as a new start would.
inline void openStore(const std::filesystem::path& dataDir) {
    engine::PreferenceStore::installShared(engine::PreferenceStore::open(dataDir / "prefs.db"));
}

// One start of the application: a world with the manager and its screens, driven frame by frame.
class DlcRun {
public:
    using Configure = std::function<void(Quenmark::DLC::DlcManager&)>;

    DlcRun(const std::filesystem::path& dataDir, const std::string& serverBase, const Configure& configure = {}) {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        engine::WebRequests::shared().attach(world);
        Quenmark::DLC::DlcManager::setPersistentDataPath(dataDir);
        world.beginConstruction();
        engine::GameObject* object = world.createObject("DlcManager");
        view = object->addComponent<Quenmark::DLC::DlcUIView>();
        Quenmark::DLC::BuildDlcScreens(*view);
        manager = object->addComponent<Quenmark::DLC::DlcManager>();
        manager->baseSrvUrlWithEndSlash = serverBase;
        manager->diskDlcFolderName = "DLC";
        manager->dlcLevelStart = FIRST_LEVEL;
        manager->totalNumberOfDlcLevels = LEVELS;
        manager->isCrcCheckImportant = true;
        manager->crcLogEnabled = manager->versionLogEnabled = manager->manifestLogEnabled = true;
        manager->dlcLogEnabled = true;
        if (configure) configure(*manager);
        world.endConstruction();
    }

    void frame() {
        world.tick(0.1f);
        engine::WebRequests::shared().pollFor(1);
    }
    // Frames until `done` holds; false when it never did within `maxFrames`.
    bool runUntil(const std::function<bool()>& done, int maxFrames = 4000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    bool runToEnd(int maxFrames = 4000) {
        return runUntil([] { return !Quenmark::DLC::DlcManager::Status().running; }, maxFrames);
    }
    void runSeconds(float gameSeconds) {
        const float end = engine::Time::time() + gameSeconds;
        while (engine::Time::time() < end) frame();
    }

    engine::World world;
    Quenmark::DLC::DlcManager* manager = nullptr;
    Quenmark::DLC::DlcUIView* view = nullptr;
};

// A data folder with its own store; the log is captured and kept off the console.
class DlcTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::setEnabled(false);
        openStore(data.path());
    }
    void TearDown() override {
        engine::PreferenceStore::installShared(engine::PreferenceStore::openInMemory());
        engine::Log::setEnabled(true);
    }

    std::filesystem::path dlcFolder() const { return data.path() / "DLC"; }
    bool stored(const std::string& file) const { return std::filesystem::exists(dlcFolder() / file); }

    TempFolder data;
};

}  // namespace dlctest
