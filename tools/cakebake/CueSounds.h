#pragma once
#include <string>

#include "tools/cakebake/SoundSynth.h"

namespace cakebake {

// Short one-shot sounds for what the player achieves or touches, in the game's sound folder.
enum class Cue { StarReached, LevelWon, DropLanded, DropMissed, UiTap };
constexpr int CUE_COUNT = 5;

// File stem under "Sounds/": "cue_star", "cue_won", "cue_drop_landed", "cue_drop_missed", "cue_tap".
std::string cueName(Cue cue);
// A pure function of the cue; starts and ends at silence, so it never clicks.
Pcm cueSound(Cue cue);

}  // namespace cakebake
