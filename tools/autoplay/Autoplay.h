#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "tools/autoplay/Finger.h"
#include "tools/autoplay/LevelPlayer.h"
#include "tools/autoplay/PlayerStyle.h"

namespace engine {
class World;
}
class LevelLoader;
class LevelPrefabManager;
class MainGameManager;

// The bot behind `--autoplay A-B`: starts level A from the level-selection screen (its tile, or the play
// button when A is the next level to play), plays each level through the game's own input, presses
// through the success window to the next level (waiting while a downloaded level is on its way), and
// asks to stop once level B's success window shows.
// It reads the game's state to decide, and acts only with its finger:
//   Autoplay bot(1, 10);
//   bot.attach(world);
//   app.addFrameStartHook([&] { if (bot.finished()) app.requestQuit(); });
class Autoplay {
public:
    Autoplay(int firstLevel, int lastLevel, const PlayerStyle& style = {});
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Acts at the start of every frame of the world, before any component.
    void attach(engine::World& world);
    // One frame; attach calls it.
    void step();

    // True once level B is done, or when the bot can go no further (with an error line saying why).
    bool finished() const { return finished_; }
    // The real time its steps took since the last call: the frame costs leave the bot's own work out.
    double takeStepMilliseconds();
    int levelsCompleted() const { return completed_; }

    // How long each phase took, in game seconds, in play order; for the timing tables of docs/bot.md.
    struct PhaseTime {
        int level = 0;
        std::string kind;  // "icing", "smoothing" or "drop"
        float seconds = 0.0f;
    };
    const std::vector<PhaseTime>& phaseTimes() const { return phaseTimes_; }
    // Game seconds from launch to the first cream strand; negative when none was piped.
    float firstStrandAt() const { return firstStrandAt_; }

    // Seconds of game time the bot gives one level before it gives up.
    static constexpr float LEVEL_PATIENCE = 900.0f;
    // Real seconds the bot waits for a downloaded level to arrive.
    static constexpr int DOWNLOAD_PATIENCE_SECONDS = 300;

private:
    void startLevel();
    // Taps toward level next_: the play button, an area arrow or the level's tile. Empty when it tapped
    // (or will once the finger is free), else what stands in the way.
    std::string tapLevel(const LevelLoader& loader, const MainGameManager& game);
    void play(LevelPrefabManager& level);
    bool dismissWindows();
    void giveUp(const std::string& why);
    void timePhases(int level);

    int first_, last_, next_;
    PlayerStyle style_;
    engine::World* world_ = nullptr;
    int listener_ = -1;
    double stepMilliseconds_ = 0;
    std::optional<Finger> finger_;
    LevelPlayer player_;
    engine::Ref<LevelPrefabManager> level_;
    float levelStartedAt_ = 0.0f;
    int startFrames_ = 0;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;  // the wait for a downloaded level
    int completed_ = 0;
    bool finished_ = false;
    const void* timedPhase_ = nullptr;
    float timedPhaseSince_ = 0.0f;
    std::string timedPhaseKind_;
    std::vector<PhaseTime> phaseTimes_;
    float firstStrandAt_ = -1.0f;
};
