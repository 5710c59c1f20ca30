#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class World;
}

// Pointer, key and tap events at given times, fed into the engine's input at the start of each frame.
//
// One event per line, '#' starts a comment; times are seconds of unscaled game time since start:
//   1.5 down 270 400          pointer down at (x, y) pixels from the bottom-left corner
//   1.6 move 300 420
//   2.0 up 300 420
//   2.2 drag 100 400 440 400 0.8   down, move from A to B over 0.8 s, up
//   2.5 key space             press, released on the next frame
//   3.0 tap PlayButton        click the UI element with that name (waits up to 5 s for it to appear)
//   9.0 quit                  end the run
class ScriptedInput {
public:
    struct Event {
        float time = 0;
        enum class Kind { Down, Move, Up, Drag, Key, Tap, Quit } kind = Kind::Move;
        engine::Vec2 a{0.0f}, b{0.0f};
        float duration = 0;
        std::string text;  // key name or UI element name
        int line = 0;
    };

    // Null with an error line naming the line that is wrong.
    static std::optional<ScriptedInput> parse(std::string_view text);
    static std::optional<ScriptedInput> load(const std::string& file);

    // Registers with the world so that events reach the input before any component runs.
    void attach(engine::World& world);
    // Feeds every event due at `now`; exposed for tests.
    void step(float now);
    bool quitRequested() const { return quit_; }
    bool finished() const { return next_ >= events_.size() && pending_.empty(); }
    const std::vector<Event>& events() const { return events_; }

private:
    struct Pending {
        Event event;
        float startedAt = 0;
    };
    void begin(const Event& e, float now);
    bool advance(Pending& p, float now);  // true when done

    std::vector<Event> events_;
    size_t next_ = 0;
    std::vector<Pending> pending_;
    bool quit_ = false;
};
