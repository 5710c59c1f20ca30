/*
 * Drives the game from level to level by looking at its state once a frame and answering with
 * finger taps. A listener on the world's frame start calls the step, which first lets a running
 * tap finish, then closes windows in the way, and then either works toward starting a level or
 * plays the current one. The number of the next level links the two halves: the success window
 * advances it, and the selection screen is steered by it. Patience limits on starting, downloading
 * and playing turn a stall into a logged stop, after which each step returns at once.
 */
#include "tools/autoplay/Autoplay.h"

#include <fmt/format.h>

#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/dlc/DlcUIView.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/InLevelCanvasManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelPrefabManager.h"
#include "game/flow/LevelUIItemLoader.h"
#include "game/flow/MainGameManager.h"
#include "game/flow/SuccessBoxController.h"

namespace {

// Frames the level-selection screen may take to answer a tap before the bot stops trying.
constexpr int startPatience = 300;
// The close button of the stand-in ad's card.
constexpr const char* adCloseButton = "HouseAdClose";

struct Slot {
    int area = -1, level = -1;
};

// The slot that carries level `number`; past the last authored level, the endless slots of the last area.
std::optional<Slot> slotOf(const LevelLoader& loader, int number) {
    // The search compares cumulative numbers slot by slot, so the areas may differ in length.
    const int areas = static_cast<int>(loader.areaDefinitions.size());
    for (int a = 0; a < areas; ++a)
        for (int l = 0; l < loader.areaDefinitions[static_cast<size_t>(a)].levelCount(); ++l)
            if (LevelLoader::GetLevelCumulativeNumber(a, l) == number) return Slot{a, l};
    if (areas == 0) return std::nullopt;
    const int last = areas - 1;
    const int l = number - LevelLoader::GetLevelCumulativeNumber(last, 0);
    // A number that falls inside the last area's authored levels, or before them, should have been
    // found above, so it does not exist. Past them the offset is the slot: if the last area starts
    // at 41 and has 10 levels, number 55 gives slot 14.
    if (l < loader.areaDefinitions[static_cast<size_t>(last)].levelCount()) return std::nullopt;
    return Slot{last, l};
}

// The slot the play button starts (LevelLoader::LoadTheLatestLevel).
Slot playButtonSlot(const LevelLoader& loader) {
    // An area waiting for stars takes precedence over the stored latest level, and its last level
    // is the one compared.
    const int waiting = loader.areaWaitingForStars();
    if (waiting >= 0) return {waiting, loader.areaDefinitions[static_cast<size_t>(waiting)].levelCount() - 1};
    return {LevelLoader::Last_ai(), LevelLoader::Last_li()};
}

// The grid's tile of a level: with a level count of 3n + 1 the grid puts a blank before the last tile.
LevelUIItemLoader* tileOf(const AreaLoader& grid, int level) {
    const int tiles = static_cast<int>(grid.levelitems.size());
    const bool blankBeforeLast = tiles >= 2 && grid.levelitems[static_cast<size_t>(tiles - 2)] &&
                                 !grid.levelitems[static_cast<size_t>(tiles - 2)]->mainObject->activeSelf();
    // With 4 levels the grid has 5 tiles and the blank is at index 3, so level 3 moves to index 4
    // while levels 0 to 2 keep their own index.
    int index = level;
    if (blankBeforeLast && level == tiles - 2) index = tiles - 1;
    if (index < 0 || index >= tiles) return nullptr;
    return grid.levelitems[static_cast<size_t>(index)].get();
}

}  // namespace

Autoplay::Autoplay(int firstLevel, int lastLevel, const PlayerStyle& style)
    : first_(firstLevel), last_(lastLevel), next_(firstLevel), style_(style), player_(style) {}

// The listener holds a pointer to this object, so it must go before the bot does. The world
// therefore has to outlive the bot.
Autoplay::~Autoplay() {
    if (world_) world_->removeBeginFrameListener(listener_);
}

