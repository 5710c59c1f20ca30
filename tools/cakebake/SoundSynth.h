#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cakebake {

constexpr int SOUND_SAMPLE_RATE = 48000;  // the mixer's: the game loads the clips without resampling

// 16-bit mono samples.
using Pcm = std::vector<std::int16_t>;

// The tool's working sound: cream being piped or a spatula smoothing it, with or without the soft
// taps that stand in for haptics, voiced for a phone speaker or for a tablet's larger one.
struct ToolSoundRecipe {
    bool smoothing = false;
    bool haptic = false;
    bool tablet = false;
};

// Six clips, in the order the in-game sound source indexes them:
// 0 cream + taps (phone), 1 spatula + taps (phone), 2 cream, 3 spatula,
// 4 cream + taps (tablet), 5 spatula + taps (tablet).
constexpr int TOOL_CLIP_COUNT = 6;
ToolSoundRecipe toolClipRecipe(int index);
// File stem for the clip, "tool_cream_haptic_phone" and so on; empty outside 0..5.
std::string toolClipName(int index);

// Seconds of one loop. Every clip loops without a seam: its end runs on into its start.
constexpr float TOOL_LOOP_SECONDS = 1.6f;

// Pure functions of their arguments: the same call gives the same samples.
Pcm toolSound(const ToolSoundRecipe& recipe);
Pcm toolClip(int index);  // empty outside 0..5

// A canonical 44-byte-header PCM WAV file.
std::vector<std::uint8_t> encodeWav(const Pcm& samples, int sampleRate = SOUND_SAMPLE_RATE);
bool writeWav(const std::filesystem::path& file, const Pcm& samples, int sampleRate = SOUND_SAMPLE_RATE);

}  // namespace cakebake
