/*
 * Builds small one-shot clips out of a single track each and returns them by value. Negative
 * durations count as zero, which puts all the keys of a clip at time 0.
 */
#include "engine/anim/AnimationClips.h"

#include <algorithm>

namespace engine {
namespace {

AnimationClip fade(const char* name, float duration, Color from, Color to, const std::string& path,
                   const std::string& property) {
    AnimationClip clip;
    clip.name = name;
    clip.length = std::max(duration, 0.0f);
    clip.key(path, AnimatedProperty::Color, 0.0f, from).key(path, AnimatedProperty::Color, clip.length, to);
    // key() creates the track with "_Color", so the property is set afterwards; the new clip has
    // one track, hence back().
    clip.tracks.back().colorProperty = property;
    return clip;
}

}  // namespace

AnimationClip AnimationClips::pop(float duration, const std::string& path) {
    AnimationClip clip;
    clip.name = "pop";
    clip.length = std::max(duration, 0.0f);
    // Over 0.3 s the keys fall at 0, 0.18 and 0.3 s.
    clip.key(path, AnimatedProperty::Scale, 0.0f, Vec4(0.0f))
        .key(path, AnimatedProperty::Scale, clip.length * 0.6f, Vec4(1.15f, 1.15f, 1.15f, 0.0f))
        .key(path, AnimatedProperty::Scale, clip.length, Vec4(1.0f, 1.0f, 1.0f, 0.0f));
    return clip;
}

AnimationClip AnimationClips::shake(float duration, float degrees, const std::string& path) {
    AnimationClip clip;
    clip.name = "shake";
    clip.length = std::max(duration, 0.0f);
    const float swings[] = {0.0f, 1.0f, -1.0f, 0.6f, -0.6f, 0.25f, 0.0f};
    const int n = static_cast<int>(std::size(swings));
    // Spaces the seven swings evenly, the last one exactly at the end: 0.4 s and 8 degrees give
    // keys about 0.067 s apart at 0, 8, -8, 4.8, -4.8, 2 and 0.
    for (int i = 0; i < n; ++i)
        clip.key(path, AnimatedProperty::Rotation, clip.length * static_cast<float>(i) / static_cast<float>(n - 1),
                 Vec4(0.0f, 0.0f, swings[i] * degrees, 0.0f));
    return clip;
}

AnimationClip AnimationClips::fadeIn(float duration, Color color, const std::string& path, const std::string& property) {
    // Both ends share the same rgb, so the fade changes alpha and does not pass through black.
    return fade("fadeIn", duration, Color(Vec3(color), 0.0f), color, path, property);
}

AnimationClip AnimationClips::fadeOut(float duration, Color color, const std::string& path, const std::string& property) {
    return fade("fadeOut", duration, color, Color(Vec3(color), 0.0f), path, property);
}

}  // namespace engine
