#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class AnimatedProperty {
    Position,  // local position, xyz
    Rotation,  // local Euler angles in degrees, xyz (lerped as angles, so 0 -> 360 is a full turn)
    Scale,     // local scale, xyz
    Color,     // rgba, sent to a ColorTarget or a MeshRenderer's own material
    Active     // x >= 0.5 is active; holds until the next key
};

struct AnimationKey {
    float time = 0.0f;
    Vec4 value{0.0f};
};

// One property of the animated object or of a descendant, keyed over time, linear between keys.
struct AnimationTrack {
    std::string path;  // "" for the animated object, "a/b" for a descendant
    AnimatedProperty property = AnimatedProperty::Position;
    std::string colorProperty = "_Color";  // colour tracks only
    std::vector<AnimationKey> keys;        // by time

    // Holds the first value before the first key and the last after the last.
    Vec4 sample(float time) const;
};

// A named method called on the animated object (GameObject::sendMessage) when playback passes `time`.
struct AnimationEvent {
    float time = 0.0f;
    std::string method;
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;  // 0: up to the last key or event
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // by time

    float duration() const;
    // Adds a key to the track for (path, property), making the track when missing.
    AnimationClip& key(std::string_view path, AnimatedProperty property, float time, const Vec4& value);
    AnimationClip& event(float time, std::string method);
};

}  // namespace engine
