#include "tools/cakebake/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace cakebake {
namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float RATE = static_cast<float>(SOUND_SAMPLE_RATE);
// Generated past the loop end and blended into the start, so the loop has no click.
constexpr float SEAM_SECONDS = 0.05f;
// Every clip at the same loudness, so switching clips (a phase change, the haptics switch) does not
// jump in level; the peak limit keeps the taps from clipping.
constexpr float LOUDNESS = 0.12f;  // RMS, about -18 dBFS
constexpr float PEAK = 0.9f;

// Deterministic white noise in [-1, 1].
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }
    float uniform(float lo, float hi) { return lo + (next() * 0.5f + 0.5f) * (hi - lo); }

private:
    std::uint32_t state_;
};

// Second-order filter (transposed direct form II) with the usual low- and band-pass designs.
class Biquad {
public:
    void setLowPass(float freq, float q) {
        const float w = TWO_PI * freq / RATE, c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
        set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    // Peak gain 1 at the centre frequency.
    void setBandPass(float freq, float q) {
        const float w = TWO_PI * freq / RATE, c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
        set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    }
    float process(float x) {
        const float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    void set(float b0, float b1, float b2, float a0, float a1, float a2) {
        b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = a1 / a0, a2_ = a2 / a0;
    }
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

int sampleCount(float seconds) { return static_cast<int>(std::lround(seconds * RATE)); }

// Adds a short event at `at` seconds; `voice(t)` gives its sample t seconds after its start.
template <class Voice>
void addEvent(std::vector<float>& out, float at, float length, Voice voice) {
    const int first = sampleCount(at), n = sampleCount(length);
    for (int i = 0; i < n && first + i < static_cast<int>(out.size()); ++i)
        out[static_cast<size_t>(first + i)] += voice(static_cast<float>(i) / RATE);
}

// A small bubble of cream giving way: a falling sine that dies in a few hundredths of a second.
float bubble(float t, float pitch) {
    const float attack = std::min(1.0f, t / 0.002f);
    const float phase = TWO_PI * pitch * (t - 0.35f * 20.0f * t * t);  // pitch sinks as it sounds
    return attack * std::exp(-t / 0.012f) * std::sin(phase);
}

// Soft, wet cream pushed through a nozzle: low band of noise whose colour and level wobble.
std::vector<float> creamSquish(int n, Noise& noise) {
    std::vector<float> out(static_cast<size_t>(n));
    Biquad body, soften;
    soften.setLowPass(1400.0f, 0.7f);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / RATE;
        // Whole cycles per loop (5 and 3.125 per second over 1.6 s) keep the wobble periodic.
        if (i % 32 == 0) body.setBandPass(430.0f + 200.0f * std::sin(TWO_PI * 3.125f * t), 1.6f);
        const float squelch = 0.5f + 0.5f * std::sin(TWO_PI * 5.0f * t);
        const float level = 0.35f + 0.65f * squelch * squelch;
        out[static_cast<size_t>(i)] = soften.process(body.process(noise.next())) * level * 2.2f;
    }
    for (float at = noise.uniform(0.05f, 0.15f); at < static_cast<float>(n) / RATE; at += noise.uniform(0.17f, 0.34f)) {
        const float pitch = noise.uniform(520.0f, 820.0f), gain = noise.uniform(0.18f, 0.3f);
        addEvent(out, at, 0.06f, [&](float t) { return gain * bubble(t, pitch); });
    }
    return out;
}

// A spatula dragged over cream: brighter noise in four strokes per loop, never quite silent.
std::vector<float> spatulaScrape(int n, Noise& noise) {
    std::vector<float> out(static_cast<size_t>(n));
    Biquad edge, body, grain, soften;
    body.setBandPass(950.0f, 2.0f);
    grain.setLowPass(30.0f, 0.7f);
    soften.setLowPass(5000.0f, 0.7f);
    constexpr float STROKE = 0.4f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / RATE;
        const float phase = std::fmod(t, STROKE) / STROKE;
        if (i % 32 == 0) edge.setBandPass(1800.0f + 800.0f * phase, 1.2f);
        const float stroke = std::sin(std::numbers::pi_v<float> * phase);
        const float level = (0.3f + 0.7f * stroke * stroke) * (1.0f + 3.0f * grain.process(noise.next()));
        const float x = noise.next();
        out[static_cast<size_t>(i)] = soften.process(0.8f * edge.process(x) + 0.5f * body.process(x)) * level;
    }
    return out;
}

// Soft taps that a phone speaker can carry (with a click on top), or deeper ones for a tablet.
struct Taps {
    float interval, offset, gain;
};

void addHapticTaps(std::vector<float>& out, const Taps& taps, bool tablet, Noise& noise) {
    const float pitch = tablet ? 95.0f : 170.0f;
    const float decay = tablet ? 0.03f : 0.02f;
    const float click = tablet ? 0.0f : 0.25f;
    const float end = static_cast<float>(out.size()) / RATE;
    for (int k = 0; taps.offset + static_cast<float>(k) * taps.interval < end; ++k) {
        addEvent(out, taps.offset + static_cast<float>(k) * taps.interval, 0.12f, [&](float t) {
            const float thump = std::exp(-t / decay) * std::sin(TWO_PI * pitch * t);
            const float tick = t < 0.002f ? click * noise.next() : 0.0f;
            return taps.gain * (thump + tick);
        });
    }
}

Pcm toPcm(std::vector<float> x, int loopLength) {
    // Blend the tail beyond the loop into its start: sample loopLength - 1 then runs on into sample 0.
    const int seam = static_cast<int>(x.size()) - loopLength;
    for (int i = 0; i < seam; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(seam);
        x[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] * w + x[static_cast<size_t>(loopLength + i)] * (1 - w);
    }
    x.resize(static_cast<size_t>(loopLength));
    float peak = 0.0f;
    double power = 0.0;
    for (float v : x) {
        peak = std::max(peak, std::abs(v));
        power += static_cast<double>(v) * v;
    }
    const float rms = static_cast<float>(std::sqrt(power / static_cast<double>(x.size())));
    const float gain = peak > 0.0f ? std::min(LOUDNESS / rms, PEAK / peak) : 0.0f;
    Pcm out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(x[i] * gain, -1.0f, 1.0f) * 32767.0f));
    return out;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

