#include "tools/monkey/Monkey.h"

#include <array>
#include <ostream>

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "game/flow/LevelPrefabManager.h"

namespace {

// Keys a player could press on a keyboard next to the game; the rest behave like these.
constexpr std::array kKeys = {engine::Key::Escape, engine::Key::Space,  engine::Key::Return, engine::Key::Backspace,
                              engine::Key::Tab,    engine::Key::Left,   engine::Key::Right,  engine::Key::Up,
                              engine::Key::Down,   engine::Key::A,      engine::Key::R,      engine::Key::S,
                              engine::Key::Num1,   engine::Key::Num9,   engine::Key::F1,     engine::Key::F12};

}  // namespace

Monkey::Monkey(std::uint64_t seed) : seed_(seed), random_(seed) {}

void Monkey::printSummary(std::ostream& out, int errorLines, const std::vector<std::string>& firstErrors) const {
    out << "monkey " << seed_ << ": " << gestures_ << " gestures, " << levelsStarted_ << " levels started, "
        << errorLines << " error lines\n";
    constexpr size_t kShown = 20;
    for (size_t i = 0; i < firstErrors.size() && i < kShown; ++i) out << "  " << firstErrors[i] << "\n";
}

Monkey::~Monkey() {
    if (world_) world_->removeBeginFrameListener(listener_);
    if (levelListener_ >= 0) LevelPrefabManager::newPrefabLoading().unsubscribe(levelListener_);
}

void Monkey::attach(engine::World& world) {
    if (world_) world_->removeBeginFrameListener(listener_);
    world_ = &world;
    listener_ = world.addBeginFrameListener([this] { step(); });
    if (levelListener_ < 0) levelListener_ = LevelPrefabManager::newPrefabLoading().subscribe([this](Theme) { ++levelsStarted_; });
}

int Monkey::between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

// Any pixel, edges included: the corners are where the small buttons are.
engine::Vec2 Monkey::anywhere() {
    return {static_cast<float>(between(0, engine::Screen::width() - 1)),
            static_cast<float>(between(0, engine::Screen::height() - 1))};
}

void Monkey::step() {
    if (heldKey_ != engine::Key::Unknown) {
        engine::Input::feedKey(heldKey_, false);
        heldKey_ = engine::Key::Unknown;
    }
    if (gesture_ != Gesture::None) {
        ++frame_;
        const float t = frames_ > 0 ? static_cast<float>(frame_) / static_cast<float>(frames_) : 1.0f;
        engine::Vec2 at = gesture_ == Gesture::Drag ? from_ + (to_ - from_) * std::min(t, 1.0f) : from_;
        if (gesture_ == Gesture::Hold) at += engine::Vec2(static_cast<float>(between(-2, 2)), static_cast<float>(between(-2, 2)));
        if (frame_ < frames_) {
            engine::Input::feedPointerMove(at);
        } else {
            engine::Input::feedPointerButton(at, false);
            gesture_ = Gesture::None;
            idleFrames_ = between(0, 20);
        }
        return;
    }
    if (idleFrames_ > 0) {
        --idleFrames_;
        return;
    }
    startGesture();
}

void Monkey::startGesture() {
    ++gestures_;
    const int roll = between(0, 99);
    if (roll < 12) {  // a key, released on the next frame
        heldKey_ = kKeys[static_cast<size_t>(between(0, static_cast<int>(kKeys.size()) - 1))];
        engine::Input::feedKey(heldKey_, true);
        idleFrames_ = between(0, 20);
        return;
    }
    from_ = anywhere();
    to_ = anywhere();
    frame_ = 0;
    if (roll < 50) {  // a tap: down, up on the next frame
        gesture_ = Gesture::Hold;
        frames_ = 1;
    } else if (roll < 85) {  // a drag, fast or slow
        gesture_ = Gesture::Drag;
        frames_ = between(3, 120);
    } else {  // a hold that wobbles a little
        gesture_ = Gesture::Hold;
        frames_ = between(20, 240);
    }
    engine::Input::feedPointerButton(from_, true);
}
