#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/math/Math.h"

namespace engine {
class Button;
class World;
}

// Random taps, drags, holds and keys on the screen, fed through the engine's input at the start of
// every frame like a real finger and keyboard, for as long as the run lasts. Some taps aim at buttons
// and some strokes at the cake, so that the run gets through levels and not only the first screen. The same seed
// gives the same gestures. Whatever the game logs as an error on the way is the finding:
//   Monkey monkey(seed);
//   monkey.attach(world);
class Monkey {
public:
    explicit Monkey(std::uint64_t seed);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    void attach(engine::World& world);
    // One frame of input; attach calls it.
    void step();

    int gestures() const { return gestures_; }
    int levelsStarted() const { return levelsStarted_; }

    // One line of figures, then the first error lines seen.
    void printSummary(std::ostream& out, int errorLines, const std::vector<std::string>& firstErrors) const;

private:
    enum class Gesture { None, Drag, Hold };

    void startGesture();
    engine::Vec2 anywhere();
    std::optional<engine::Vec2> buttonToTry(bool anyButton);
    engine::Vec2 onTheCake();
    int between(int low, int high);
    float fraction(float low, float high);

    std::uint64_t seed_;
    std::mt19937_64 random_;
    engine::World* world_ = nullptr;
    int listener_ = -1;
    int levelListener_ = -1;

    Gesture gesture_ = Gesture::None;
    int frame_ = 0, frames_ = 0;  // progress of the gesture under way
    engine::Vec2 from_{0.0f}, to_{0.0f};
    engine::Key heldKey_ = engine::Key::Unknown;
    int idleFrames_ = 0;

    std::vector<const engine::Button*> seenButtons_;  // only compared, never followed
    int gestures_ = 0;
    int levelsStarted_ = 0;
};
