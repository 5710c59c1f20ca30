#include "tools/cakebake/CueSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace cakebake {
namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float RATE = static_cast<float>(SOUND_SAMPLE_RATE);

// A soft bell: a few inharmonic partials, each dying faster the higher it is.
float bell(float t, float pitch) {
    const float attack = std::min(1.0f, t / 0.004f);
    const float partials[][2] = {{1.0f, 1.0f}, {2.0f, 0.35f}, {3.01f, 0.12f}, {4.2f, 0.05f}};
    float v = 0.0f;
    for (const auto& p : partials) v += p[1] * std::exp(-t * 5.0f * p[0]) * std::sin(TWO_PI * pitch * p[0] * t);
    return attack * v;
}

// Notes of `length` seconds at their start times, mixed.
struct Note {
    float at, pitch, gain;
};

std::vector<float> notes(float seconds, const std::vector<Note>& list) {
    std::vector<float> out(static_cast<size_t>(seconds * RATE));
    for (const Note& n : list) {
        const auto first = static_cast<size_t>(n.at * RATE);
        for (size_t i = first; i < out.size(); ++i)
            out[i] += n.gain * bell(static_cast<float>(i - first) / RATE, n.pitch);
    }
    return out;
}

// A layer settling on cream: a low thump that sinks in pitch, with a soft puff of air.
std::vector<float> thump(float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * RATE));
    std::uint32_t state = 0xC0FFEEu;
    float puff = 0.0f, phase = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / RATE;
        phase += TWO_PI * (70.0f + 90.0f * std::exp(-t * 18.0f)) / RATE;
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const float noise = static_cast<float>(state) / 2147483648.0f - 1.0f;
        puff += (noise - puff) * 0.08f;  // a gentle low-pass
        const float attack = std::min(1.0f, t / 0.003f);
        out[i] = attack * (std::exp(-t * 11.0f) * std::sin(phase) + 0.8f * std::exp(-t * 25.0f) * puff);
    }
    return out;
}

// A sad little slide down: a pure tone falling a fifth, fading.
std::vector<float> slideDown(float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * RATE));
    float phase = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / RATE;
        const float pitch = 392.0f * std::pow(2.0f, -7.0f / 12.0f * std::min(1.0f, t / (seconds * 0.8f)));
        phase += TWO_PI * pitch / RATE;
        const float envelope = std::min(1.0f, t / 0.01f) * std::exp(-t * 3.5f);
        out[i] = envelope * (std::sin(phase) + 0.2f * std::sin(2.0f * phase));
    }
    return out;
}

// A tiny wooden pop for a button.
std::vector<float> pop(float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * RATE));
    float phase = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / RATE;
        phase += TWO_PI * (620.0f + 500.0f * std::exp(-t * 90.0f)) / RATE;
        out[i] = std::min(1.0f, t / 0.001f) * std::exp(-t * 70.0f) * std::sin(phase);
    }
    return out;
}

// To 16 bits at the given peak, with a short fade at the end so the cut is silent.
Pcm finish(std::vector<float> x, float peak) {
    float top = 0.0f;
    for (float v : x) top = std::max(top, std::abs(v));
    const size_t fade = std::min(x.size(), static_cast<size_t>(0.01f * RATE));
    for (size_t i = 0; i < fade; ++i) x[x.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    const float gain = top > 0.0f ? peak / top : 0.0f;
    Pcm out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(x[i] * gain, -1.0f, 1.0f) * 32767.0f));
    return out;
}

}  // namespace

std::string cueName(Cue cue) {
    switch (cue) {
        case Cue::StarReached: return "cue_star";
        case Cue::LevelWon: return "cue_won";
        case Cue::DropLanded: return "cue_drop_landed";
        case Cue::DropMissed: return "cue_drop_missed";
        case Cue::UiTap: return "cue_tap";
    }
    return {};
}

Pcm cueSound(Cue cue) {
    switch (cue) {
        // E6 then B6: bright and quick.
        case Cue::StarReached: return finish(notes(0.7f, {{0.0f, 1318.5f, 1.0f}, {0.08f, 1975.5f, 0.8f}}), 0.6f);
        // C, E, G, C rising, the last one held.
        case Cue::LevelWon:
            return finish(notes(1.4f, {{0.0f, 523.3f, 0.9f}, {0.11f, 659.3f, 0.9f}, {0.22f, 784.0f, 0.9f},
                                       {0.33f, 1046.5f, 1.0f}, {0.33f, 523.3f, 0.4f}}),
                          0.7f);
        case Cue::DropLanded: return finish(thump(0.4f), 0.75f);
        case Cue::DropMissed: return finish(slideDown(0.55f), 0.45f);
        case Cue::UiTap: return finish(pop(0.08f), 0.4f);
    }
    return {};
}

}  // namespace cakebake
