#include "game/flow/LevelLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcUIView.h"
#include "game/flow/MainGameManager.h"

namespace {
engine::Ref<LevelLoader> current;
// A downloaded level whose published archive does not build; the download card says the same.
constexpr const char* kBrokenDownload = "This level can't be played until the next update.";
}

LevelLoader* LevelLoader::instance() { return current.get(); }

void LevelLoader::awake() {
    if (current.get() && current.get() != this) {
        // Marks this copy so that its onDestroy leaves the surviving loader registered. The return
        // also keeps it from building a catalogue of its own.
        duplicate_ = true;
        world()->destroy(gameObject());
        return;
    }
    current = this;
    // Outside test mode the unlock flag is forced off, whatever value it was set to.
    if (!testMode) allLevelsUnlocked = false;
    world()->dontDestroyOnLoad(gameObject());
    areaDefinitions.clear();
    // The catalogue must be complete before loadProgress, which makes one star value for each
    // level definition found here.
    for (size_t i = 0; i < areaData.size(); ++i) areaDefinitions.emplace_back(&areaData[i], static_cast<int>(i), 0);
    loadProgress();
}

void LevelLoader::loadProgress() {
    randomAreaIndex = std::make_unique<Tessarin::HardData<int>>("RAI", 0);
    randomLevelIndex = std::make_unique<Tessarin::HardData<int>>("RLI", 0);
    for (size_t a = 0; a < areaDefinitions.size(); ++a) {
        AreaDefinition& area = areaDefinitions[a];
        // The key's spelling is part of the save format: changing it, or the order of the areas,
        // would detach players from their stored progress.
        area.lastUnlockedLevelIndex = std::make_unique<Tessarin::HardData<int>>(fmt::format("UNLOCKED_PROGRSS_{0}", a), 0);
        area.stars.clear();
        area.stars.reserve(area.levelDefinitions.size());
        for (size_t l = 0; l < area.levelDefinitions.size(); ++l)
            area.stars.emplace_back(fmt::format("stars_{0}_{1}", a, l), 0);
    }
    randomlevelcollection.clear();
    // The ring is stored flat, two entries a pair: i = 4 gives RANDOM_INDEX_2_AREA and i = 5 gives
    // RANDOM_INDEX_2_LEVEL. Both start at -1, which marks an unused pair, since 0 and 0 would name
    // a real slot.
    for (int i = 0; i < 2 * numberofexceptions; ++i)
        randomlevelcollection.emplace_back(fmt::format("RANDOM_INDEX_{0}_{1}", i / 2, i % 2 == 0 ? "AREA" : "LEVEL"), -1);
    LastRandomIndex = std::make_unique<Tessarin::HardData<int>>("LAST_INDEX", 0);
    // Comes last because it reads every value made above, and the ring and star limits depend on
    // the catalogue.
    dropOutOfRangeProgress();
}

// Needs loadProgress to have run, as the values are used without a null check. The initial values
// given here have to match the ones there, including -1 for the ring.
void LevelLoader::EraseProgress() {
    randomAreaIndex->Forget(0);
    randomLevelIndex->Forget(0);
    for (AreaDefinition& area : areaDefinitions) {
        area.lastUnlockedLevelIndex->Forget(0);
        for (auto& star : area.stars) star.Forget(0);
    }
    for (auto& entry : randomlevelcollection) entry.Forget(-1);
    LastRandomIndex->Forget(0);
}

