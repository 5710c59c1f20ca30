#pragma once
#include <string>

#include "engine/anim/AnimationClip.h"

namespace engine {

// Ready-made clips for UI and game feedback. `path` names the animated child ("" for the object itself).
class AnimationClips {
public:
    // Scale 0 -> 1.15 -> 1.
    static AnimationClip pop(float duration = 0.3f, const std::string& path = "");
    // A wobble about local Z that dies down, ending at rest.
    static AnimationClip shake(float duration = 0.4f, float degrees = 8.0f, const std::string& path = "");
    // The colour's alpha from 0 to its own value (fadeIn) or back (fadeOut).
    static AnimationClip fadeIn(float duration = 0.25f, Color color = Color(1.0f), const std::string& path = "",
                                const std::string& property = "_Color");
    static AnimationClip fadeOut(float duration = 0.25f, Color color = Color(1.0f), const std::string& path = "",
                                 const std::string& property = "_Color");
};

}  // namespace engine
