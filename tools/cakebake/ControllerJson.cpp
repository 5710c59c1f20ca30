/*
 * Serialises an animator controller into one JSON string by appending text, with no document tree
 * in between. The top level writes parameters, default state, states and transitions in that
 * order; each state embeds its whole clip, and each clip its tracks, keys and events. Lists keep
 * their stored order, and elements after the first carry a leading comma, so empty lists come out
 * as [].
 */
#include "tools/cakebake/ControllerJson.h"

#include "tools/cakebake/JsonText.h"

namespace cakebake {
namespace {

using engine::AnimatedProperty;

// The switch has no default, so a compiler can warn when a property is added without a name; a
// value outside the enum ends up as "position".
const char* propertyName(AnimatedProperty p) {
    switch (p) {
        case AnimatedProperty::Position: return "position";
        case AnimatedProperty::Rotation: return "rotation";
        case AnimatedProperty::Scale: return "scale";
        case AnimatedProperty::Color: return "color";
        case AnimatedProperty::Active: return "active";
    }
    return "position";
}

// The property sets how many components are written: one for active, four for color, three for the
// rest, whose w is dropped.
std::string keyValue(AnimatedProperty p, const engine::Vec4& v) {
    if (p == AnimatedProperty::Active) return "[" + jsonNumber(v.x) + "]";
    std::string s = "[" + jsonNumber(v.x) + "," + jsonNumber(v.y) + "," + jsonNumber(v.z);
    if (p == AnimatedProperty::Color) s += "," + jsonNumber(v.w);
    return s + "]";
}

std::string clipJson(const engine::AnimationClip& clip) {
    std::string s = "{\"name\":" + jsonString(clip.name) + ",\"length\":" + jsonNumber(clip.length) +
                    ",\"loop\":" + (clip.loop ? "true" : "false") + ",\"tracks\":[";
    for (size_t t = 0; t < clip.tracks.size(); ++t) {
        const engine::AnimationTrack& track = clip.tracks[t];
        s += (t ? ",{" : "{");
        s += "\"path\":" + jsonString(track.path) + ",\"property\":\"" + propertyName(track.property) + "\"";
        if (track.property == AnimatedProperty::Color) s += ",\"colorProperty\":" + jsonString(track.colorProperty);
        s += ",\"keys\":[";
        // The std::string makes the chain of + a concatenation; two plain literals cannot be
        // added.
        for (size_t k = 0; k < track.keys.size(); ++k)
            s += std::string(k ? "," : "") + "{\"time\":" + jsonNumber(track.keys[k].time) +
                 ",\"value\":" + keyValue(track.property, track.keys[k].value) + "}";
        s += "]}";
    }
    s += "],\"events\":[";
    for (size_t e = 0; e < clip.events.size(); ++e)
        s += std::string(e ? "," : "") + "{\"time\":" + jsonNumber(clip.events[e].time) +
             ",\"method\":" + jsonString(clip.events[e].method) + "}";
    return s + "]}";
}

// The mode becomes the key and the parameter its value, as in {"ifNot":"open"}. A mode that is
// neither Trigger nor If is written as ifNot.
std::string conditionJson(const engine::AnimatorCondition& c) {
    const char* key = c.mode == engine::AnimatorCondition::Mode::Trigger ? "trigger"
                      : c.mode == engine::AnimatorCondition::Mode::If    ? "if"
                                                                         : "ifNot";
    return std::string("{\"") + key + "\":" + jsonString(c.parameter) + "}";
}

}  // namespace

std::string controllerJson(const engine::AnimatorController& controller) {
    std::string s = "{\"parameters\":[";
    for (size_t i = 0; i < controller.parameters.size(); ++i) {
        const engine::AnimatorParameter& p = controller.parameters[i];
        // Only a bool carries a default; a parameter of another type is written as a trigger
        // without one.
        const bool isBool = p.type == engine::AnimatorParameter::Type::Bool;
        s += std::string(i ? "," : "") + "{\"name\":" + jsonString(p.name) + ",\"type\":\"" +
             (isBool ? "bool" : "trigger") + "\"" + (isBool ? std::string(",\"default\":") + (p.defaultBool ? "true" : "false") : "") +
             "}";
    }
    s += "],\"defaultState\":" + jsonString(controller.defaultState) + ",\"states\":[";
    for (size_t i = 0; i < controller.states.size(); ++i) {
        const engine::AnimatorState& state = controller.states[i];
        s += std::string(i ? "," : "") + "{\"name\":" + jsonString(state.name) + ",\"speed\":" + jsonNumber(state.speed) +
             ",\"clip\":" + clipJson(state.clip) + "}";
    }
    s += "],\"transitions\":[";
    for (size_t i = 0; i < controller.transitions.size(); ++i) {
        const engine::AnimatorTransition& t = controller.transitions[i];
        s += std::string(i ? "," : "") + "{\"from\":" + jsonString(t.from) + ",\"to\":" + jsonString(t.to) + ",\"conditions\":[";
        for (size_t c = 0; c < t.conditions.size(); ++c) s += std::string(c ? "," : "") + conditionJson(t.conditions[c]);
        s += "]";
        // The key's presence stands for hasExitTime: without the flag, exitTime is left out even
        // if it holds a value.
        if (t.hasExitTime) s += ",\"exitTime\":" + jsonNumber(t.exitTime);
        s += ",\"duration\":" + jsonNumber(t.duration) + ",\"canTransitionToSelf\":" + (t.canTransitionToSelf ? "true" : "false") + "}";
    }
    return s + "]}";
}

}  // namespace cakebake