// Saved progress is outside input (an edited or half-restored file): a value no game could have
// written is taken as absent, so that sums, slots and numbers stay in range.
void LevelLoader::dropOutOfRangeProgress() {
    std::vector<std::string> dropped;
    auto keep = [&](Tessarin::HardData<int>& data, int low, int high, int initial) {
        // With an empty catalogue or area, high is -1; the max turns the range into 0 to 0, so
        // that the initial 0 still passes and isn't reported as dropped.
        if (data.value() >= low && data.value() <= std::max(low, high)) return true;
        dropped.push_back(data.GetKey() + "=" + std::to_string(data.value()));
        data.useInitialValue(initial);
        return false;
    };
    const int areaCount = static_cast<int>(areaDefinitions.size());
    auto levelsOf = [&](int a) { return a >= 0 && a < areaCount ? areaDefinitions[static_cast<size_t>(a)].levelCount() : 0; };

    for (int a = 0; a < areaCount; ++a) {
        AreaDefinition& area = areaDefinitions[static_cast<size_t>(a)];
        // The last area goes on past its authored levels in endless play.
        const int unlockLimit = a == areaCount - 1 ? kEndlessSlotLimit : area.levelCount();
        // An install from before the downloadable areas played on past what was then the last area:
        // that area is simply complete.
        const int unlocked = area.lastUnlockedLevelIndex->value();
        // Lowers a plausible but too large count to the area's size without a warning: 35 in an
        // area of 20 levels becomes 20. A count above kEndlessSlotLimit is left for keep, which
        // reports it and sets 0.
        if (unlocked > unlockLimit && unlocked <= kEndlessSlotLimit) area.lastUnlockedLevelIndex->useInitialValue(unlockLimit);
        keep(*area.lastUnlockedLevelIndex, 0, unlockLimit, 0);
        for (auto& star : area.stars) keep(star, 0, 3, 0);
    }
    keep(*randomAreaIndex, 0, areaCount - 1, 0);
    // Checked after the area index, because the limit is the level count of whichever area that
    // index names now, even if it was just reset to 0.
    keep(*randomLevelIndex, 0, levelsOf(randomAreaIndex->value()) - 1, 0);
    for (size_t i = 0; i + 1 < randomlevelcollection.size(); i += 2) {
        auto& area = randomlevelcollection[i];
        auto& level = randomlevelcollection[i + 1];
        // An unused pair is valid, but its -1 lies below the range tested next and would be
        // reported as dropped.
        if (area.value() == -1 && level.value() == -1) continue;
        if (!keep(area, 0, areaCount - 1, -1) || !keep(level, 0, levelsOf(area.value()) - 1, -1)) {
            // If either half is bad the whole pair is cleared, since an area without its level
            // names nothing. keep has reset only the half that failed.
            area.useInitialValue(-1);
            level.useInitialValue(-1);
        }
    }
    keep(*LastRandomIndex, 0, numberofexceptions - 1, 0);

    if (dropped.empty()) return;
    std::string list;
    for (const std::string& entry : dropped) list += (list.empty() ? "" : ", ") + entry;
    engine::Log::warning("Saved progress out of range, taken as absent: " + list);
}

void LevelLoader::onDestroy() {
    if (!duplicate_ && current.get() == this) current = nullptr;
}

// Stars belong to the level's own place in the catalogue, not to the slot being played, so a level
// replayed in endless play reads the same value. Indices outside the catalogue give 0.
int LevelLoader::GetStarFor(const LevelDefinition& d) const {
    if (d.sequence_AI < 0 || d.sequence_AI >= static_cast<int>(areaDefinitions.size())) return 0;
    const auto& stars = areaDefinitions[static_cast<size_t>(d.sequence_AI)].stars;
    if (d.sequence_LI < 0 || d.sequence_LI >= static_cast<int>(stars.size())) return 0;
    return stars[static_cast<size_t>(d.sequence_LI)].value();
}

void LevelLoader::SetStarFor(const LevelDefinition& d, int star) {
    if (d.sequence_AI < 0 || d.sequence_AI >= static_cast<int>(areaDefinitions.size())) return;
    auto& stars = areaDefinitions[static_cast<size_t>(d.sequence_AI)].stars;
    if (d.sequence_LI < 0 || d.sequence_LI >= static_cast<int>(stars.size())) return;
    // Written as given, without comparing: a caller that wants to keep the best result must check
    // GetStarFor first.
    stars[static_cast<size_t>(d.sequence_LI)].setValue(star);
}

int LevelLoader::GetTotalStarCount() const {
    int total = 0;
    for (const AreaDefinition& a : areaDefinitions)
        for (const auto& s : a.stars) total += s.value();
    return total;
}

// An area opens when the stars of the whole catalogue reach its threshold and the area before it
// is complete. The first area has no predecessor but must still meet its own threshold.
bool LevelLoader::IsAreaUnlocked(int a) const {
    if (a < 0 || a >= static_cast<int>(areaDefinitions.size())) return false;
    if (GetTotalStarCount() < areaDefinitions[static_cast<size_t>(a)].starToEnter) return false;
    if (a == 0) return true;
    const AreaDefinition& previous = areaDefinitions[static_cast<size_t>(a - 1)];
    return previous.completedCount() >= previous.levelCount();
}

