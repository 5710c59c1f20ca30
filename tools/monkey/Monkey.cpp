#include "tools/monkey/Monkey.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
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

float Monkey::fraction(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

// A point on a button that can be pressed now (it may still be covered). Pure chance would rarely find
// the small ones and never get through a level, but the ones always there (back, restart) would end
// every level early: a button that has just appeared (a continue button, a window) is tried at once,
// any button only now and then.
std::optional<engine::Vec2> Monkey::buttonToTry(bool anyButton) {
    std::vector<const engine::Button*> all, fresh;
    for (const engine::Button* b : world_ ? world_->findObjectsOfType<engine::Button>() : std::vector<engine::Button*>{}) {
        if (!b->isInteractable() || !b->gameObject()->getComponent<engine::RectTransform>()) continue;
        all.push_back(b);
        if (std::find(seenButtons_.begin(), seenButtons_.end(), b) == seenButtons_.end()) fresh.push_back(b);
    }
    seenButtons_ = all;
    const std::vector<const engine::Button*>& pool = fresh.empty() && anyButton ? all : fresh;
    if (pool.empty()) return std::nullopt;
    const engine::Button* chosen = pool[static_cast<size_t>(between(0, static_cast<int>(pool.size()) - 1))];
    const auto corners = chosen->gameObject()->getComponent<engine::RectTransform>()->screenCorners();
    const float u = fraction(0.15f, 0.85f), v = fraction(0.15f, 0.85f);
    const engine::Vec2 bottom = corners[0] + (corners[3] - corners[0]) * u, top = corners[1] + (corners[2] - corners[1]) * u;
    return bottom + (top - bottom) * v;
}

// The middle of the screen, where the cake turns.
engine::Vec2 Monkey::onTheCake() {
    return {fraction(0.1f, 0.9f) * static_cast<float>(engine::Screen::width()),
            fraction(0.35f, 0.65f) * static_cast<float>(engine::Screen::height())};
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
    if (roll < 5) {  // a key, released on the next frame
        heldKey_ = kKeys[static_cast<size_t>(between(0, static_cast<int>(kKeys.size()) - 1))];
        engine::Input::feedKey(heldKey_, true);
        idleFrames_ = between(0, 20);
        return;
    }
    from_ = anywhere();
    to_ = anywhere();
    frame_ = 0;
    const std::optional<engine::Vec2> button = buttonToTry(roll < 8);
    if (button && between(0, 1) == 0) {
        from_ = *button;
        gesture_ = Gesture::Hold;
        frames_ = 1;
    } else if (roll < 35) {  // a tap: down, up on the next frame
        gesture_ = Gesture::Hold;
        frames_ = 1;
    } else if (roll < 50) {  // a drag anywhere, fast or slow
        gesture_ = Gesture::Drag;
        frames_ = between(3, 120);
    } else if (roll < 88) {  // a slow stroke over the cake
        gesture_ = Gesture::Drag;
        from_ = onTheCake();
        to_ = onTheCake();
        frames_ = between(60, 300);
    } else {  // a hold that wobbles a little
        gesture_ = Gesture::Hold;
        frames_ = between(20, 240);
    }
    engine::Input::feedPointerButton(from_, true);
}