void Autoplay::attach(engine::World& world) {
    // Attaching again first drops the old listener; otherwise two would call the step in the same
    // frame.
    if (world_) world_->removeBeginFrameListener(listener_);
    world_ = &world;
    finger_.emplace(world);
    finger_->setJitter(style_.jitterPixels);
    listener_ = world.addBeginFrameListener([this] {
        const auto start = std::chrono::steady_clock::now();
        step();
        stepMilliseconds_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
}

double Autoplay::takeStepMilliseconds() {
    const double ms = stepMilliseconds_;
    stepMilliseconds_ = 0;
    return ms;
}

void Autoplay::giveUp(const std::string& why) {
    engine::Log::error("The bot stops: " + why);
    // Later steps return before they reach the finger, so a press still held here would never be
    // released.
    if (finger_) finger_->lift();
    finished_ = true;
}

void Autoplay::step() {
    if (finished_ || !finger_) return;
    // The finger gets its frame before anything is decided, since a tap can span frames. While it
    // is busy the rest waits, so start frames are not counted and a phase change is noted only on
    // the next free frame.
    finger_->beginFrame();
    if (finger_->busy() || dismissWindows()) return;

    LevelPrefabManager* level = LevelPrefabManager::currentLevel();
    if (!level) {
        level_ = nullptr;
        finger_->lift();
        startLevel();
        return;
    }
    // Comparing with the remembered level also catches a change straight from one level to the
    // next, with no selection screen between. The patience clock and the start counter begin
    // afresh here.
    if (level != level_.get()) {
        level_ = level;
        levelStartedAt_ = engine::Time::unscaledTime();
        startFrames_ = 0;
        engine::Log::info(fmt::format("The bot plays level {0}", level->cumulitiveLevelNo));
    }
    if (engine::Time::unscaledTime() - levelStartedAt_ > LEVEL_PATIENCE) {
        giveUp(fmt::format("level {0} took longer than {1} seconds", level->cumulitiveLevelNo, LEVEL_PATIENCE));
        return;
    }
    play(*level);
}

void Autoplay::timePhases(int level) {
    const PhaseController* phase = PhaseManager::allPhaseOver ? nullptr : PhaseManager::CurrentPhaseController();
    const float now = engine::Time::time();
    if (firstStrandAt_ < 0.0f && IcingMaker::IsIcingNow()) firstStrandAt_ = now;
    if (phase == timedPhase_) return;
    if (timedPhase_) phaseTimes_.push_back({level, timedPhaseKind_, now - timedPhaseSince_});
    timedPhase_ = phase;
    timedPhaseSince_ = now;
    if (phase)
        timedPhaseKind_ = phase->phase == GamePhase::AddCream  ? "icing"
                          : phase->phase == GamePhase::Flatten ? "smoothing"
                                                               : "drop";
}

void Autoplay::play(LevelPrefabManager& level) {
    // Runs before the success window is looked at, so that the last phase gets its time recorded
    // when all phases are over.
    timePhases(level.cumulitiveLevelNo);
    const InLevelCanvasManager* canvas = level.canvMan();
    const SuccessBoxController* box = canvas ? canvas->successController.get() : nullptr;
    if (box && box->gameObject()->activeInHierarchy()) {
        finger_->lift();
        const int number = level.cumulitiveLevelNo;
        // The window stays up for several frames, but a level counts once: on level 4 the next
        // number becomes 5, and the following frame finds 5 greater than 4.
        if (next_ <= number) {
            ++completed_;
            next_ = number + 1;
        }
        if (number >= last_) {
            engine::Log::info(fmt::format("The bot is done: levels {0} to {1}", first_, last_));
            finished_ = true;
            return;
        }
        // The window can have two pages; the button to the next level is pressed only once the
        // first page's button is no longer active.
        const engine::Button* page1 = box->nextWindowButton.get();
        if (page1 && page1->gameObject()->activeInHierarchy())
            finger_->tapButton(page1);
        else
            finger_->tapButton(box->nextLevelButton.get());
        return;
    }
    engine::Vec2 somewhere;
    if (PhaseManager::allPhaseOver || !finger_->findPlayAreaPoint(somewhere)) {
        // Done, or a window covers the cake: wait.
        finger_->lift();
        return;
    }
    // The fastest turntable: a still finger pipes a ring in half the time, and the brush still covers it.
    // A hand keeps the speed a new player has.
    if (const RotationSpeedManager* turntable = RotationSpeedManager::instance.get();
        style_.kind != PlayerStyle::Kind::Hand && turntable &&
        RotationSpeedManager::storedLevel() < turntable->max - 1 && !finger_->held() &&
        finger_->tapButton(turntable->plus.get()))
        return;
    // Reached when no speed tap was made: the style is Hand, the speed is already at its top step,
    // the finger is down, or the button could not be tapped.
    player_.step(*world_, *finger_);
}

void Autoplay::startLevel() {
    LevelLoader* loader = LevelLoader::instance();
    MainGameManager* game = MainGameManager::instance();
    // Still on the splash, or the selection screen is not up.
    if (!loader || !game || !game->loaderObjects || !game->loaderObjects->activeInHierarchy()) return;
    // A downloaded level on its way: the download screens start it once it is stored.
    // The network keeps real time, whatever the game's clock does.
    if (Quenmark::DLC::DlcUIView::IsWaiting()) {
        const auto now = std::chrono::steady_clock::now();
        // Only the first waiting frame sets the start time. It is cleared as soon as the wait
        // ends, so a later download gets its full patience.
        if (!waitingSince_) waitingSince_ = now;
        startFrames_ = 0;
        if (now - *waitingSince_ > std::chrono::seconds(DOWNLOAD_PATIENCE_SECONDS))
            giveUp(fmt::format("level {0} did not arrive in {1} seconds", next_, DOWNLOAD_PATIENCE_SECONDS));
        return;
    }
    waitingSince_.reset();
    const std::string blocked = tapLevel(*loader, *game);
    if (blocked.empty()) {
        // An empty answer means a tap was sent, not that the level began. The count grows on each
        // free frame until a level appears, and arrow taps through the areas draw on the same 300
        // frames.
        if (++startFrames_ > startPatience)
            giveUp(fmt::format("level {0} did not start{1}", next_,
                               loader->lastLoadError.empty() ? "" : ": " + loader->lastLoadError));
        return;
    }
    // The screen may still be filling in: give it a moment before believing it.
    if (++startFrames_ > startPatience) giveUp(fmt::format("level {0} {1}", next_, blocked));
}

std::string Autoplay::tapLevel(const LevelLoader& loader, const MainGameManager& game) {
    const std::optional<Slot> slot = slotOf(loader, next_);
    if (!slot) return "does not exist";
    const Slot play = playButtonSlot(loader);
    // The play button is preferred when it leads to the wanted slot, as it needs no browsing to
    // the right area.
    if (slot->area == play.area && slot->level == play.level) {
        finger_->tapButton(game.singularPlayButton.get());
        return {};
    }
    AutoAreaLoader* browser = game.areaLoader.get();
    const AreaLoader* grid = browser ? browser->loaderRef.get() : nullptr;
    if (!grid) return "has no level grid to start from";
    // Moves one area per call and lets later frames do the rest: from area 0 to area 2 takes two
    // taps of the next arrow before a tile is tried.
    if (browser->areaIndex != slot->area) {
        const auto& button = browser->areaIndex < slot->area ? browser->nextAReaButton : browser->prevAreaButton;
        finger_->tapButton(button.get());
        return {};
    }
    const LevelUIItemLoader* tile = tileOf(*grid, slot->level);
    if (!tile) return "has no tile";
    if (!tile->playable()) return "is locked";
    finger_->tapButton(tile->mainButton.get());
    return {};
}

// Runs before the level check, so windows are closed on the selection screen as well as in a
// level. It uses the world unchecked, relying on the step having found a finger, which is created
// only when a world is attached.
bool Autoplay::dismissWindows() {
    if (engine::GameObject* close = world_->find(adCloseButton)) {
        // A held press is let go first, since the finger may still be piping when the card
        // appears.
        finger_->lift();
        finger_->tapButton(close);
        return true;
    }
    const MainGameManager* game = MainGameManager::instance();
    const InLevelCanvasManager* canvas = game ? game->levelCanvas.get() : nullptr;
    if (canvas && canvas->ratingwindow && canvas->ratingwindow->activeInHierarchy()) {
        finger_->lift();
        finger_->tapButton(canvas->skipRating.get());
        return true;
    }
    return false;
}