// Walks the areas up to the first locked one and returns the last that has levels. With area 0
// filled, area 1 open but empty and area 2 locked, the answer is 0. Without a loader or areas it
// is -1.
int LevelLoader::Last_ai() {
    const LevelLoader* l = instance();
    if (!l) return -1;
    if (l->areaDefinitions.empty()) return -1;
    int result = 0;
    for (size_t a = 0; a < l->areaDefinitions.size(); ++a) {
        if (!l->IsAreaUnlocked(static_cast<int>(a))) return result;
        if (l->areaDefinitions[a].levelCount() > 0) result = static_cast<int>(a);
    }
    return result;
}

// The count of completed levels doubles as the index of the next one. In a complete area it equals
// levelCount, a slot past the authored levels; LoadTheLatestLevel deals with that case.
int LevelLoader::Last_li() {
    const LevelLoader* l = instance();
    const int a = Last_ai();
    if (!l || a < 0) return 0;
    return l->areaDefinitions[static_cast<size_t>(a)].completedCount();
}

// Numbers run on across areas from 1: after areas of 20 and 30 levels, area 2 level 4 is 50 + 4 +
// 1 = 55. The download code is asked for levels by this number, so a change in an earlier area's
// size shifts the later ones.
int LevelLoader::GetLevelCumulativeNumber(int areaI, int levelI) {
    const LevelLoader* l = instance();
    if (!l) return levelI + 1;
    int n = 0;
    for (int a = 0; a < areaI && a < static_cast<int>(l->areaDefinitions.size()); ++a)
        n += l->areaDefinitions[static_cast<size_t>(a)].levelCount();
    return n + levelI + 1;
}

int LevelLoader::GetLastLevelCumulativeNumber() const { return GetLevelCumulativeNumber(Last_ai(), Last_li()); }

std::string LevelLoader::GetLevelName(int areaI, int levelI) {
    if (instance()) return fmt::format("Level {0}", GetLevelCumulativeNumber(areaI, levelI));
    return fmt::format("Level {0}-{1}", areaI + 1, levelI + 1);
}

// Works as a pair with GetNextLevel_li, and both need the same current slot. From 0-19 in an area
// of 20 levels they give 1 and 0; passing the new area to the second call would test level 19
// against the wrong area.
int LevelLoader::GetNextLevel_ai(int a, int l) {
    const LevelLoader* loader = instance();
    if (!loader || a < 0 || a >= static_cast<int>(loader->areaDefinitions.size())) return a;
    if (l + 1 < loader->areaDefinitions[static_cast<size_t>(a)].levelCount()) return a;
    if (a + 1 < static_cast<int>(loader->areaDefinitions.size())) return a + 1;
    return a;
}

int LevelLoader::GetNextLevel_li(int a, int l) {
    const LevelLoader* loader = instance();
    if (!loader || a < 0 || a >= static_cast<int>(loader->areaDefinitions.size())) return l + 1;
    if (l + 1 < loader->areaDefinitions[static_cast<size_t>(a)].levelCount()) return l + 1;
    if (a + 1 < static_cast<int>(loader->areaDefinitions.size())) return 0;
    // The last area has no successor, so the index simply keeps growing into endless play.
    return l + 1;
}

// Only the last area may run past its levels; there the saved random pair names the level to play.
// An index past the end of another area gives null. The pointer goes into the catalogue itself, so
// it must not outlive a rebuild of areaDefinitions.
const LevelDefinition* LevelLoader::FetchAppropriateDefinition(int ai, int li) {
    const LevelLoader* l = instance();
    if (!l || ai < 0 || ai >= static_cast<int>(l->areaDefinitions.size())) return nullptr;
    const int last = static_cast<int>(l->areaDefinitions.size()) - 1;
    if (ai == last && li >= l->areaDefinitions[static_cast<size_t>(ai)].levelCount()) {
        ai = l->randomAreaIndex->value();
        li = l->randomLevelIndex->value();
    }
    // Tested again because the random pair may have replaced the indices that were checked at the
    // top.
    if (ai < 0 || ai >= static_cast<int>(l->areaDefinitions.size())) return nullptr;
    const auto& levels = l->areaDefinitions[static_cast<size_t>(ai)].levelDefinitions;
    if (li < 0 || li >= static_cast<int>(levels.size())) return nullptr;
    return &levels[static_cast<size_t>(li)];
}

