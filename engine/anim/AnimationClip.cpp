/*
 * Builds clips key by key and samples their tracks. key() and event() insert in time order, and
 * sample() and duration() depend on it for keys: one searches by halves, the other reads just the
 * last key of a track. Code that fills `keys` directly has to keep them sorted.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

namespace engine {

Vec4 AnimationTrack::sample(float time) const {
    if (keys.empty()) return Vec4(0.0f);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // First key after `time`; the one before it exists because time > the first key's time.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& k) { return t < k.time; });
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    // Active steps instead of blending. The time test also keeps the division below from a zero or
    // negative span.
    if (property == AnimatedProperty::Active || b.time <= a.time) return a.value;
    // With value 0 at 1 s and 10 at 3 s, time 1.5 gives f = 0.25 and the result 2.5.
    const float f = (time - a.time) / (b.time - a.time);
    return a.value + (b.value - a.value) * f;
}

float AnimationClip::duration() const {
    if (length > 0.0f) return length;
    float end = 0.0f;
    for (const AnimationTrack& t : tracks)
        if (!t.keys.empty()) end = std::max(end, t.keys.back().time);
    for (const AnimationEvent& e : events) end = std::max(end, e.time);
    return end;
}

AnimationClip& AnimationClip::key(std::string_view path, AnimatedProperty property, float time, const Vec4& value) {
    auto it = std::find_if(tracks.begin(), tracks.end(),
                           [&](const AnimationTrack& t) { return t.path == path && t.property == property; });
    if (it == tracks.end()) {
        tracks.push_back(AnimationTrack{std::string(path), property, "_Color", {}});
        // push_back may move the tracks, so the iterator is taken again.
        it = tracks.end() - 1;
    }
    // A key at an existing time goes after it, so two keys at one time make a jump.
    auto at = std::upper_bound(it->keys.begin(), it->keys.end(), time,
                               [](float t, const AnimationKey& k) { return t < k.time; });
    it->keys.insert(at, AnimationKey{time, value});
    return *this;
}

AnimationClip& AnimationClip::event(float time, std::string method) {
    auto at = std::upper_bound(events.begin(), events.end(), time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    events.insert(at, AnimationEvent{time, std::move(method)});
    return *this;
}

}  // namespace engine