ToolSoundRecipe toolClipRecipe(int index) {
    switch (index) {
        case 0: return {false, true, false};
        case 1: return {true, true, false};
        case 2: return {false, false, false};
        case 3: return {true, false, false};
        case 4: return {false, true, true};
        case 5: return {true, true, true};
        default: return {};
    }
}

std::string toolClipName(int index) {
    if (index < 0 || index >= TOOL_CLIP_COUNT) return {};
    const ToolSoundRecipe r = toolClipRecipe(index);
    std::string name = r.smoothing ? "tool_spatula" : "tool_cream";
    if (r.haptic) name += r.tablet ? "_haptic_tablet" : "_haptic_phone";
    return name;
}

Pcm toolSound(const ToolSoundRecipe& recipe) {
    const int loop = sampleCount(TOOL_LOOP_SECONDS);
    const int total = loop + sampleCount(SEAM_SECONDS);
    // A different seed per recipe, so no two clips share their noise.
    Noise noise(0x5EED1u + (recipe.smoothing ? 1u : 0u) * 7919u + (recipe.haptic ? 1u : 0u) * 104729u +
                (recipe.tablet ? 1u : 0u) * 1299709u);
    std::vector<float> x = recipe.smoothing ? spatulaScrape(total, noise) : creamSquish(total, noise);
    // Cream: a firm tap on each squelch (5 a second). Spatula: light ticks, like a blade over ridges.
    const Taps taps = recipe.smoothing ? Taps{0.1f, 0.0f, 0.2f} : Taps{0.2f, 0.05f, 0.3f};
    if (recipe.haptic) addHapticTaps(x, taps, recipe.tablet, noise);
    return toPcm(std::move(x), loop);
}

Pcm toolClip(int index) {
    if (index < 0 || index >= TOOL_CLIP_COUNT) return {};
    return toolSound(toolClipRecipe(index));
}

std::vector<std::uint8_t> encodeWav(const Pcm& samples, int sampleRate) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);  // size of the format block
    put16(out, 1);   // integer PCM
    put16(out, 1);   // mono
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate) * 2);  // bytes per second
    put16(out, 2);                                          // bytes per frame
    put16(out, 16);                                         // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

bool writeWav(const std::filesystem::path& file, const Pcm& samples, int sampleRate) {
    const std::vector<std::uint8_t> bytes = encodeWav(samples, sampleRate);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace cakebake