bool LevelLoader::LoadResourceAndLevel(int ai, int li) {
    lastLoadError.clear();
    const LevelDefinition* d = FetchAppropriateDefinition(ai, li);
    if (!d) {
        lastLoadError = "This level isn't available yet.";
        engine::Log::error(fmt::format("No level fills slot {0}-{1}", ai, li));
        return false;
    }
    // Uses the definition's own indices rather than ai and li, which in endless play point past
    // the catalogue.
    const int number = GetLevelCumulativeNumber(d->sequence_AI, d->sequence_LI);
    if (IsDownloadable(*d) && !IsAvailableNow(d->sequence_AI, d->sequence_LI) &&
        !Quenmark::DLC::DlcManager::CanFetchLevel(number)) {
        // Offline, or with downloads off, the slot is played with a level on the device: play goes on, and
        // the downloaded levels take their slots once they are stored.
        if (const LevelDefinition* standIn = onDeviceStandIn()) {
            engine::Log::info(fmt::format("Level {0} is not on the device; slot {1}-{2} plays level {3}-{4}", number,
                                          ai, li, standIn->sequence_AI, standIn->sequence_LI));
            d = standIn;
        }
    }
    if (IsDownloadable(*d)) return startDownloaded(ai, li, *d);
    auto levelTemplate = engine::Resources::load<engine::Template>(d->resourcePath);
    if (!levelTemplate) {
        lastLoadError = "This level couldn't be loaded.";
        // A broken template already has its error line from the loader, naming the file.
        if (!engine::Resources::exists(d->resourcePath, engine::Template::kAssetType))
            engine::Log::error("Level template missing: " + d->resourcePath);
        return false;
    }
    return startWith(ai, li, *d, levelTemplate);
}

// The common last step for built-in and downloaded levels; ai and li are the slot, d the level
// that fills it.
bool LevelLoader::startWith(int ai, int li, const LevelDefinition& d,
                            const std::shared_ptr<engine::Template>& levelTemplate) {
    MainGameManager* manager = MainGameManager::instance();
    if (!manager) {
        engine::Log::error("No game manager to start a level");
        return false;
    }
    return manager->StartLevel(ai, li, d, levelTemplate);
}

bool LevelLoader::IsDownloadable(const LevelDefinition& d) const {
    return d.sequence_AI >= 0 && d.sequence_AI < static_cast<int>(areaDefinitions.size()) &&
           areaDefinitions[static_cast<size_t>(d.sequence_AI)].downloadable;
}

// For a built-in area lI is not checked, so callers must pass a level that exists.
bool LevelLoader::IsAvailableNow(int aI, int lI) const {
    if (aI < 0 || aI >= static_cast<int>(areaDefinitions.size())) return false;
    if (!areaDefinitions[static_cast<size_t>(aI)].downloadable) return true;
    return Quenmark::DLC::DlcUIView::IsLevelStored(GetLevelCumulativeNumber(aI, lI));
}

const LevelDefinition* LevelLoader::onDeviceStandIn() const {
    auto at = [this](int a, int l) {
        return &areaDefinitions[static_cast<size_t>(a)].levelDefinitions[static_cast<size_t>(l)];
    };
    const int ra = randomAreaIndex->value(), rl = randomLevelIndex->value();
    if (ra >= 0 && ra < static_cast<int>(areaDefinitions.size()) && rl >= 0 &&
        rl < areaDefinitions[static_cast<size_t>(ra)].levelCount() && IsAvailableNow(ra, rl))
        return at(ra, rl);
    // The endless choice is not on the device either: draw one that is, outside the ring when one is.
    std::vector<const LevelDefinition*> fresh, onDevice;
    for (int a = 0; a < static_cast<int>(areaDefinitions.size()); ++a)
        for (int l = 0; l < areaDefinitions[static_cast<size_t>(a)].levelCount(); ++l) {
            if (!IsAvailableNow(a, l)) continue;
            onDevice.push_back(at(a, l));
            if (!checkcontainment(a, l)) fresh.push_back(at(a, l));
        }
    // fresh is a subset of onDevice, so the pool is empty only when nothing is on the device. If
    // all candidates are in the ring, a recent level is repeated rather than none played.
    const std::vector<const LevelDefinition*>& pool = fresh.empty() ? onDevice : fresh;
    if (pool.empty()) return nullptr;
    return pool[static_cast<size_t>(engine::Random::rangeInt(0, static_cast<int>(pool.size())))];
}

