/*
 * Turns a text script into timed input events and plays them back frame by frame. Parsing checks
 * the whole script first and gives nothing at all if one line is wrong; what it returns is sorted
 * by time. From then on step() moves next_ through that list: instant events go straight to the
 * input, while drags, key presses and taps whose element isn't there yet wait in pending_ until
 * advance() reports them done. The script is finished when both the list and pending_ are used up.
 */
#include "tools/autoplay/ScriptedInput.h"

#include <algorithm>
#include <sstream>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SmallFile.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"

namespace {

constexpr float tapPatience = 5.0f;
constexpr size_t maxEvents = 100000;
constexpr size_t shownLineLength = 80;

// A line as an error shows it: a runaway line is cut, and odd bytes are escaped.
std::string shownLine(std::string_view line) {
    // The cut comes before the escaping, so the limit counts raw bytes and the escaped text may
    // come out longer. The size shown is that of the whole line.
    if (line.size() <= shownLineLength) return engine::escapedForLog(line);
    return engine::escapedForLog(line.substr(0, shownLineLength)) + "... (" + std::to_string(line.size()) + " bytes)";
}

}  // namespace

std::optional<ScriptedInput> ScriptedInput::parse(std::string_view text) {
    ScriptedInput script;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The cut happens before anything is read, so a key or element name can't contain '#'.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        Event e;
        e.line = number;
        std::string verb;
        if (!(words >> e.time)) {
            // A line that is blank, or was only a comment, fails to give a time too; only one with
            // other text left on it is an error.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            engine::Log::error("Script line " + std::to_string(number) + ": expected a time");
            return std::nullopt;
        }
        words >> verb;
        bool ok = e.time >= 0;
        if (verb == "down" || verb == "move" || verb == "up") {
            e.kind = verb == "down" ? Event::Kind::Down : verb == "move" ? Event::Kind::Move : Event::Kind::Up;
            ok = ok && static_cast<bool>(words >> e.a.x >> e.a.y);
        } else if (verb == "drag") {
            e.kind = Event::Kind::Drag;
            ok = ok && static_cast<bool>(words >> e.a.x >> e.a.y >> e.b.x >> e.b.y >> e.duration) && e.duration >= 0;
        } else if (verb == "key") {
            e.kind = Event::Kind::Key;
            // Key names are looked up here so that a misspelt one stops the script before the run
            // rather than in the middle of it.
            ok = ok && static_cast<bool>(words >> e.text) && engine::keyFromName(e.text) != engine::Key::Unknown;
        } else if (verb == "tap") {
            e.kind = Event::Kind::Tap;
            // The name is the rest of the line, so it may hold spaces. Blanks before a comment and
            // the '\r' of a Windows line ending are trimmed, or the name would match no element.
            std::getline(words >> std::ws, e.text);
            while (!e.text.empty() && (e.text.back() == ' ' || e.text.back() == '\r')) e.text.pop_back();
            ok = ok && !e.text.empty();
        } else if (verb == "quit") {
            e.kind = Event::Kind::Quit;
        } else {
            ok = false;
        }
        if (!ok) {
            engine::Log::error("Script line " + std::to_string(number) + " is not understood: " + shownLine(line));
            return std::nullopt;
        }
        if (script.events_.size() >= maxEvents) {
            engine::Log::error("Script has too many events");
            return std::nullopt;
        }
        script.events_.push_back(e);
    }
    // Lines may stand in any order. The sort has to be stable: a down and an up both at 1.5 must
    // stay in the order written.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& x, const Event& y) { return x.time < y.time; });
    return script;
}

std::optional<ScriptedInput> ScriptedInput::load(const std::string& file) {
    std::string problem;
    const std::optional<std::string> text = engine::readSmallFile(file, problem);
    if (!text) {
        engine::Log::error("Script file " + engine::escapedForLog(file) + " " + problem);
        return std::nullopt;
    }
    return parse(*text);
}

void ScriptedInput::attach(engine::World& world) {
    // The listener keeps `this`, so attach only once the script is in its final place, and keep it
    // there for as long as the world runs frames.
    world.addBeginFrameListener([this] { step(engine::Time::unscaledTime()); });
}

void ScriptedInput::step(float now) {
    // Pending events advance before new ones begin. The other way round, a key would go down and
    // up within one step; this way it stays down until the next.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = advance(*it, now) ? pending_.erase(it) : it + 1;
    while (next_ < events_.size() && events_[next_].time <= now) begin(events_[next_++], now);
}

void ScriptedInput::begin(const Event& e, float now) {
    switch (e.kind) {
        case Event::Kind::Down: engine::Input::feedPointerButton(e.a, true); break;
        case Event::Kind::Move: engine::Input::feedPointerMove(e.a); break;
        case Event::Kind::Up: engine::Input::feedPointerButton(e.a, false); break;
        case Event::Kind::Quit: quit_ = true; break;
        case Event::Kind::Drag: engine::Input::feedPointerButton(e.a, true); pending_.push_back({e, now}); break;
        case Event::Kind::Key: engine::Input::feedKey(engine::keyFromName(e.text), true); pending_.push_back({e, now}); break;
        case Event::Kind::Tap:
            if (!engine::EventSystem::tapByName(e.text)) pending_.push_back({e, now});
            break;
    }
}

bool ScriptedInput::advance(Pending& p, float now) {
    const Event& e = p.event;
    switch (e.kind) {
        case Event::Kind::Key:
            engine::Input::feedKey(engine::keyFromName(e.text), false);
            return true;
        case Event::Kind::Drag: {
            // Progress counts from the frame the drag began, not from its scripted time, so a late
            // start still takes the full duration. With 0.8 s from x 100 to 440, 0.4 s in gives t
            // = 0.5 and x = 270. A zero duration ends on the step after the press.
            const float t = e.duration > 0 ? std::clamp((now - p.startedAt) / e.duration, 0.0f, 1.0f) : 1.0f;
            const engine::Vec2 at = e.a + (e.b - e.a) * t;
            engine::Input::feedPointerMove(at);
            if (t < 1.0f) return false;
            engine::Input::feedPointerButton(at, false);
            return true;
        }
        case Event::Kind::Tap:
            if (engine::EventSystem::tapByName(e.text)) return true;
            // Giving up on a tap logs an error but doesn't stop the script: the event is dropped
            // and later ones still play.
            if (now - p.startedAt < tapPatience) return false;
            engine::Log::error("Script line " + std::to_string(e.line) + ": no element named '" + e.text + "' to tap");
            return true;
        default: return true;
    }
}
