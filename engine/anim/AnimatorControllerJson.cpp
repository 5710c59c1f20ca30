// Reads animator controllers from JSON:
// { "parameters": [ { "name": "go", "type": "trigger" }, { "name": "hover", "type": "bool", "default": false } ],
//   "defaultState": "idle",
//   "states": [ { "name": "idle", "speed": 1,
//                 "clip": { "length": 1, "loop": true,
//                           "tracks": [ { "path": "", "property": "position",
//                                         "keys": [ { "time": 0, "value": [0, 0, 0] } ] } ],
//                           "events": [ { "time": 0.5, "method": "OnSwing" } ] } } ],
//   "transitions": [ { "from": "*", "to": "pop", "conditions": [ { "trigger": "go" }, { "ifNot": "hover" } ],
//                      "exitTime": 1, "duration": 0.1 } ] }
// Properties: position, rotation (Euler degrees), scale, color ([r,g,b,a] or "#RRGGBBAA", with an optional
// "colorProperty"), active (true/false). A transition with "exitTime" waits for it.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using nlohmann::json;

// Raised for content that is valid JSON but not a usable controller. As a std::exception it
// reaches the same catch in fromJson as the JSON library's own parse, type and missing-key errors.
struct BadController : std::runtime_error {
    using std::runtime_error::runtime_error;
};

AnimatedProperty propertyNamed(const std::string& name) {
    if (name == "position") return AnimatedProperty::Position;
    if (name == "rotation") return AnimatedProperty::Rotation;
    if (name == "scale") return AnimatedProperty::Scale;
    if (name == "color") return AnimatedProperty::Color;
    if (name == "active") return AnimatedProperty::Active;
    throw BadController("unknown property \"" + name + "\"");
}

// Packs any key value into a Vec4: a bool or a lone number goes into the first component, so true
// becomes (1, 0, 0, 0).
Vec4 readValue(const json& v, AnimatedProperty property) {
    if (v.is_boolean()) return Vec4(v.get<bool>() ? 1.0f : 0.0f, 0, 0, 0);
    if (v.is_number()) return Vec4(v.get<float>(), 0, 0, 0);
    if (v.is_string()) {
        if (auto c = colorFromHex(v.get<std::string>())) return *c;
        throw BadController("bad colour \"" + v.get<std::string>() + "\"");
    }
    // The upper bound of 4 keeps the index in the loop below inside the Vec4.
    if (!v.is_array() || v.empty() || v.size() > 4) throw BadController("a key value must be 1 to 4 numbers");
    // Colours default to opaque; other values to zero in the missing components.
    Vec4 out(0.0f, 0.0f, 0.0f, property == AnimatedProperty::Color ? 1.0f : 0.0f);
    // [1, 0.5] gives (1, 0.5, 0, 1) for a colour and (1, 0.5, 0, 0) for a position.
    for (size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i].get<float>();
    return out;
}

// Optional fields take defaults when absent, but a field of the wrong type still throws, as does a
// missing "property", "keys", "time", "value" or "method".
AnimationClip readClip(const json& j, const std::string& stateName) {
    AnimationClip clip;
    clip.name = j.value("name", stateName);
    clip.length = j.value("length", 0.0f);
    clip.loop = j.value("loop", false);
    for (const json& t : j.value("tracks", json::array())) {
        AnimationTrack track;
        track.path = t.value("path", "");
        // Has to be set before the keys are read, because readValue picks the default fourth
        // component by it.
        track.property = propertyNamed(t.at("property").get<std::string>());
        track.colorProperty = t.value("colorProperty", "_Color");
        for (const json& k : t.at("keys")) track.keys.push_back({k.at("time").get<float>(), readValue(k.at("value"), track.property)});
        // Files may list keys in any order. The stable sort keeps keys with equal times in file
        // order, so two keys at 0.5 stay as written.
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
        clip.tracks.push_back(std::move(track));
    }
    for (const json& e : j.value("events", json::array()))
        clip.events.push_back({e.at("time").get<float>(), e.at("method").get<std::string>()});
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return clip;
}