// A stored level starts at once; one not yet stored waits on the download screens, which start it when it
// arrives (or let the player go back).
bool LevelLoader::startDownloaded(int ai, int li, const LevelDefinition& d) {
    using Quenmark::DLC::DlcUIView;
    const int number = GetLevelCumulativeNumber(d.sequence_AI, d.sequence_LI);
    if (!Quenmark::DLC::DlcManager::IsDownloadableLevel(number)) {
        // Downloads off, or the catalogue and the content server count levels differently.
        lastLoadError = "This level isn't available yet.";
        engine::Log::error(fmt::format("Level {0} can't be downloaded", number));
        return false;
    }
    if (DlcUIView::IsLevelStored(number)) {
        if (auto levelTemplate = DlcUIView::LoadStoredLevel(number)) return startWith(ai, li, d, levelTemplate);
        // It did not build and is forgotten: the wait below fetches it again.
    }
    // The callback may run later, so it captures just the slot and looks up the loader and
    // definition again instead of holding on to d.
    DlcUIView::ShowProgressUIOnLoadFail(number, [ai, li](std::shared_ptr<engine::Template> levelTemplate) {
        LevelLoader* loader = instance();
        const LevelDefinition* again = FetchAppropriateDefinition(ai, li);
        if (!loader || !again) return;
        if (!levelTemplate) {
            loader->lastLoadError = kBrokenDownload;
            return;
        }
        loader->startWith(ai, li, *again, levelTemplate);
    });
    // True here means that the wait has begun, not that a level is running; the callback starts it
    // or records the error.
    if (DlcUIView::IsWaiting()) return true;
    // The broken-level message is up, or there are no download screens to wait on.
    lastLoadError = DlcUIView::IsShowingBrokenLevel() ? kBrokenDownload : "This level isn't available yet.";
    return false;
}

bool LevelLoader::LoadTheLatestLevel() {
    // An area that is complete while the next still needs stars has no playable frontier slot:
    // replay its last level instead.
    const int waiting = areaWaitingForStars();
    // With 20 of 20 levels done, Last_li is 20, which has no definition in an area that isn't the
    // last; this plays index 19.
    if (waiting >= 0) return LoadResourceAndLevel(waiting, areaDefinitions[static_cast<size_t>(waiting)].levelCount() - 1);
    return LoadResourceAndLevel(Last_ai(), Last_li());
}

// Last_ai has already passed over every open area with levels, so a complete area whose successor
// is open means that successor is empty, and the result is -1.
int LevelLoader::areaWaitingForStars() const {
    const int a = Last_ai();
    if (a < 0 || a + 1 >= static_cast<int>(areaDefinitions.size())) return -1;
    const AreaDefinition& area = areaDefinitions[static_cast<size_t>(a)];
    if (area.levelCount() == 0 || area.completedCount() < area.levelCount()) return -1;
    return IsAreaUnlocked(a + 1) ? -1 : a;
}

// A threshold of 50 with 42 stars gives 8; a threshold already met, or an unknown area, gives 0.
int LevelLoader::starsMissingForArea(int areaIndex) const {
    if (areaIndex < 0 || areaIndex >= static_cast<int>(areaDefinitions.size())) return 0;
    const int missing = areaDefinitions[static_cast<size_t>(areaIndex)].starToEnter - GetTotalStarCount();
    return missing > 0 ? missing : 0;
}

// Writes at the current ring position without moving it, so a second call before changerandomindex
// replaces the same pair. Position 39 fills entries 78 and 79 of a ring of 40 pairs.
void LevelLoader::AddtoRandomException(int aI, int lI) {
    const int p = LastRandomIndex->value();
    if (p < 0 || 2 * p + 1 >= static_cast<int>(randomlevelcollection.size())) return;
    randomlevelcollection[static_cast<size_t>(2 * p)].setValue(aI);
    randomlevelcollection[static_cast<size_t>(2 * p + 1)].setValue(lI);
}

// Steps the ring position and wraps from numberofexceptions - 1 to 0, so that once the ring is
// full the next pair written replaces the oldest.
void LevelLoader::changerandomindex() {
    if (LastRandomIndex->value() < numberofexceptions - 1)
        LastRandomIndex->setValue(LastRandomIndex->value() + 1);
    else
        LastRandomIndex->setValue(0);
}

// Compares area and level together, so 2-5 and 5-2 stay distinct; unused pairs hold -1 and never
// match a real level.
bool LevelLoader::checkcontainment(int aI, int lI) const {
    for (int k = 0; k < numberofexceptions && 2 * k + 1 < static_cast<int>(randomlevelcollection.size()); ++k)
        if (randomlevelcollection[static_cast<size_t>(2 * k)].value() == aI &&
            randomlevelcollection[static_cast<size_t>(2 * k + 1)].value() == lI)
            return true;
    return false;
}
