/*
 * Turns WAV files, WAV bytes in memory and raw float samples into clips in the mixer's single
 * format. Both WAV entry points open an SDL reader and meet in fromWav, which decodes, converts
 * and hands the result to fromSamples. By then the layout already matches, so fromSamples just
 * stores it, while samples given directly in another layout go through convert there. Failures end
 * in an error log line and a null pointer, never in a half-filled clip.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Runs SDL's converter from the source layout to the mixer's; false (and SDL's reason) on failure.
bool convert(SDL_AudioFormat format, int channels, int rate, const void* data, std::size_t bytes,
             std::vector<float>& out, std::string& why) {
    SDL_AudioStream* stream = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS,
                                                 AudioClip::kChannels, AudioClip::kSampleRate);
    if (!stream) {
        why = SDL_GetError();
        return false;
    }
    // The resampler keeps its last stretch back even when flushed: push silence after the sound, then
    // cut the result to the length the sound has at the new rate.
    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    const std::size_t inFrames = frameBytes ? bytes / frameBytes : 0;
    // One second of 16-bit mono at 44100 Hz is 88200 bytes: 2 bytes per frame, 44100 frames in,
    // 48000 frames out. The result is then cut to 96000 floats, the stereo pairs included.
    const auto outFrames = static_cast<std::size_t>(
        std::llround(static_cast<double>(inFrames) * AudioClip::kSampleRate / static_cast<double>(rate)));
    // Unsigned 8-bit audio rests at 0x80, so zero bytes there would add a loud step instead of
    // silence. At 44100 Hz the padding is 4410 + 4096 = 8506 frames.
    const std::vector<std::uint8_t> silence(frameBytes * static_cast<std::size_t>(rate / 10 + 4096),
                                            format == AUDIO_U8 ? 0x80 : 0);
    // An empty sound skips this put but still passes through the rest, and its outFrames of 0 cuts
    // the silence away again.
    bool ok = bytes == 0 || SDL_AudioStreamPut(stream, data, static_cast<int>(bytes)) == 0;
    ok = ok && SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) == 0;
    ok = ok && SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        const int available = SDL_AudioStreamAvailable(stream);
        out.resize(static_cast<std::size_t>(std::max(available, 0)) / sizeof(float));
        const int got = available > 0 ? SDL_AudioStreamGet(stream, out.data(), available) : 0;
        ok = got >= 0;
        if (ok) out.resize(std::min(static_cast<std::size_t>(got) / sizeof(float), outFrames * AudioClip::kChannels));
    }
    // Copied before the stream is freed, since a later SDL call may replace the error text.
    if (!ok) why = SDL_GetError();
    SDL_FreeAudioStream(stream);
    return ok;
}

std::shared_ptr<AudioClip> fromWav(SDL_RWops* rw, const std::string& what, std::string name) {
    if (!rw) {
        Log::error("Audio clip couldn't be read: " + what + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close rw whether or not loading succeeds, so neither path below closes it.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
        Log::error("Audio clip couldn't be read: " + what + ": " + SDL_GetError());
        return nullptr;
    }
    std::vector<float> samples;
    std::string why;
    const bool ok = convert(spec.format, spec.channels, spec.freq, buffer, length, samples, why);
    // The converted samples are a separate copy, so SDL's buffer can go before the result is
    // checked, which covers both outcomes.
    SDL_FreeWAV(buffer);
    if (!ok) {
        Log::error("Audio clip couldn't be converted: " + what + ": " + why);
        return nullptr;
    }
    return AudioClip::fromSamples(samples, AudioClip::kChannels, AudioClip::kSampleRate, std::move(name));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::filesystem::path& file) {
    return fromWav(SDL_RWFromFile(file.string().c_str(), "rb"), file.string(), file.stem().string());
}

std::shared_ptr<AudioClip> AudioClip::decodeWav(const std::uint8_t* data, std::size_t size, std::string name) {
    // The upper bound is there because SDL_RWFromConstMem takes its size as an int.
    if (!data || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
        Log::error("Audio clip couldn't be read: " + (name.empty() ? std::string("(memory)") : name) + ": no data");
        return nullptr;
    }
    // A copy is needed for the log lines because name itself is moved into the call below.
    const std::string what = name.empty() ? std::string("(memory)") : name;
    return fromWav(SDL_RWFromConstMem(data, static_cast<int>(size)), what, std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(const std::vector<float>& samples, int channels, int sampleRate,
                                                  std::string name) {
    const std::string what = name.empty() ? std::string("(samples)") : name;
    // Must come before the modulo below, which would divide by zero for 0 channels.
    if (channels < 1 || channels > 8 || sampleRate < 1000 || sampleRate > 384000) {
        Log::error("Audio clip " + what + ": unsupported layout of " + std::to_string(channels) + " channels at " +
                   std::to_string(sampleRate) + " Hz");
        return nullptr;
    }
    // Five floats in two channels would leave half a frame at the end, which neither the converter
    // nor frames() can represent.
    if (samples.size() % static_cast<std::size_t>(channels) != 0) {
        Log::error("Audio clip " + what + ": sample count is not a multiple of the channel count");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    if (channels == kChannels && sampleRate == kSampleRate) {
        clip->samples_ = samples;
        return clip;
    }
    std::string why;
    if (!convert(AUDIO_F32SYS, channels, sampleRate, samples.data(), samples.size() * sizeof(float), clip->samples_,
                 why)) {
        Log::error("Audio clip couldn't be converted: " + what + ": " + why);
        return nullptr;
    }
    return clip;
}

}  // namespace engine