// If several of the keys are present, the first one tested here wins. Something that isn't an
// object contains none of them and ends at the throw.
AnimatorCondition readCondition(const json& c) {
    if (c.contains("trigger")) return {AnimatorCondition::Mode::Trigger, c["trigger"].get<std::string>()};
    if (c.contains("if")) return {AnimatorCondition::Mode::If, c["if"].get<std::string>()};
    if (c.contains("ifNot")) return {AnimatorCondition::Mode::IfNot, c["ifNot"].get<std::string>()};
    throw BadController("a condition needs \"trigger\", \"if\" or \"ifNot\"");
}

// Fills the controller in a fixed order: states come before the default state and the transitions,
// since both are checked against the states already stored. A throw leaves the controller half
// filled, and fromJson then drops it.
void read(const json& j, AnimatorController& controller) {
    if (!j.is_object()) throw BadController("not a JSON object");
    for (const json& p : j.value("parameters", json::array())) {
        AnimatorParameter parameter;
        parameter.name = p.at("name").get<std::string>();
        const std::string type = p.value("type", "trigger");
        if (type != "bool" && type != "trigger") throw BadController("unknown parameter type \"" + type + "\"");
        parameter.type = type == "bool" ? AnimatorParameter::Type::Bool : AnimatorParameter::Type::Trigger;
        parameter.defaultBool = p.value("default", false);
        controller.parameters.push_back(std::move(parameter));
    }
    for (const json& s : j.at("states")) {
        AnimatorState state;
        state.name = s.at("name").get<std::string>();
        // stateIndex returns the first match, so a second state of the same name could not be
        // reached by name.
        if (controller.stateIndex(state.name) >= 0) throw BadController("two states named \"" + state.name + "\"");
        // A negative speed is raised to 0: -1 in the file is stored as 0.
        state.speed = std::max(0.0f, s.value("speed", 1.0f));
        if (s.contains("clip")) state.clip = readClip(s["clip"], state.name);
        controller.states.push_back(std::move(state));
    }
    // Thanks to this check defaultStateIndex finds a state in every controller that loads.
    if (controller.states.empty()) throw BadController("no states");
    controller.defaultState = j.value("defaultState", "");
    if (!controller.defaultState.empty() && controller.stateIndex(controller.defaultState) < 0)
        throw BadController("default state \"" + controller.defaultState + "\" is not a state");
    for (const json& t : j.value("transitions", json::array())) {
        AnimatorTransition transition;
        transition.from = t.at("from").get<std::string>();
        transition.to = t.at("to").get<std::string>();
        // "*" is accepted as a source without being a state. The target gets no such exception and
        // has to be a real state.
        const bool fromKnown = transition.from == AnimatorTransition::AnyState || controller.stateIndex(transition.from) >= 0;
        if (!fromKnown || controller.stateIndex(transition.to) < 0)
            throw BadController("transition " + transition.from + " -> " + transition.to + " names a missing state");
        for (const json& c : t.value("conditions", json::array())) transition.conditions.push_back(readCondition(c));
        // Tested by presence, not by value, so that "exitTime": 0 still counts as an exit time.
        if (t.contains("exitTime")) {
            transition.hasExitTime = true;
            transition.exitTime = t["exitTime"].get<float>();
        }
        // An empty condition list holds trivially, so without an exit time nothing would hold the
        // transition back.
        if (!transition.hasExitTime && transition.conditions.empty())
            throw BadController("transition " + transition.from + " -> " + transition.to +
                                " has neither conditions nor an exit time");
        // Negative durations become 0, which means no crossfade.
        transition.duration = std::max(0.0f, t.value("duration", 0.0f));
        transition.canTransitionToSelf = t.value("canTransitionToSelf", true);
        controller.transitions.push_back(std::move(transition));
    }
}

}  // namespace

// The controller is handed out after read has finished without throwing; on failure the
// half-filled one is freed with the local pointer.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(std::string_view text, std::string_view source) {
    auto controller = std::make_shared<AnimatorController>();
    try {
        read(json::parse(text), *controller);
    } catch (const std::exception& e) {
        Log::error("Animator controller '" + std::string(source) + "' couldn't be read: " + e.what());
        return nullptr;
    }
    return controller;
}

}  // namespace engine
