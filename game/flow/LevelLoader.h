#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/flow/AreaDefinition.h"

// Keeps the level catalogue and the player's progress: unlocks, numbering, the next slot, the endless ring,
// and starts levels: built-in ones from the resources, downloaded ones from the device or, while they are
// on their way, through the download screens.
class LevelLoader : public engine::Component {
public:
    const char* typeName() const override { return "LevelLoader"; }

    bool testMode = false;
    bool allLevelsUnlocked = false;
    int numberofexceptions = 40;
    std::shared_ptr<engine::Template> commonPrefab;
    std::vector<AreaData> areaData;
    std::vector<AreaDefinition> areaDefinitions;

    std::unique_ptr<Tessarin::HardData<int>> randomAreaIndex;
    std::unique_ptr<Tessarin::HardData<int>> randomLevelIndex;
    std::vector<Tessarin::HardData<int>> randomlevelcollection;
    std::unique_ptr<Tessarin::HardData<int>> LastRandomIndex;

    static LevelLoader* instance();
    // Erases the stored progress and holds that of a fresh game in the values already made, so nothing
    // held from before can be written back.
    void EraseProgress();

    int GetStarFor(const LevelDefinition& definition) const;
    void SetStarFor(const LevelDefinition& definition, int star);
    int GetTotalStarCount() const;
    bool IsAreaUnlocked(int areaIndex) const;
    static int Last_ai();
    static int Last_li();
    static int GetLevelCumulativeNumber(int areaI, int levelI);
    int GetLastLevelCumulativeNumber() const;
    static std::string GetLevelName(int areaI, int levelI);
    static int GetNextLevel_ai(int current_ai, int current_li);
    static int GetNextLevel_li(int current_ai, int current_li);
    static const LevelDefinition* FetchAppropriateDefinition(int ai, int li);
    // False (with an error line) when the slot has no level or its template is missing or broken.
    bool LoadResourceAndLevel(int ai, int li);
    bool LoadTheLatestLevel();
    void AddtoRandomException(int aI, int lI);
    void changerandomindex();
    bool checkcontainment(int aI, int lI) const;

    // The level of a downloadable area (its archive comes from the content server), by its own indices.
    bool IsDownloadable(const LevelDefinition& definition) const;
    // Playable at once: built in, or downloaded and stored.
    bool IsAvailableNow(int aI, int lI) const;

    // The area whose levels are complete but whose successor still needs stars, or -1.
    int areaWaitingForStars() const;
    int starsMissingForArea(int areaIndex) const;
    // Set when the last start failed; the selection screen shows it.
    std::string lastLoadError;

protected:
    void awake() override;
    void onDestroy() override;

    // The most slots of endless play a saved unlock may claim; more is taken as tampering.
    static constexpr int kEndlessSlotLimit = 1'000'000;

private:
    // Reads the stored progress into the catalogue (at start).
    void loadProgress();
    void dropOutOfRangeProgress();
    // A level on the device for a slot whose own level can't come now: the endless choice when it is on
    // the device, otherwise a random one that is. Null with no level on the device at all.
    const LevelDefinition* onDeviceStandIn() const;
    bool startDownloaded(int ai, int li, const LevelDefinition& d);
    bool startWith(int ai, int li, const LevelDefinition& d, const std::shared_ptr<engine::Template>& levelTemplate);

    bool duplicate_ = false;
};
