#pragma once
#include <array>
#include <string_view>

// The tool sound's six clips as resource paths, in the order hapticSoundSource indexes them. The content
// generator writes them there, at the mixer's rate so that loading them is a plain copy.
inline constexpr std::array<std::string_view, 6> TOOL_SOUND_CLIPS = {
    "Sounds/tool_cream_haptic_phone", "Sounds/tool_spatula_haptic_phone", "Sounds/tool_cream",
    "Sounds/tool_spatula",            "Sounds/tool_cream_haptic_tablet",  "Sounds/tool_spatula_haptic_tablet"};
